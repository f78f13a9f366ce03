// The sort and view kept per collection on this computer, under `velk.dashPrefs.<content root>.<id>`.
import { pathKey } from '../lib/paths';
import { DASH_SORTS, type DashSort, type DashView } from './listing';

export interface DashPrefs {
  sort: DashSort;
  view: DashView;
}

/** The storage key of a collection's preferences. The content root is taken by its path key: lower-cased
 * only where the file system folds case, so two folders that differ in case keep their own choices. */
export function dashPrefsKey(contentRoot: string, typeId: string): string {
  return `velk.dashPrefs.${pathKey(contentRoot)}.${typeId}`;
}

/** The defaults: the sidebar as a list for sidebar docs, else the newest first as cards. */
export function defaultDashPrefs(sidebarDocs: boolean): DashPrefs {
  return sidebarDocs ? { sort: 'sidebar', view: 'list' } : { sort: 'newest', view: 'cards' };
}

/** The stored text read as preferences: a known sort, a known view (else "list" for the sidebar sort or
 * sidebar docs, else "cards"); "sidebar" off sidebar docs and "sidebar" or "order" as cards become "newest".
 * No text or unreadable JSON gives the defaults. */
export function readDashPrefs(text: string | null, sidebarDocs: boolean): DashPrefs {
  const defaults = defaultDashPrefs(sidebarDocs);
  if (text === null) return defaults;
  let stored: unknown;
  try {
    stored = JSON.parse(text);
  } catch {
    return defaults;
  }
  const record = typeof stored === 'object' && stored !== null ? (stored as Record<string, unknown>) : {};
  let sort = DASH_SORTS.includes(record.sort as DashSort) ? (record.sort as DashSort) : defaults.sort;
  const view: DashView = record.view === 'list' || record.view === 'cards' ? record.view
    : sort === 'sidebar' || sidebarDocs ? 'list' : 'cards';
  if (sort === 'sidebar' && !sidebarDocs) sort = 'newest';
  if ((sort === 'sidebar' || sort === 'order') && view === 'cards') sort = 'newest';
  return { sort, view };
}

/** Loads a collection's preferences; a storage that throws gives the defaults. */
export function loadDashPrefs(storage: Storage | null, key: string, sidebarDocs: boolean): DashPrefs {
  let text: string | null = null;
  try {
    text = storage?.getItem(key) ?? null;
  } catch {
    text = null;
  }
  return readDashPrefs(text, sidebarDocs);
}

/** Stores a collection's preferences; a failure is ignored. */
export function storeDashPrefs(storage: Storage | null, key: string, prefs: DashPrefs): void {
  try {
    storage?.setItem(key, JSON.stringify({ sort: prefs.sort, view: prefs.view }));
  } catch {
    // The choice holds for this dashboard; the next change tries again.
  }
}
