// The documentation theme's sidebar as its configuration declares it.
import { readArrayLiteral, readObjectLiteral, readStringLiteral } from './literals';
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

function readItem(text: string): SidebarItem | null {
  const slug = readStringLiteral(text);
  if (slug !== null) return { kind: 'slug', slug: trimSlashes(slug) };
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

/** The sidebar of the first `starlight(` call of an Astro configuration, or null when it declares none
 * that can be read. */
export function readStarlightSidebar(config: string): StarlightSidebar | null {
  const code = blankComments(config);
  const call = /\bstarlight\s*\(/.exec(code);
  if (!call) return null;
  const open = call.index + call[0].length - 1;
  const close = matchingClose(code, open);
  if (close < 0) return null;
  const options = readObjectLiteral(splitTopLevel(code.slice(open + 1, close))[0] ?? '');
  const sidebar = options?.has('sidebar') ? readArrayLiteral(options.get('sidebar')!) : null;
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
