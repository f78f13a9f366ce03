// What a content type says about one entry: which type it belongs to, its id, slug, title, date, tags, draft
// state, order, category and address on the site.
import { headingSlug } from '../../markdown/plain-text';
import { globMatches } from '../config/globs';
import type { ContentType, TypedNote } from './content-type';

const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;

function isWithinFolder(relPath: string, folder: string): boolean {
  if (folder === '') return true;
  const path = relPath.toLowerCase();
  const base = folder.toLowerCase();
  return path === base || path.startsWith(`${base}/`);
}

/** The path below a folder ("" for the folder itself). */
function below(relPath: string, folder: string): string {
  return folder === '' ? relPath : relPath.slice(folder.length + 1);
}

/** The longest folder (compared case-insensitively) the path lies inside; "" matches anything when no
 * longer one does; null when none matches. */
export function typeFolderOf(relPath: string, folders: readonly string[]): string | null {
  let best: string | null = null;
  for (const folder of folders) {
    if (!isWithinFolder(relPath, folder)) continue;
    if (best === null || folder.length > best.length) best = folder;
  }
  return best;
}

/** Whether a type's patterns admit a path: with no patterns, or outside the folder, yes; otherwise the path
 * below the folder must match, or, for a file name beginning with "_", the path with that "_" removed. */
export function patternAdmits(relPath: string, folder: string, patterns: readonly string[] | undefined): boolean {
  if (!patterns || patterns.length === 0 || !isWithinFolder(relPath, folder)) return true;
  const rest = below(relPath, folder);
  if (globMatches(rest, [...patterns]) !== false) return true;
  const slash = rest.lastIndexOf('/');
  const name = rest.slice(slash + 1);
  if (!name.startsWith('_')) return false;
  return globMatches(`${rest.slice(0, slash + 1)}${name.slice(1)}`, [...patterns]) !== false;
}

/** Whether an entry is listed: with patterns, the path below the folder must not fail them; without, no
 * segment of it may begin with "_". */
export function isListedEntry(relPath: string, type: Pick<ContentType, 'folder' | 'pattern'>): boolean {
  const rest = below(relPath, type.folder);
  if (type.pattern && type.pattern.length > 0) return globMatches(rest, [...type.pattern]) !== false;
  return !rest.split('/').some((segment) => segment.startsWith('_'));
}

/** The content type a note belongs to: the type of its longest folder whose patterns admit it. */
export function typeOf(note: Pick<TypedNote, 'relPath'>, types: readonly ContentType[]): ContentType | null {
  const folder = typeFolderOf(note.relPath, types.map((t) => t.folder));
  if (folder === null) return null;
  const lower = folder.toLowerCase();
  return types.find((t) => t.folder.toLowerCase() === lower && patternAdmits(note.relPath, t.folder, t.pattern)) ?? null;
}

/** The notes of a type. */
export function entriesOf<N extends TypedNote>(notes: readonly N[], type: ContentType, types: readonly ContentType[]): N[] {
  return notes.filter((note) => typeOf(note, types)?.id === type.id);
}

/** The file name without a Markdown extension; for the index file, the name of its folder. */
export function fileSlug(relPath: string, indexName = 'index'): string {
  const parts = relPath.split('/');
  const stem = (parts.pop() ?? '').replace(NOTE_EXTENSION, '');
  if (stem.toLowerCase() === indexName.toLowerCase() && parts.length > 0) return parts.pop()!;
  return stem;
}

function textOrNumber(value: unknown): string | null {
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  if (typeof value === 'string' && value.trim() !== '') return value.trim();
  return null;
}

/** A value by a key as written (even with dots in it), else by following a dotted path through mappings. */
export function valueAtPath(frontmatter: Record<string, unknown>, path: string): unknown {
  if (path in frontmatter || !path.includes('.')) return frontmatter[path];
  let at: unknown = frontmatter;
  for (const step of path.split('.')) {
    if (typeof at !== 'object' || at === null || Array.isArray(at)) return undefined;
    at = (at as Record<string, unknown>)[step];
  }
  return at;
}

/** The slug field (then `slug`) when it holds non-blank text or a number, else the file slug. */
export function entrySlug(note: TypedNote, type: ContentType): string {
  const fm = note.frontmatter ?? {};
  return (type.slugField ? textOrNumber(fm[type.slugField]) : null) ?? textOrNumber(fm.slug) ?? fileSlug(note.relPath, type.indexFileName);
}

/** The entry's id as Astro gives it: the frontmatter `slug` (not for custom ids or page files), else the
 * path below the folder without extension, each segment heading-slugged unless ids stay as written, with a
 * final "/index" removed. */
export function entryId(note: TypedNote, type: ContentType): string {
  const fm = note.frontmatter ?? {};
  const asWritten = !!type.customId || !!type.pageFiles;
  const slug = fm.slug;
  if (!asWritten && slug !== undefined && slug !== null && slug !== '' && slug !== false) return String(slug);
  const path = below(note.relPath, type.folder).replace(NOTE_EXTENSION, '');
  const id = asWritten ? path : path.split('/').map(headingSlug).join('/');
  return id.replace(/\/index$/i, '');
}

/** The entry's title: the title field, else the file slug made words with capitals. */
export function entryTitle(note: TypedNote, type: ContentType): string {
  if (!type.useFilenameAsTitle && type.titleField) {
    const title = textOrNumber(note.frontmatter?.[type.titleField]);
    if (title !== null) return title;
  }
  const raw = fileSlug(note.relPath, type.indexFileName) || (note.name ?? '').replace(NOTE_EXTENSION, '');
  const words = raw.replace(/^_+/, '').split(/[-_]/).filter(Boolean).map((w) => w[0].toUpperCase() + w.slice(1));
  return words.join(' ') || raw;
}

/** The date field's value as text (a date as its year-month-day), or null. */
export function entryDate(note: TypedNote, type: ContentType): string | null {
  if (!type.dateField) return null;
  const value = valueAtPath(note.frontmatter ?? {}, type.dateField);
  if (value instanceof Date) return value.toISOString().slice(0, 10);
  if (value === null || value === undefined || value === '') return null;
  return String(value);
}

/** The tags: a list's items as texts, or a text split at commas. */
export function entryTags(note: TypedNote, type: ContentType): string[] {
  const value = type.tagsField ? note.frontmatter?.[type.tagsField] : undefined;
  if (Array.isArray(value)) return value.filter((v) => v !== null && v !== '').map(String);
  if (typeof value === 'string') return value.split(',').map((t) => t.trim()).filter(Boolean);
  return [];
}

export function entryDescription(note: TypedNote, type: ContentType): string | null {
  const value = type.descriptionField ? note.frontmatter?.[type.descriptionField] : undefined;
  return typeof value === 'string' ? value : null;
}

/** Whether an entry is a draft. A note named with a leading "_" always is. */
export function isDraft(note: TypedNote, type: ContentType): boolean {
  const name = note.relPath.split('/').pop() ?? '';
  if (name.startsWith('_')) return true;
  if (!type.hasDraftStatus || !type.draftField) return false;
  const value = valueAtPath(note.frontmatter ?? {}, type.draftField);
  if (type.draftValues) {
    const text = value === null || value === undefined ? '' : String(value).trim();
    if (text === '') return type.draftValues.missing === 'draft';
    return text !== type.draftValues.published;
  }
  if (value === null || value === undefined || value === '') return type.draftMissing === 'draft';
  if (type.draftLogic === 'false-draft') return value === false || value === 'false';
  return value === true || value === 'true';
}

/** The value a draft field takes for a draft or a published entry. */
export function draftValue(type: ContentType, draft: boolean): string | boolean {
  if (type.draftValues) return draft ? type.draftValues.draft : type.draftValues.published;
  return type.draftLogic === 'false-draft' ? !draft : draft;
}

/** The order field as a finite number, else `sidebar.order`, else null. */
export function entryOrder(note: TypedNote, type: ContentType): number | null {
  const fm = note.frontmatter ?? {};
  const read = (value: unknown) => {
    if (typeof value === 'number' && Number.isFinite(value)) return value;
    if (typeof value === 'string' && value.trim() !== '' && Number.isFinite(Number(value))) return Number(value);
    return null;
  };
  if (type.orderField && !type.orderField.includes('.')) {
    const order = read(fm[type.orderField]);
    if (order !== null) return order;
  }
  const sidebar = fm.sidebar;
  if (typeof sidebar === 'object' && sidebar !== null && !Array.isArray(sidebar)) return read((sidebar as Record<string, unknown>).order);
  return null;
}

/** The category field (trimmed text), else the entry's first folder below the type's folder when it lies
 * at least two levels down. */
export function entryCategory(note: TypedNote, type: ContentType): string | null {
  const value = type.categoryField ? note.frontmatter?.[type.categoryField] : undefined;
  if (typeof value === 'string' && value.trim() !== '') return value.trim();
  const parts = below(note.relPath, type.folder).split('/');
  return parts.length >= 2 ? parts[0] : null;
}

/** The entry's site path ("" when it has no page). */
export function entryAddress(note: TypedNote, type: ContentType): string {
  if (!type.routed) return '';
  const id = entryId(note, type);
  if (type.notPagePrefixes?.some((prefix) => id.startsWith(prefix))) return '';
  const base = basePath(type.linkBasePath);
  const asWritten = !!type.customId || !!type.pageFiles;
  const fm = note.frontmatter ?? {};
  let parts = below(note.relPath, type.folder).replace(NOTE_EXTENSION, '').split('/');
  const locales = (type.localeFolders ?? []).map((l) => l.toLowerCase());
  let locale: string | null = null;
  if (parts.length > 1 && locales.includes(parts[0].toLowerCase())) locale = parts.shift()!;
  if (type.starlightDocs) return `${base}${id}${id === '' ? '' : '/'}`;

  const folders = parts.slice(0, -1);
  let name: string;
  const slugValue = type.slugField ? textOrNumber(fm[type.slugField]) : null;
  const frontSlug = !asWritten ? textOrNumber(fm.slug) : null;
  if (slugValue !== null) name = slugValue;
  else if (frontSlug !== null) {
    const segments = frontSlug.split('/');
    if (segments.length > 1 && locales.includes(segments[0].toLowerCase())) locale ??= segments.shift()!;
    name = segments.join('/');
  } else {
    const index = asWritten ? type.indexFileName : headingSlug(type.indexFileName);
    const slugged = asWritten ? parts : parts.map(headingSlug);
    if (slugged.length > 0 && slugged[slugged.length - 1].toLowerCase() === index.toLowerCase()) slugged.pop();
    name = slugged.join('/');
  }
  if (type.keepFoldersInUrl && slugValue === null && frontSlug === null) {
    // The path already holds its folders.
  } else if (type.keepFoldersInUrl) {
    const kept = folders.filter((f) => !f.startsWith('_')).map((f) => (asWritten ? f : headingSlug(f)));
    const last = name.split('/').pop() ?? name;
    name = [...kept, last].filter(Boolean).join('/');
  }
  const entryLocale = textOrNumber(type.localeField ? fm[type.localeField] : undefined) ?? locale ??
    (type.prefixDefaultLocale ? type.defaultLocale ?? null : null);
  const prefix = entryLocale && (type.prefixDefaultLocale || entryLocale.toLowerCase() !== (type.defaultLocale ?? '').toLowerCase())
    ? `/${entryLocale}` : '';
  return `${prefix}${base}${name}${name === '' ? '' : '/'}`;
}

/** A base path with a leading and trailing "/" ("/" when empty). */
export function basePath(path: string): string {
  const trimmed = path.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  return trimmed === '' ? '/' : `/${trimmed}/`;
}

/** The first description-list name in the frontmatter (any case) that has a value, as the note spells it. */
export function descriptionKeyOf(frontmatter: Record<string, unknown>, names: readonly string[]): string {
  for (const name of names) {
    const key = Object.keys(frontmatter).find((k) => k.toLowerCase() === name.toLowerCase());
    const value = key ? frontmatter[key] : undefined;
    if (key && value !== null && value !== undefined && value !== '') return key;
  }
  return '';
}
