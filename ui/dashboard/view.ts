// What a card or row shows beside the entry itself: its selection, its build issue and its section.
import type { BuildIssue } from '../site/build-check';
import type { DashSort, DashView, ListGroup } from './listing';

/** One entry's state on screen. */
export interface EntryView {
  selected: boolean;
  /** The page of the section being browsed, listed first. */
  pinned: boolean;
  /** The build issue's messages, one a line; "" for none. */
  issue: string;
  issueLabel: string;
  /** Entries in the section this entry is the page of (0 for none). */
  inside: number;
  onEnter?: () => void;
  onNewInside?: () => void;
}

/** An entry's build issues as text and label: "Build error" when any is sure, else "Build warning". */
export function issueText(issues: readonly BuildIssue[] | undefined): { issue: string; issueLabel: string } {
  if (!issues?.length) return { issue: '', issueLabel: '' };
  return {
    issue: issues.map((issue) => issue.message).join('\n'),
    issueLabel: issues.some((issue) => issue.sure !== false) ? 'Build error' : 'Build warning',
  };
}

/** The sorts the menu offers: the sidebar's order for sidebar docs and "Order" when some entry has an order,
 * both in list view only, then the four that always apply. */
export function sortChoices(view: DashView, sidebarDocs: boolean, hasOrder: boolean): DashSort[] {
  return [
    ...(view === 'list' && sidebarDocs ? (['sidebar'] as const) : []),
    ...(view === 'list' && hasOrder ? (['order'] as const) : []),
    'newest', 'oldest', 'title', 'modified',
  ];
}

/** The sort and view after the user picks a view or a sort: cards cannot show the sidebar or order sorts (they
 * become "newest"), and picking one of those sorts shows the list. */
export function pickView(sort: DashSort, view: DashView): { sort: DashSort; view: DashView } {
  return { sort: view === 'cards' && (sort === 'sidebar' || sort === 'order') ? 'newest' : sort, view };
}
export function pickSort(sort: DashSort, view: DashView): { sort: DashSort; view: DashView } {
  return { sort, view: sort === 'sidebar' || sort === 'order' ? 'list' : view };
}

/** The first `limit` rows of the list's groups, a group cut short where the limit falls and the groups after it
 * left out. */
export function firstRows(groups: readonly ListGroup[], limit: number): ListGroup[] {
  const out: ListGroup[] = [];
  let left = limit;
  for (const group of groups) {
    if (left <= 0) break;
    out.push(group.rows.length <= left ? group : { label: group.label, rows: group.rows.slice(0, left) });
    left -= group.rows.length;
  }
  return out;
}
