// The components an MDX note can use: the project's own, then the built-in ones of Astro and of the theme.

export interface ComponentProp {
  name: string;
  type: string;
  optional: boolean;
  default?: string;
}

export interface Component {
  name: string;
  importPath: string;
  /** "named", or a default import. */
  importKind: 'named' | 'default';
  framework: string;
  acceptsChildren: boolean;
  props: ComponentProp[];
  filePath?: string;
}

const req = (name: string, type: string): ComponentProp => ({ name, type, optional: false });
const opt = (name: string, type: string, def?: string): ComponentProp => ({ name, type, optional: true, ...(def ? { default: def } : {}) });

const named = (importPath: string, name: string, acceptsChildren: boolean, props: ComponentProp[]): Component =>
  ({ name, importPath, importKind: 'named', framework: 'astro', acceptsChildren, props });

const ASSETS: Component[] = [
  named('astro:assets', 'Image', false, [
    req('src', 'ImageMetadata | string'), req('alt', 'string'), opt('width', 'number'), opt('height', 'number'), opt('loading', "'lazy' | 'eager'"),
  ]),
  named('astro:assets', 'Picture', false, [
    req('src', 'ImageMetadata | string'), req('alt', 'string'), opt('formats', "('avif' | 'webp' | 'png' | 'jpeg')[]"), opt('widths', 'number[]'),
  ]),
];

const SL = '@astrojs/starlight/components';
const STARLIGHT: Component[] = [
  named(SL, 'Aside', true, [opt('type', "'note' | 'tip' | 'caution' | 'danger'", "'note'"), opt('title', 'string'), opt('icon', 'string')]),
  named(SL, 'Badge', false, [
    req('text', 'string'), opt('variant', "'note' | 'danger' | 'success' | 'caution' | 'tip' | 'default'", "'default'"), opt('size', "'small' | 'medium' | 'large'"),
  ]),
  named(SL, 'Card', true, [req('title', 'string'), opt('icon', 'string')]),
  named(SL, 'CardGrid', true, [opt('stagger', 'boolean')]),
  named(SL, 'Code', false, [req('code', 'string'), opt('lang', 'string'), opt('title', 'string'), opt('mark', 'string | string[]')]),
  named(SL, 'FileTree', true, []),
  named(SL, 'Icon', false, [req('name', 'string'), opt('label', 'string'), opt('size', 'string'), opt('color', 'string')]),
  named(SL, 'LinkButton', true, [
    req('href', 'string'), opt('variant', "'primary' | 'secondary' | 'minimal'", "'primary'"), opt('icon', 'string'), opt('iconPlacement', "'start' | 'end'"),
  ]),
  named(SL, 'LinkCard', false, [req('title', 'string'), req('href', 'string'), opt('description', 'string')]),
  named(SL, 'Steps', true, []),
  named(SL, 'TabItem', true, [req('label', 'string'), opt('icon', 'string')]),
  named(SL, 'Tabs', true, [opt('syncKey', 'string')]),
];

function str(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A component as the project scan reports it. */
export function fromScan(info: Record<string, unknown>): Component | null {
  const name = str(info.name);
  if (!name) return null;
  const props = Array.isArray(info.props) ? info.props : [];
  return {
    name,
    importPath: str(info.importPath),
    importKind: info.importKind === 'named' ? 'named' : 'default',
    framework: str(info.framework) || 'astro',
    acceptsChildren: info.acceptsChildren !== false,
    filePath: str(info.filePath) || undefined,
    props: props.filter((p): p is Record<string, unknown> => !!p && typeof p === 'object' && typeof p.name === 'string').map((p) => ({
      name: p.name as string, type: str(p.type), optional: p.optional === true, ...(typeof p.default === 'string' ? { default: p.default } : {}),
    })),
  };
}

/** The catalogue: the project's components, then the built-in ones whose names are free. */
export function componentCatalogue(project: readonly Record<string, unknown>[], themeFamily: string | null): Component[] {
  const own = project.map(fromScan).filter((c): c is Component => c !== null);
  const names = new Set(own.map((c) => c.name));
  const builtins = [...ASSETS, ...(themeFamily === 'starlight' ? STARLIGHT : [])];
  return [...own, ...builtins.filter((c) => !names.has(c.name))];
}

export type PropKind = 'string' | 'boolean' | 'number' | 'expression';

/** How a prop's value is written, from its type. */
export function propKind(type: string): PropKind {
  const t = type.trim().toLowerCase();
  if (/\[\]$/.test(t) || /^(?:array|record)\s*</.test(t) || /^readonly\b/.test(t) || t.startsWith('{')) return 'expression';
  if (t === 'boolean') return 'boolean';
  if (t === 'number') return 'number';
  if (t === 'string' || t === 'unknown' || t === '' || /^(['"])[^'"]*\1(?:\s*\|\s*(['"])[^'"]*\2)*$/.test(t)) return 'string';
  return 'expression';
}

/** A prop's starting value: its default without braces, else the first quoted literal of its type, else
 * "true" for a boolean, "0" for a number, else empty. */
export function propDefault(prop: ComponentProp): string {
  if (prop.default !== undefined && prop.default !== '') return prop.default.replace(/^\{([\s\S]*)\}$/, '$1').replace(/^(['"])(.*)\1$/, '$2');
  const literal = /(['"])([^'"]*)\1/.exec(prop.type);
  if (literal) return literal[2];
  const kind = propKind(prop.type);
  return kind === 'boolean' ? 'true' : kind === 'number' ? '0' : '';
}
