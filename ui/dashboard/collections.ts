// The collections the dashboard's switcher offers: the content types the site shows on the dashboard, then its
// data collections, whose entries are edited with a form.
import type { ContentType } from '../frontmatter/content-types';
import type { DataLoader } from '../site/data-collections';

/** The site's choices the switcher reads, by folder or name, letter case ignored. */
export interface DashboardLists {
  shownCollections?: readonly string[];
  hiddenCollections?: readonly string[];
  flatCollections?: readonly string[];
}

const listed = (list: readonly string[] | undefined, name: string) =>
  !!list?.some((item) => item.toLowerCase() === name.toLowerCase());

/** The content types with `enabled` set as the dashboard shows them: the site's choice when it made one, else
 * whether the type is in use. */
export function dashboardTypes(types: readonly ContentType[], lists: DashboardLists): ContentType[] {
  return types.map((type) => {
    const enabled = listed(lists.shownCollections, type.folder) ? true : listed(lists.hiddenCollections, type.folder) ? false : type.enabled;
    return enabled === type.enabled ? type : { ...type, enabled };
  });
}

/** Whether a collection lists every page together rather than in sections. */
export const isFlat = (type: ContentType, lists: DashboardLists): boolean => listed(lists.flatCollections, type.folder);

/** The collection shown: the enabled type `activeTypeId` names, else the first enabled type. */
export function shownType(types: readonly ContentType[], activeTypeId: string): ContentType | null {
  const enabled = types.filter((type) => type.enabled);
  return enabled.find((type) => type.id === activeTypeId) ?? enabled[0] ?? null;
}

/** One data collection of the switcher. */
export interface DashDataCollection {
  name: string;
  label: string;
  loader: DataLoader;
}

/** A data collection's name as a label: "-" read as a space, first letter upper-cased. */
export function dataCollectionLabel(name: string): string {
  const words = name.replace(/-/g, ' ');
  return words.charAt(0).toUpperCase() + words.slice(1);
}

/** The data collections the switcher offers: those not turned off, except a file loader of a TOML file, which
 * the form cannot edit. */
export function dashboardDataCollections(
  collections: readonly { name: string; loader: DataLoader; enabled?: boolean }[],
): DashDataCollection[] {
  return collections
    .filter((c) => c.enabled !== false && !(c.loader.kind === 'file' && /\.toml$/i.test(c.loader.path)))
    .map((c) => ({ name: c.name, label: dataCollectionLabel(c.name), loader: c.loader }));
}
