// The documentation theme's sidebar as its configuration declares it.
import { findDeclaration } from './collections';
import { isIdentifier, readArrayLiteral, readObjectLiteral, readStringLiteral } from './literals';
import { blankComments, matchingClose, splitTopLevel } from './scanner';

/** One sidebar item. */
export type SidebarItem =
  | { kind: 'slug'; slug: string }
  | { kind: 'link'; link: string }
  | { kind: 'autogenerate'; directory: string }
  | { kind: 'group'; label: string; translations: Record<string, string>; items: SidebarItem[] };

/** The sidebar, the lower-cased locale keys other than "root", and the default language. */
export interface StarlightSidebar {
  groups: SidebarItem[];
  locales: string[];
  lang: string;
}

const THEME_PACKAGE = '@astrojs/starlight';
const trimSlashes = (text: string) => text.replace(/^\/+|\/+$/g, '');

/** Whether the configuration calls the documentation theme or names its package. */
export function usesStarlight(config: string): boolean {
  const code = blankComments(config);
  return /\bstarlight\s*\(/.test(code) || code.includes(THEME_PACKAGE);
}

function readTranslations(text: string | undefined): Record<string, string> {
  const map = text === undefined ? null : readObjectLiteral(text);
  const out: Record<string, string> = {};
  for (const [lang, value] of map ?? []) {
    const label = readStringLiteral(value);
    if (label !== null) out[lang] = label;
  }
  return out;
}

const HELPER_CALL = /^\s*[A-Za-z_$][\w$]*\s*\(/;

/** A group written through a helper of the site, `group('key', { items: [...] })`: the object argument read as
 * an item, a group without a label of its own labelled by the call's first text argument (the key the helper
 * looks its label up by). Nothing for any other call. */
function readHelperGroup(text: string): SidebarItem | null {
  const open = HELPER_CALL.exec(text);
  if (!open) return null;
  const at = open[0].length - 1;
  const close = matchingClose(text, at);
  if (close < 0 || text.slice(close + 1).trim() !== '') return null;
  const args = splitTopLevel(text.slice(at + 1, close));
  const options = args.at(-1);
  if (args.length < 1 || options === undefined || !readObjectLiteral(options)?.has('items')) return null;
  const item = readItem(options);
  if (item?.kind !== 'group' || item.label !== '' || args.length < 2) return item;
  return { ...item, label: readStringLiteral(args[0]) ?? '' };
}

function readItem(text: string): SidebarItem | null {
  const slug = readStringLiteral(text);
  if (slug !== null) return { kind: 'slug', slug: trimSlashes(slug) };
  const helped = readHelperGroup(text);
  if (helped) return helped;
  const item = readObjectLiteral(text);
  if (!item) return null;
  const label = item.has('label') ? readStringLiteral(item.get('label')!) : null;
  const translations = readTranslations(item.get('translations'));
  const link = item.has('link') ? readStringLiteral(item.get('link')!) : null;
  if (link !== null) return { kind: 'link', link };
  if (item.has('autogenerate')) {
    const directory = readStringLiteral(readObjectLiteral(item.get('autogenerate')!)?.get('directory') ?? '');
    if (directory === null) return null;
    const auto: SidebarItem = { kind: 'autogenerate', directory: trimSlashes(directory) };
    return label !== null ? { kind: 'group', label, translations, items: [auto] } : auto;
  }
  const itemSlug = item.has('slug') ? readStringLiteral(item.get('slug')!) : null;
  if (itemSlug !== null) return { kind: 'slug', slug: trimSlashes(itemSlug) };
  if (item.has('items')) {
    const items = (readArrayLiteral(item.get('items')!) ?? []).map(readItem).filter((i): i is SidebarItem => i !== null);
    return { kind: 'group', label: label ?? '', translations, items };
  }
  return null;
}

/** A module of the project the configuration takes a value from, as project learning hands it on: the name
 * it exports the value under ("default" for its default export) and its text. */
export interface ImportedModule {
  name: string;
  source: string;
}

/** The array literal a module binds `name` to: a declaration (`export const name = [...]`, a type annotation
 * or a trailing `satisfies` allowed), or its default export. */
function declaredArray(code: string, name: string): string[] | null {
  if (name === 'default') {
    const at = /\bexport\s+default\s+/.exec(code);
    return at ? readArrayLiteral(code.slice(at.index + at[0].length)) : null;
  }
  const declaration = findDeclaration(code, name);
  return declaration ? readArrayLiteral(code.slice(declaration.value)) : null;
}

/** The sidebar's items: an array written in place, else the array a name given for it is declared as in the
 * configuration, else, when the name is imported, the array the imported module (found through the project's
 * module resolution by project learning) exports under it. */
function sidebarItems(code: string, value: string, imported: ImportedModule | null | undefined): string[] | null {
  const literal = readArrayLiteral(value);
  if (literal || !isIdentifier(value)) return literal;
  const local = declaredArray(code, value.trim());
  if (local) return local;
  return imported ? declaredArray(blankComments(imported.source), imported.name) : null;
}

/** The sidebar of the first `starlight(` call of an Astro configuration, or null when it declares none
 * that can be read. `imported` is the module the sidebar is imported from, when it is one of the project's. */
export function readStarlightSidebar(config: string, imported?: ImportedModule | null): StarlightSidebar | null {
  const code = blankComments(config);
  const call = /\bstarlight\s*\(/.exec(code);
  if (!call) return null;
  const open = call.index + call[0].length - 1;
  const close = matchingClose(code, open);
  if (close < 0) return null;
  const options = readObjectLiteral(splitTopLevel(code.slice(open + 1, close))[0] ?? '');
  const sidebar = options?.has('sidebar') ? sidebarItems(code, options.get('sidebar')!, imported) : null;
  if (!options || !sidebar) return null;
  const groups = sidebar.map(readItem).filter((i): i is SidebarItem => i !== null);
  if (groups.length === 0) return null;

  const localeMap = options.has('locales') ? readObjectLiteral(options.get('locales')!) : null;
  const locales = [...(localeMap?.keys() ?? [])].filter((k) => k !== 'root').map((k) => k.toLowerCase());
  const langOf = (key: string) => {
    const locale = localeMap?.get(key);
    const lang = locale === undefined ? undefined : readObjectLiteral(locale)?.get('lang');
    return lang === undefined ? null : readStringLiteral(lang);
  };
  const defaultLocale = options.has('defaultLocale') ? readStringLiteral(options.get('defaultLocale')!) : null;
  const lang = langOf('root') ?? (defaultLocale !== null ? langOf(defaultLocale) ?? defaultLocale : null) ?? 'en';
  return { groups, locales, lang };
}
