// The dashboard's entries: one record per note of the shown collection, with everything the cards, rows,
// search, filters and sorts read, worked out once per change of the notes, the types or the sidebar.
import {
  entriesOf, entryAddress, entryCategory, entryDate, entryDescription, entryOrder, entryTags, entryTitle, isDraft,
  valueAtPath, type ContentType,
} from '../frontmatter/content-types';
import { sidebarPositions, type StarlightSidebar } from '../frontmatter/config';
import type { NoteMeta } from '../lib/records';

export type BadgeVariant = 'note' | 'tip' | 'caution' | 'danger' | 'success' | 'default';

/** The badge a docs page carries in the site's sidebar. */
export interface SidebarBadge {
  text: string;
  variant: BadgeVariant;
}

/** One card field value as the cards show it; `text` is what search looks through. */
export interface EntryField {
  text: string;
  [key: string]: unknown;
}

/** One note of the shown collection as the dashboard reads it. */
export interface DashboardEntry {
  note: NoteMeta;
  title: string;
  description: string;
  tags: string[];
  draft: boolean;
  /** The date field's time when it parses, else the file's modification time. */
  dateMs: number;
  /** The date field's date as text, or "" when it did not parse. */
  dateLabel: string;
  /** The entry's address as the site serves it, or "" when it has no page. */
  url: string;
  /** The order field (else `sidebar.order`) as a finite number, else +Infinity. */
  orderNum: number;
  category: string;
  sidebarGroup: string;
  sidebarGroupIndex: number;
  sidebarPosition: number;
  sidebarSub: string;
  sidebarLabel: string;
  badge: SidebarBadge | null;
  sidebarHidden: boolean;
  fields: EntryField[];
  /** Lower-cased search text: title, description, tags, category, sidebar facts and field texts. */
  haystack: string;
}

/** What building the entries needs from the rest of the interface, so the model stays pure. */
export interface EntryContext {
  /** The site's Starlight sidebar, when the workspace holds one. */
  sidebar?: StarlightSidebar | null;
  /** A site path in the form the site serves it. */
  route?: (sitePath: string) => string;
  /** A date field value as a time in milliseconds, or null when it does not read as a date. */
  parseDate?: (value: unknown) => number | null;
  /** The date-only label of a time. */
  dateLabel?: (ms: number) => string;
  /** The card field values of a note, when the collection has card fields. */
  fields?: (note: NoteMeta) => EntryField[];
}

const BADGE_VARIANTS = new Set<BadgeVariant>(['note', 'tip', 'caution', 'danger', 'success', 'default']);

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The path of a note below its collection's folder. */
export function pathInCollection(relPath: string, type: Pick<ContentType, 'folder'>): string {
  const folder = type.folder.replace(/^\/+|\/+$/g, '');
  return folder === '' ? relPath : relPath.slice(folder.length + 1);
}

/** The `badge` of a frontmatter's `sidebar` object: a non-blank text, or an object with a non-blank `text`
 * and a known variant ("default" for any other). */
export function sidebarBadge(sidebar: unknown): SidebarBadge | null {
  if (!isRecord(sidebar)) return null;
  const badge = sidebar.badge;
  if (typeof badge === 'string') return badge.trim() ? { text: badge.trim(), variant: 'default' } : null;
  if (!isRecord(badge) || typeof badge.text !== 'string' || !badge.text.trim()) return null;
  const variant = BADGE_VARIANTS.has(badge.variant as BadgeVariant) ? (badge.variant as BadgeVariant) : 'default';
  return { text: badge.text.trim(), variant };
}

/** Whether a collection reads as sidebar docs: marked as Starlight docs while the site's sidebar has a group. */
export function isSidebarDocs(type: Pick<ContentType, 'starlightDocs'> | null, sidebar: StarlightSidebar | null | undefined): boolean {
  return !!type?.starlightDocs && !!sidebar && sidebar.groups.length > 0;
}

/** The entries of `type` among `notes`, in the notes' order. */
export function buildEntries(type: ContentType, notes: readonly NoteMeta[], types: readonly ContentType[], context: EntryContext = {}): DashboardEntry[] {
  const own = entriesOf(notes, type, types);
  const placed = context.sidebar
    ? sidebarPositions(context.sidebar, own.map((note) => ({ key: note.path, path: pathInCollection(note.relPath, type), frontmatter: note.frontmatter ?? {} })))
    : null;
  return own.map((note) => {
    const frontmatter = note.frontmatter ?? {};
    const title = entryTitle(note, type);
    const rawDate = type.dateField ? valueAtPath(frontmatter, type.dateField) : undefined;
    const parsed = rawDate === undefined || rawDate === null || entryDate(note, type) === null ? null : context.parseDate?.(rawDate) ?? null;
    const dated = parsed !== null && Number.isFinite(parsed);
    const sitePath = entryAddress(note, type);
    const order = entryOrder(note, type);
    const place = placed?.get(note.path);
    const sidebar = type.starlightDocs ? frontmatter.sidebar : undefined;
    const label = isRecord(sidebar) && typeof sidebar.label === 'string' ? sidebar.label.trim() : '';
    const fields = context.fields?.(note) ?? [];
    const entry: DashboardEntry = {
      note,
      title,
      description: entryDescription(note, type) ?? '',
      tags: entryTags(note, type),
      draft: type.hasDraftStatus ? isDraft(note, type) : false,
      dateMs: dated ? parsed : note.modifiedMs,
      dateLabel: dated ? context.dateLabel?.(parsed) ?? '' : '',
      url: sitePath ? (context.route ? context.route(sitePath) : sitePath) : '',
      orderNum: order ?? Number.POSITIVE_INFINITY,
      category: entryCategory(note, type) ?? '',
      sidebarGroup: placed ? place?.groupLabel ?? 'Other' : '',
      sidebarGroupIndex: place ? place.groupIndex : Number.MAX_SAFE_INTEGER,
      sidebarPosition: place ? place.position : Number.POSITIVE_INFINITY,
      sidebarSub: place ? place.path.join(' / ') : '',
      sidebarLabel: label && label !== title ? label : '',
      badge: type.starlightDocs ? sidebarBadge(sidebar) : null,
      sidebarHidden: isRecord(sidebar) && sidebar.hidden === true,
      fields,
      haystack: '',
    };
    entry.haystack = [
      entry.title, entry.description, ...entry.tags, entry.category, entry.sidebarGroup, entry.sidebarLabel,
      entry.badge?.text ?? '', ...fields.map((field) => field.text),
    ].join('\n').toLowerCase();
    return entry;
  });
}

/** Every tag the entries carry, each once, in locale order. */
export function collectionTags(entries: readonly DashboardEntry[]): string[] {
  return [...new Set(entries.flatMap((entry) => entry.tags))].sort((a, b) => a.localeCompare(b));
}
