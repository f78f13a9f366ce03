// Writing components into an MDX note: the import it needs, the snippet that inserts it, the tag that
// replaces an edited one, and reading a tag back for editing.
import { snippet } from '@codemirror/autocomplete';
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { type ChangeSpec, type EditorState, Facet } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { moduleImports } from '../../frontmatter/config/imports';
import { relativePath } from '../../frontmatter/content-types/images';
import { relativeTo } from '../../lib/paths';
import { propDefault, propKind, type Component, type ComponentProp } from './catalogue';
import { MDX_NODES } from './grammar';
import { parseTag } from './tags';

export const CLIENT_DIRECTIVES = ['none', 'client:idle', 'client:load', 'client:visible', 'client:media', 'client:only'] as const;
export type Directive = (typeof CLIENT_DIRECTIVES)[number];

/** The top-level import and export statements, in order. */
export function topStatements(state: EditorState): { from: number; to: number }[] {
  const tree = ensureSyntaxTree(state, state.doc.length, 200) ?? syntaxTree(state);
  const out: { from: number; to: number }[] = [];
  for (let node = tree.topNode.firstChild; node; node = node.nextSibling) {
    if (node.name === MDX_NODES.esm) out.push({ from: node.from, to: node.to });
  }
  return out;
}

/** The local names the note's imports bind, mapped to their module. */
export function importedNames(state: EditorState): Map<string, string> {
  const names = new Map<string, string>();
  for (const { from, to } of topStatements(state)) {
    for (const entry of moduleImports(state.sliceDoc(from, to))) {
      for (const name of entry.names) names.set(name.local, entry.specifier);
    }
  }
  return names;
}

/** The end of the frontmatter block (after its closing line), or 0. */
function frontmatterEnd(state: EditorState): number {
  const first = syntaxTree(state).topNode.firstChild;
  return first?.name === 'Frontmatter' ? first.to : 0;
}

/** The path a note imports `component` from: the scan's import path when it goes through an import alias or
 * names a package; a path from the project root, which the site cannot resolve, is made relative to the
 * note's folder. */
export function noteImportPath(component: Component, notePath: string, projectRoot: string | null): string {
  const file = component.filePath;
  if (!file || !projectRoot) return component.importPath;
  const fromRoot = relativeTo(file, projectRoot)?.replace(/\.(tsx|jsx)$/, '');
  const note = relativeTo(notePath, projectRoot);
  if (!fromRoot || fromRoot !== component.importPath || note === null) return component.importPath;
  const path = relativePath(note.split('/').slice(0, -1).join('/'), fromRoot);
  return path.startsWith('../') ? path : `./${path}`;
}

/** How the note imports a component; the scan's import path unless the host says otherwise. */
export const componentImportPath = Facet.define<(component: Component) => string, (component: Component) => string>({
  combine: (values) => values[0] ?? ((component) => component.importPath),
});

/** The path `component` is imported from in the note of `state`. */
export const writtenImportPath = (state: EditorState, component: Component) => state.facet(componentImportPath)(component);

/** The change that imports `component`, or null when the note imports it already. */
export function importChange(state: EditorState, component: Component): ChangeSpec | null {
  const statements = topStatements(state);
  if (importedNames(state).has(component.name)) return null;
  const path = writtenImportPath(state, component);
  if (component.importKind === 'named') {
    for (const { from, to } of statements) {
      const text = state.sliceDoc(from, to);
      const m = /^import\s*(?:[\w$]+\s*,\s*)?\{([^}]*)\}\s*from\s*(['"])([^'"]+)\2/.exec(text);
      if (!m || m[3] !== path) continue;
      const inner = m[1];
      const braceAt = from + text.indexOf('{') + 1;
      const closeAt = braceAt + inner.length;
      if (inner.trim() === '') return { from: braceAt, to: closeAt, insert: ` ${component.name} ` };
      const trailing = /,\s*$/.test(inner);
      const end = braceAt + inner.trimEnd().length;
      return trailing ? { from: end, insert: ` ${component.name}` } : { from: end, insert: `, ${component.name}` };
    }
  }
  const line = component.importKind === 'named'
    ? `import { ${component.name} } from '${path}';`
    : `import ${component.name} from '${path}';`;
  if (statements.length) return { from: statements[statements.length - 1].to, insert: `\n${line}` };
  const fm = frontmatterEnd(state);
  if (fm > 0) {
    const nextLine = state.doc.lineAt(Math.min(fm + 1, state.doc.length));
    const blankNext = fm + 1 > state.doc.length || nextLine.text.trim() === '';
    return { from: fm, insert: `\n${line}${blankNext ? '' : '\n'}` };
  }
  return { from: 0, insert: `${line}\n` };
}

/** The size of an insertion that lands at or before `pos`, so `pos` can be moved past it. */
function shiftFor(change: ChangeSpec | null, pos: number): number {
  if (!change || Array.isArray(change) || !('from' in change)) return 0;
  const c = change as { from: number; to?: number; insert?: string };
  if (c.from > pos) return 0;
  return (c.insert?.length ?? 0) - ((c.to ?? c.from) - c.from);
}

/** A tab stop holding `text` in a snippet template (a field's text cannot hold braces). */
const stop = (n: number, text: string) => `#{${n}:${text.replace(/[{}]/g, '')}}`;

/** The snippet template that inserts `component` with its enabled props. */
export function componentSnippet(component: Component, enabled: string[], directive: Directive): string {
  let n = 1;
  const parts: string[] = [];
  for (const prop of component.props) {
    if (!enabled.includes(prop.name)) continue;
    const kind = propKind(prop.type);
    const value = propDefault(prop);
    parts.push(kind === 'string' ? `${prop.name}="${stop(n++, value)}"` : `${prop.name}=\\{${stop(n++, value)}\\}`);
  }
  if (directive !== 'none' && component.framework !== 'astro') parts.push(directive);
  const attrs = parts.length ? ' ' + parts.join(' ') : '';
  if (component.acceptsChildren) return `<${component.name}${attrs}>\n${stop(n, '')}\n</${component.name}>#{0}`;
  return `<${component.name}${attrs} />#{0}`;
}

/** Inserts `component` at the selection with its import; answers whether an import was added. */
export function insertComponent(view: EditorView, component: Component, enabled: string[], directive: Directive): boolean {
  const imported = importChange(view.state, component);
  const range = view.state.selection.main;
  if (imported) view.dispatch({ changes: imported });
  const shift = shiftFor(imported, range.from);
  const from = range.from + shift;
  const to = range.to + shift;
  snippet(componentSnippet(component, enabled, directive))(view, null, from, to);
  return imported !== null;
}

export type WrittenValue = { kind: 'boolean' } | { kind: 'string'; text: string } | { kind: 'expression'; text: string };

/** A tag read for editing: the component, its enabled props with their written values, the directive and
 * the children text (null for a self-closing tag). */
export interface TagEdit {
  component: Component;
  enabledProps: string[];
  values: Record<string, WrittenValue>;
  directive: Directive;
  children: string | null;
}

/** Reads the component tag that `text` starts with, for editing; null for a fragment or no tag. */
export function parseTagForEdit(text: string, catalogue: readonly Component[]): TagEdit | null {
  const tag = parseTag(text, 0);
  if (!tag || tag.closing || tag.fragment) return null;
  let directive: Directive = 'none';
  const enabledProps: string[] = [];
  const values: Record<string, WrittenValue> = {};
  for (const attr of tag.attrs) {
    if ((CLIENT_DIRECTIVES as readonly string[]).includes(attr.name) && attr.name !== 'none') {
      directive = attr.name as Directive;
      continue;
    }
    enabledProps.push(attr.name);
    values[attr.name] = attr.value.kind === 'boolean' ? { kind: 'boolean' } : { kind: attr.value.kind, text: attr.value.text };
  }
  const known = catalogue.find((c) => c.name === tag.name);
  const component: Component = known ?? {
    name: tag.name, importPath: '', importKind: 'default', framework: directive !== 'none' ? 'react' : 'astro', acceptsChildren: !tag.selfClosing,
    props: tag.attrs.filter((a) => !a.name.startsWith('client:')).map((a): ComponentProp => ({
      name: a.name, type: a.value.kind === 'expression' ? 'unknown' : 'string', optional: true,
    })),
  };
  let children: string | null = null;
  if (!tag.selfClosing) {
    const rest = text.slice(tag.end);
    const close = new RegExp(`</${tag.name.replace(/[$.]/g, '\\$&')}\\s*>\\s*$`).exec(rest);
    children = (close ? rest.slice(0, close.index) : rest).replace(/^\n/, '').replace(/\n$/, '');
  }
  return { component, enabledProps, values, directive, children };
}

/** The tag text that replaces an edited one. */
export function tagText(component: Component, enabled: string[], directive: Directive, values: Record<string, WrittenValue>, children: string | null): string {
  const parts: string[] = [];
  const catalogued = new Map(component.props.map((p) => [p.name, p]));
  for (const name of enabled) {
    const written = values[name];
    const prop = catalogued.get(name);
    if (written) {
      parts.push(written.kind === 'boolean' ? name : written.kind === 'string' ? `${name}="${written.text}"` : `${name}={${written.text}}`);
    } else if (prop) {
      const kind = propKind(prop.type);
      const value = propDefault(prop);
      if (kind === 'boolean') parts.push(name);
      else if (kind === 'string') parts.push(`${name}="${value}"`);
      else parts.push(`${name}={${value === '' ? 'undefined' : value}}`);
    } else parts.push(name);
  }
  if (directive !== 'none' && component.framework !== 'astro') parts.push(directive);
  const attrs = parts.length ? ' ' + parts.join(' ') : '';
  return children !== null ? `<${component.name}${attrs}>\n${children}\n</${component.name}>` : `<${component.name}${attrs} />`;
}

/** Replaces the component at `range` when it still holds `expected`; answers success and whether an import
 * was added. */
export function replaceComponent(
  view: EditorView, range: { from: number; to: number }, expected: string, component: Component, enabled: string[], directive: Directive,
  values: Record<string, WrittenValue>, children: string | null,
): { ok: boolean; imported: boolean } {
  if (range.to > view.state.doc.length || view.state.sliceDoc(range.from, range.to) !== expected) return { ok: false, imported: false };
  const imported = component.importPath ? importChange(view.state, component) : null;
  const changes: ChangeSpec[] = [{ from: range.from, to: range.to, insert: tagText(component, enabled, directive, values, children) }];
  if (imported) changes.push(imported);
  view.dispatch({ changes });
  return { ok: true, imported: imported !== null };
}
