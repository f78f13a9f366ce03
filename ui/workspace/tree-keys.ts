// The keys under which the file tree's hidden and shown entries are kept in the site's `.velk/config.json`: a
// path relative to the project root (or, outside it, to the vault), so that site files outside the content
// folder can be hidden too. Older files kept keys relative to the vault; they are read once and moved over.
import { relativeTo, slashPath } from '../lib/paths';

/** The value of `TREE_KEYS_FIELD` in files whose keys count from the project root. */
export const PROJECT_KEYS = 'project';
/** The settings-file key that says which folder the tree keys count from; older files lack it. */
export const TREE_KEYS_FIELD = 'treeKeys';

/** Where tree keys count from: the open project's root when there is one, and the vault. */
export interface KeyRoots {
  vault: string;
  projectRoot?: string | null;
}

/** A tree entry's key: its path relative to the project root (else to the vault) with "/" separators,
 * lower-cased, and a trailing "/" for a folder. */
export function treeKeyFor(path: string, isDir: boolean, roots: KeyRoots): string {
  const relative = (roots.projectRoot ? relativeTo(path, roots.projectRoot) : null) ?? relativeTo(path, roots.vault) ?? slashPath(path);
  const key = relative.toLowerCase();
  return isDir ? `${key}/` : key;
}

/** Keys written relative to the vault, moved to count from the project root: the vault's own path inside the
 * project goes in front. Unchanged when there is no project root or the vault is the project root. */
export function projectKeys(vaultKeys: readonly string[], roots: KeyRoots): string[] {
  const prefix = roots.projectRoot ? relativeTo(roots.vault, roots.projectRoot) : null;
  if (!prefix) return [...vaultKeys];
  const base = prefix.toLowerCase();
  return vaultKeys.map((key) => `${base}/${key}`);
}
