// What is kept of the open entries beside the tabs themselves: where an entry is read from, the bytes of binary
// tabs and the navigation history's paths.
import { commands } from '../lib/commands';
import type { EntryText } from '../lib/records';
import { isWithin, pathKey, slashPath } from '../lib/paths';
import { workspace } from './workspace.svelte';
import type { NavEntry } from './types';

const binaryCache = new Map<string, Uint8Array>();

/** For a path the app may open: null when it lies in the vault, the project root when it lies outside the
 * vault but inside the site's project (its configuration files), undefined when it lies in neither. */
export function projectRootFor(path: string): string | null | undefined {
  const root = workspace.vault.contentRoot;
  if (root && isWithin(path, root)) return null;
  const project = workspace.site.project?.root;
  return project && isWithin(path, project) ? project : undefined;
}

/** Reads a text entry as the editor holds it, with the stamp of the bytes read: a text file's bytes decoded
 * whatever they are, a note's as UTF-8 text. */
export function readEntry(root: string, path: string, kind: 'markdown' | 'text'): Promise<EntryText> {
  return kind === 'text' ? commands.readEntry(root, path, projectRootFor(path) ?? null, true) : commands.readEntry(root, path);
}

/** The bytes of an open binary tab. */
export function bytesFor(path: string): Uint8Array | undefined {
  return binaryCache.get(path) ?? binaryCache.get(workspace.findTab(path)?.path ?? '');
}

/** Keeps the bytes of an open binary tab. */
export function keepBytes(path: string, bytes: Uint8Array): void {
  binaryCache.set(path, bytes);
}

/** Forgets the bytes of a closed tab, or of every tab. */
export function dropBytes(path?: string): void {
  if (path === undefined) binaryCache.clear();
  else binaryCache.delete(path);
}

/** Moves a binary tab's bytes to its new path. */
export function moveBytes(from: string, to: string): void {
  const bytes = binaryCache.get(from);
  if (!bytes) return;
  binaryCache.delete(from);
  binaryCache.set(to, bytes);
}

/** Rewrites history entries under `from` to lie under `to`. */
export function moveHistory(from: string, to: string): void {
  const move = (list: NavEntry[]) => list.map((e) => (isWithin(e.path, from) ? { ...e, path: to + slashPath(e.path).slice(pathKey(from).length) } : e));
  workspace.tabs.navBack = move(workspace.tabs.navBack);
  workspace.tabs.navFwd = move(workspace.tabs.navFwd);
}

/** Drops history entries under a removed path. */
export function dropHistory(path: string): void {
  workspace.tabs.navBack = workspace.tabs.navBack.filter((e) => !isWithin(e.path, path));
  workspace.tabs.navFwd = workspace.tabs.navFwd.filter((e) => !isWithin(e.path, path));
}
