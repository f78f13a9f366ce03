// The entry ids of the site's data collections (authors, team members and the like), so a reference field can
// suggest them and mark ids that point nowhere. One index serves every reader: the data collections' own.
import { makesOwnIds, referenceIds } from '../../site/data-site.svelte';

/** The entry ids of a data collection (empty when it is not one). */
export function dataCollectionIds(name: string): string[] {
  return referenceIds(name) ?? [];
}

/** Whether the collection names its entries itself (`generateId`), so ids cannot be checked. */
export function hasCustomIds(name: string): boolean {
  return makesOwnIds(name);
}
