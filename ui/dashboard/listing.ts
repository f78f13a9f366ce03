// What the dashboard shows of its entries: the filters, the sort in force, the list's groups and the count in
// the header. Pure functions over the entries and the dashboard's state.
import type { BuildIssue } from '../site/build-check';
import type { DashboardEntry } from './entries';
import { compareNumbers, type SectionTree } from './sections';

export type DashSort = 'newest' | 'oldest' | 'title' | 'modified' | 'order' | 'sidebar';
export type DashView = 'cards' | 'list';
export type DraftFilter = 'all' | 'published' | 'drafts';

export const DASH_SORTS: readonly DashSort[] = ['sidebar', 'order', 'newest', 'oldest', 'title', 'modified'];

/** The filters of the dashboard. `browsing` lists only the entries placed exactly in `section`; otherwise a
 * chosen section keeps the entries placed in it or below it. */
export interface EntryFilter {
  search: string;
  tags: readonly string[];
  draftFilter: DraftFilter;
  hasDraftStatus: boolean;
  problemsOnly: boolean;
  issues: ReadonlyMap<string, readonly BuildIssue[]>;
  sections: { tree: SectionTree; section: string; browsing: boolean } | null;
}

/** Whether any filter but the section is set: browsing sections needs none. */
export function isFiltering(filter: Pick<EntryFilter, 'search' | 'tags' | 'draftFilter' | 'problemsOnly'>): boolean {
  return filter.search.trim() !== '' || filter.tags.length > 0 || filter.draftFilter !== 'all' || filter.problemsOnly;
}

/** The entries that pass search, tags, draft state, problems and the section, in that order. */
export function filterEntries(entries: readonly DashboardEntry[], filter: EntryFilter): DashboardEntry[] {
  const needle = filter.search.trim().toLowerCase();
  const sections = filter.sections;
  return entries.filter((entry) => {
    if (needle && !entry.haystack.includes(needle)) return false;
    if (!filter.tags.every((tag) => entry.tags.includes(tag))) return false;
    if (filter.hasDraftStatus && filter.draftFilter !== 'all' && entry.draft !== (filter.draftFilter === 'drafts')) return false;
    if (filter.problemsOnly && !filter.issues.get(entry.note.path)?.length) return false;
    if (sections) {
      const place = sections.tree.placeOf.get(entry.note.path) ?? '';
      if (sections.browsing) return place === sections.section;
      if (sections.section) return place === sections.section || place.startsWith(`${sections.section}/`);
    }
    return true;
  });
}

/** The sort in force: "title" for "order" when no entry has an order, or for "sidebar" off sidebar docs. */
export function sortInForce(sort: DashSort, entries: readonly DashboardEntry[], sidebarDocs: boolean): DashSort {
  if (sort === 'order' && !entries.some((entry) => Number.isFinite(entry.orderNum))) return 'title';
  if (sort === 'sidebar' && !sidebarDocs) return 'title';
  return sort;
}

const byTitle = (a: DashboardEntry, b: DashboardEntry) => a.title.localeCompare(b.title);

const COMPARERS: Record<DashSort, (a: DashboardEntry, b: DashboardEntry) => number> = {
  sidebar: (a, b) => compareNumbers(a.sidebarGroupIndex, b.sidebarGroupIndex) || compareNumbers(a.sidebarPosition, b.sidebarPosition) ||
    compareNumbers(a.orderNum, b.orderNum) || byTitle(a, b),
  order: (a, b) => compareNumbers(a.orderNum, b.orderNum) || byTitle(a, b),
  newest: (a, b) => compareNumbers(b.dateMs, a.dateMs),
  oldest: (a, b) => compareNumbers(a.dateMs, b.dateMs),
  title: byTitle,
  modified: (a, b) => compareNumbers(b.note.modifiedMs, a.note.modifiedMs),
};

/** The entries in the order of `sort` (already the sort in force); `pinned`, a section's own page, first. */
export function sortEntries(entries: readonly DashboardEntry[], sort: DashSort, pinned: DashboardEntry | null = null): DashboardEntry[] {
  const sorted = entries.filter((entry) => entry !== pinned).sort(COMPARERS[sort]);
  return pinned ? [pinned, ...sorted] : sorted;
}

/** One row of the list: the entry and the sidebar sub-heading standing before it, if any. */
export interface ListRow {
  entry: DashboardEntry;
  sub: string;
}

/** A labelled group of the list ("" for the one unlabelled group). */
export interface ListGroup {
  label: string;
  rows: ListRow[];
}

/** The list's groups: by sidebar group under the "sidebar" sort of sidebar docs ("Other" last, sub-headings
 * where the sidebar path changes); by category under the "order" sort ("General" for none and last, groups by
 * their smallest order, then label); else one group. */
export function listGroups(sorted: readonly DashboardEntry[], sort: DashSort, sidebarDocs: boolean): ListGroup[] {
  if (sort === 'sidebar' && sidebarDocs) {
    const groups = new Map<string, ListGroup>();
    for (const entry of sorted) {
      const label = entry.sidebarGroup || 'Other';
      if (!groups.has(label)) groups.set(label, { label, rows: [] });
      const rows = groups.get(label)!.rows;
      const previous = rows[rows.length - 1]?.entry.sidebarSub ?? '';
      rows.push({ entry, sub: entry.sidebarSub && entry.sidebarSub !== previous ? entry.sidebarSub : '' });
    }
    const other = groups.get('Other');
    groups.delete('Other');
    return other ? [...groups.values(), other] : [...groups.values()];
  }
  if (sort === 'order' && sorted.some((entry) => Number.isFinite(entry.orderNum))) {
    const groups = new Map<string, { group: ListGroup; least: number }>();
    for (const entry of sorted) {
      const label = entry.category || 'General';
      const found = groups.get(label) ?? { group: { label, rows: [] }, least: Number.POSITIVE_INFINITY };
      found.group.rows.push({ entry, sub: '' });
      found.least = Math.min(found.least, entry.orderNum);
      groups.set(label, found);
    }
    return [...groups.values()]
      .sort((a, b) => {
        if ((a.group.label === 'General') !== (b.group.label === 'General')) return a.group.label === 'General' ? 1 : -1;
        return compareNumbers(a.least, b.least) || a.group.label.localeCompare(b.group.label);
      })
      .map((found) => found.group);
  }
  return [{ label: '', rows: sorted.map((entry) => ({ entry, sub: '' })) }];
}

/** The entries in display order: the list's grouped order, or the sorted order of the grid. */
export function displayOrder(sorted: readonly DashboardEntry[], groups: readonly ListGroup[] | null): DashboardEntry[] {
  return groups ? groups.flatMap((group) => group.rows.map((row) => row.entry)) : [...sorted];
}

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

/** The count in the header and its title. */
export function countText(input: {
  total: number; shown: number; collection: string; browsing: boolean; section: { count: number } | null;
}): { text: string; title: string } {
  if (input.browsing && input.section) {
    return {
      text: `${plural(input.section.count, 'item', 'items')} here`,
      title: `Pages in this section, at any depth, of ${input.total} in ${input.collection}`,
    };
  }
  if (input.browsing) return { text: plural(input.total, 'item', 'items'), title: "Items in this collection, its sections' pages included" };
  return {
    text: input.shown === input.total ? plural(input.total, 'item', 'items') : `${input.shown} of ${input.total}`,
    title: 'Items in this collection matching the current filters',
  };
}

/** "1 page" or "<n> pages". */
export const pagesText = (n: number): string => plural(n, 'page', 'pages');
