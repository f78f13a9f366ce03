// The component builder's choices, apart from its screen: filtering the list, choosing a component, the
// props shown, and what Escape does.
import type { Component, ComponentProp } from './catalogue';
import type { Directive } from './edit';

export const LIST_LIMIT = 80;

export const HYDRATION: readonly [Directive, string][] = [
  ['none', 'None (static)'], ['client:idle', 'client:idle'], ['client:load', 'client:load'],
  ['client:visible', 'client:visible'], ['client:media', 'client:media'], ['client:only', 'client:only'],
];

/** The components listed for a query: the first 80 as given when it is empty, else those whose name starts
 * with it, contains it, or whose import path contains it, in that order, then by name. */
export function filterComponents(components: readonly Component[], query: string): Component[] {
  const q = query.trim().toLowerCase();
  if (!q) return components.slice(0, LIST_LIMIT);
  const rank = (c: Component) => {
    const name = c.name.toLowerCase();
    if (name.startsWith(q)) return 0;
    if (name.includes(q)) return 1;
    return c.importPath.toLowerCase().includes(q) ? 2 : -1;
  };
  return components
    .map((c) => ({ c, r: rank(c) }))
    .filter((x) => x.r >= 0)
    .sort((a, b) => a.r - b.r || a.c.name.localeCompare(b.c.name))
    .slice(0, LIST_LIMIT)
    .map((x) => x.c);
}

/** The name shown for a framework: "React" for react, else the word capitalised ("Astro" when none). */
export function frameworkName(framework: string | null | undefined): string {
  if (!framework) return 'Astro';
  if (framework === 'react') return 'React';
  return framework[0].toUpperCase() + framework.slice(1);
}

export const isAstro = (c: Component) => !c.framework || c.framework === 'astro';

/** The props the props step shows: the component's, then enabled ones it no longer declares. */
export function shownProps(component: Component, enabled: readonly string[]): ComponentProp[] {
  const names = new Set(component.props.map((p) => p.name));
  return [...component.props, ...enabled.filter((n) => !names.has(n)).map((name) => ({ name, type: 'unknown', optional: true }))];
}

/** What choosing a component does: insert at once (an Astro component without props) or go to its props
 * with the required ones enabled. */
export function choose(component: Component): { insertNow: boolean; enabled: string[] } {
  return { insertNow: isAstro(component) && component.props.length === 0, enabled: component.props.filter((p) => !p.optional).map((p) => p.name) };
}

/** What Escape does: back to the list in the props step of a new insertion, else close. */
export function escapeAction(step: 'pick' | 'props', editing: boolean): 'back' | 'close' {
  return step === 'props' && !editing ? 'back' : 'close';
}

/** The directive written: the chosen one for a component of another framework, none for Astro. */
export const directiveFor = (component: Component, directive: Directive): Directive => (isAstro(component) ? 'none' : directive);
