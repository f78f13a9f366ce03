// Notes and collections for the dashboard's tests.
import { typesFromFolders, type ContentType } from '../frontmatter/content-types';
import type { NoteMeta } from '../lib/records';

/** A note at `relPath` of the vault "/v", modified at `modifiedMs`. */
export function note(relPath: string, frontmatter: Record<string, unknown> = {}, modifiedMs = 0): NoteMeta {
  const name = relPath.split('/').pop()!;
  return { path: `/v/${relPath}`, relPath, folder: relPath.slice(0, -name.length - 1), name, modifiedMs, frontmatter };
}

/** A collection kept in `folder`, dated by "date" and ordered by "order", with changes on top. */
export function collection(folder: string, changes: Partial<ContentType> = {}): ContentType {
  return { ...typesFromFolders([folder])[0], dateField: 'date', orderField: 'order', ...changes };
}
