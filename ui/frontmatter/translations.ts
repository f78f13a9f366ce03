// The site's locales and the translations of an entry: which collections keep one folder per language, how
// entries of different languages pair up, and where a new translation goes. Pure functions over the notes
// index and the content types, apart from `loadSiteLocales`, which reads the site's configuration.
import { commands } from '../lib/commands';
import { pathKey } from '../lib/paths';
import { blankComments, readArrayLiteral, readObjectLiteral, readStringLiteral, splitTopLevel } from './config';
import { matchingClose } from './config/scanner';
import { findDeclaration } from './config/collections';
import { entriesOf, type ContentType } from './content-types';

/** One language of a site: the folder its entries sit in ("" for the collection's top) and its label. */
export interface Locale {
  folder: string;
  label: string;
}

/** The languages of a site or collection, the default listed first. */
export interface LocaleSetup {
  locales: Locale[];
  defaultFolder: string;
}

/** The notes the translation rules read. */
export interface LocaleNote {
  path?: string;
  relPath: string;
  modifiedMs: number;
  frontmatter: Record<string, unknown>;
}

/** One language of an entry: its note there (or none), whether it is the active entry's language, whether it
 * is the default language, and whether the original was saved more than a minute after this translation. */
export interface TranslationRow<N extends LocaleNote = LocaleNote> {
  locale: Locale;
  note: N | null;
  current: boolean;
  original: boolean;
  behind: boolean;
}

/** How much later the original must be saved for a translation to count as behind. */
export const BEHIND_MS = 60_000;

const LOCALE_CODE = /^[a-z]{2}(?:-[A-Za-z]{2})?$/;
const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;
const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();
const withoutExtension = (path: string) => path.replace(/\.[^./]+$/, '');

/** `relPath` below the collection's folder, or null when it lies elsewhere. */
function belowFolder(relPath: string, collection: Pick<ContentType, 'folder'>): string | null {
  const folder = collection.folder.replace(/^\/+|\/+$/g, '');
  if (folder === '') return relPath;
  return relPath.startsWith(`${folder}/`) ? relPath.slice(folder.length + 1) : null;
}

/** The first folders of a collection's entries (in the letter case first seen) and whether any entry sits at
 * the collection's top. */
function collectionFolders(entries: readonly LocaleNote[], collection: ContentType): { folders: string[]; top: boolean } {
  const folders: string[] = [];
  let top = false;
  for (const entry of entries) {
    const below = belowFolder(entry.relPath, collection);
    if (below === null) continue;
    const slash = below.indexOf('/');
    if (slash < 0) top = true;
    else if (!folders.some((f) => same(f, below.slice(0, slash)))) folders.push(below.slice(0, slash));
  }
  return { folders, top };
}

const defaultFirst = (locales: Locale[], defaultFolder: string): Locale[] => [
  ...locales.filter((l) => same(l.folder, defaultFolder)),
  ...locales.filter((l) => !same(l.folder, defaultFolder)),
];

/** The languages of a collection, or null when it is not translated. Its declared locale folders win when at
 * least two hold entries; else the site's locales, when one of its other languages has a folder here; else
 * folders named like locale codes ("en", "pt-BR"), at least two and nothing at the top. */
export function translationSetup(
  collection: ContentType,
  notes: readonly LocaleNote[],
  types: readonly ContentType[],
  site: LocaleSetup | null = null,
): LocaleSetup | null {
  const { folders, top } = collectionFolders(entriesOf(notes, collection, types), collection);
  const found = (folder: string) => folders.find((f) => same(f, folder));
  const siteLabel = (folder: string) => site?.locales.find((l) => same(l.folder, folder))?.label;

  const declared = (collection.localeFolders ?? []).map(found).filter((f): f is string => f !== undefined);
  if (declared.length >= 2) {
    const defaultFolder = declared.find((f) => same(f, collection.defaultLocale ?? '')) ?? declared[0];
    const topLabel = site?.defaultFolder === '' ? siteLabel('') : undefined;
    const label = (folder: string) => siteLabel(folder) ?? (folder === defaultFolder ? topLabel : undefined) ?? folder;
    return { locales: defaultFirst(declared.map((folder) => ({ folder, label: label(folder) })), defaultFolder), defaultFolder };
  }

  if (site) {
    const others = site.locales.filter((l) => l.folder !== '' && !same(l.folder, site.defaultFolder));
    if (!others.some((l) => found(l.folder))) return null;
    const defaultFolder = site.defaultFolder !== '' && found(site.defaultFolder) ? found(site.defaultFolder)! : '';
    const locales = site.locales.map((l) => ({
      folder: same(l.folder, site.defaultFolder) ? defaultFolder : found(l.folder) ?? l.folder,
      label: l.label,
    }));
    return { locales: defaultFirst(locales, defaultFolder), defaultFolder };
  }

  if (top || folders.length < 2 || !folders.every((f) => LOCALE_CODE.test(f))) return null;
  const sorted = [...folders].sort();
  const defaultFolder = sorted.find((f) => same(f, 'en')) ?? sorted[0];
  return { locales: defaultFirst(sorted.map((folder) => ({ folder, label: folder })), defaultFolder), defaultFolder };
}

/** The language and translation key of an entry: the key is its path below its language folder without the
 * extension (its whole path below the collection when it is in a default language kept at the top); null
 * when the entry has no language here. */
export function translationKey(
  relPath: string,
  collection: Pick<ContentType, 'folder'>,
  setup: LocaleSetup,
): { locale: Locale; key: string } | null {
  const below = belowFolder(relPath, collection);
  if (below === null) return null;
  const slash = below.indexOf('/');
  if (slash > 0) {
    const first = below.slice(0, slash);
    const locale = setup.locales.find((l) => l.folder !== '' && same(l.folder, first));
    if (locale) return { locale, key: withoutExtension(below.slice(slash + 1)) };
  }
  const top = setup.defaultFolder === '' ? setup.locales.find((l) => l.folder === '') : undefined;
  return top ? { locale: top, key: withoutExtension(below) } : null;
}

/** The translations of the entry at `relPath`: one row per language of its collection, default first; empty
 * when the collection is not translated or the entry has no language in it. Keys compare as exact paths. */
export function translationRows<N extends LocaleNote>(
  relPath: string,
  collection: ContentType,
  notes: readonly N[],
  types: readonly ContentType[],
  site: LocaleSetup | null = null,
): TranslationRow<N>[] {
  const setup = translationSetup(collection, notes, types, site);
  if (!setup) return [];
  const own = translationKey(relPath, collection, setup);
  if (!own) return [];
  const byLocale = new Map<Locale, N>();
  for (const note of entriesOf(notes, collection, types)) {
    const other = translationKey(note.relPath, collection, setup);
    if (other && pathKey(other.key) === pathKey(own.key) && !byLocale.has(other.locale)) byLocale.set(other.locale, note);
  }
  const original = setup.locales.find((l) => l.folder === setup.defaultFolder) ?? setup.locales[0];
  const originalNote = byLocale.get(original) ?? null;
  return setup.locales.map((locale) => {
    const note = byLocale.get(locale) ?? null;
    const isOriginal = locale === original;
    const behind = !isOriginal && note !== null && originalNote !== null && originalNote.modifiedMs - note.modifiedMs > BEHIND_MS;
    return { locale, note, current: locale === own.locale, original: isOriginal, behind };
  });
}

/** Where the entry at `relPath` goes in the language kept in `targetFolder`: its path below its own language
 * folder, under the target's folder (nothing for the top) and the collection's folder, with its extension
 * (".md" for an entry without a note extension); null when the entry has no language here. */
export function translationTargetPath(
  relPath: string,
  collection: Pick<ContentType, 'folder'>,
  setup: LocaleSetup,
  targetFolder: string,
): string | null {
  const own = translationKey(relPath, collection, setup);
  if (!own) return null;
  const extension = NOTE_EXTENSION.exec(relPath)?.[0] ?? '.md';
  const folder = collection.folder.replace(/^\/+|\/+$/g, '');
  return [folder, targetFolder, own.key + extension].filter((part) => part !== '').join('/');
}

// ---- the site's own declaration ---------------------------------------------------------------------------

/** Reads a file of the project as text, or null. */
export type TextReader = (path: string) => Promise<string | null>;

const MODULE_SUFFIXES = ['', '.ts', '.mts', '.js', '.mjs', '/index.ts', '/index.js'];

/** The first argument of the first `name(` call when it is an object literal. */
function callOptions(code: string, name: string): Map<string, string> | null {
  const call = new RegExp(`\\b${name}\\s*\\(`).exec(code);
  if (!call) return null;
  const open = call.index + call[0].length - 1;
  const close = matchingClose(code, open);
  if (close < 0) return null;
  return readObjectLiteral(splitTopLevel(code.slice(open + 1, close))[0] ?? '');
}

/** The object literal a declaration `const NAME = {…}` gives, or null. */
function declaredObject(code: string, name: string): Map<string, string> | null {
  const declaration = findDeclaration(code, name);
  return declaration ? readObjectLiteral(code.slice(declaration.value)) : null;
}

/** The module and exported name that `import { exported as name } from "./module"` binds `name` to. */
function importOf(code: string, name: string): { module: string; exported: string } | null {
  for (const match of code.matchAll(/\bimport\s*\{([^}]*)\}\s*from\s*(['"])([^'"]+)\2/g)) {
    for (const item of match[1].split(',')) {
      const [exported, local = exported] = item.trim().split(/\s+as\s+/).map((part) => part.trim());
      if (local === name && exported) return { module: match[3], exported };
    }
  }
  return null;
}

const folderOf = (path: string) => path.replace(/[/\\][^/\\]*$/, '');

/** `relative` ("./x", "../y/z") resolved against `folder`, "/" separated. */
function joinRelative(folder: string, relative: string): string {
  const parts = folder.split('/');
  for (const part of relative.split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.' && part !== '') parts.push(part);
  }
  return parts.join('/');
}

/** The `locales` object of the documentation theme's options: written in place, declared in the same file,
 * or imported from a relative module. */
async function themeLocales(code: string, value: string, configPath: string, read: TextReader): Promise<Map<string, string> | null> {
  const literal = readObjectLiteral(value);
  if (literal) return literal;
  const name = value.trim();
  if (!/^[A-Za-z_$][\w$]*$/.test(name)) return null;
  const local = declaredObject(code, name);
  if (local) return local;
  const imported = importOf(code, name);
  if (!imported || !imported.module.startsWith('.')) return null;
  const base = joinRelative(folderOf(configPath), imported.module);
  for (const suffix of MODULE_SUFFIXES) {
    const text = await read(base + suffix);
    if (text !== null) return declaredObject(blankComments(text), imported.exported);
  }
  return null;
}

function fromThemeLocales(map: Map<string, string>, defaultLocale: string | null): LocaleSetup | null {
  const locales: Locale[] = [];
  for (const [key, value] of map) {
    const label = readStringLiteral(readObjectLiteral(value)?.get('label') ?? '');
    locales.push({ folder: key === 'root' ? '' : key, label: label ?? key });
  }
  if (locales.length === 0) return null;
  const defaultFolder = map.has('root') ? ''
    : defaultLocale !== null && map.has(defaultLocale) ? defaultLocale : locales[0].folder;
  return { locales: defaultFirst(locales, defaultFolder), defaultFolder };
}

function fromI18n(code: string): LocaleSetup | null {
  const at = /\bi18n\s*:\s*\{/.exec(code);
  const i18n = at ? readObjectLiteral(code.slice(at.index + at[0].length - 1)) : null;
  const items = i18n?.has('locales') ? readArrayLiteral(i18n.get('locales')!) : null;
  if (!i18n || !items || items.length < 2) return null;
  const folders = items.map((item) => readStringLiteral(item) ?? readStringLiteral(readObjectLiteral(item)?.get('path') ?? ''));
  if (folders.some((f) => f === null || f === '')) return null;
  const locales = (folders as string[]).map((folder) => ({ folder, label: folder }));
  const named = readStringLiteral(i18n.get('defaultLocale') ?? '');
  const defaultFolder = locales.find((l) => l.folder === named)?.folder ?? locales[0].folder;
  return { locales: defaultFirst(locales, defaultFolder), defaultFolder };
}

/** The locales an Astro configuration declares: the documentation theme's `locales` ("root" is the top
 * folder), else `i18n.locales` with at least two entries (texts, or objects with a `path`). Null when it
 * declares none or cannot be read. `read` reads an imported module; by default through the core. */
export async function loadSiteLocales(
  configText: string | null | undefined,
  configPath: string | null | undefined,
  contentRoot: string,
  projectRoot: string | null,
  read: TextReader = (path) => commands.readFileBytes(contentRoot, path, projectRoot).then((bytes) => new TextDecoder().decode(bytes), () => null),
): Promise<LocaleSetup | null> {
  if (!configText) return null;
  try {
    const code = blankComments(configText);
    const options = callOptions(code, 'starlight');
    const value = options?.get('locales');
    if (options && value !== undefined) {
      const map = await themeLocales(code, value, configPath ?? '', read);
      const named = readStringLiteral(options.get('defaultLocale') ?? '');
      const setup = map ? fromThemeLocales(map, named) : null;
      if (setup) return setup;
    }
    return fromI18n(code);
  } catch {
    return null;
  }
}
