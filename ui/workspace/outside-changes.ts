// Another program changed the vault: follow renames, mark vanished entries, reload clean ones, and turn edited
// ones into conflicts the user decides.
import { isWithin, pathKey, samePath, slashPath } from '../lib/paths';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import type { VaultChange } from '../lib/records';
import type { Conflict } from './types';
import { refreshIndex } from './notes-index';
import { dropHistory, moveBytes, moveHistory, readEntry } from './tab-entries';

/** How long after the last event the tree and index are read again. */
export const OUTSIDE_REFRESH_MS = 300;

const lf = (text: string) => text.replace(/\r\n?/g, '\n');
const CONFIG_FILE = /(^|\/)content\.config\.(js|mjs|ts|mts)$|\/content\/config\.(js|mjs|ts|mts)$/;

/** Whether a changed path is site configuration (the content model must be read again). */
export function isConfigPath(path: string): boolean {
  const key = slashPath(path).replace(/\/+$/, '').toLowerCase();
  return key.includes('/.velk/') || CONFIG_FILE.test(key);
}

/** `path` moved from under `from` to under `to`. */
function moved(path: string, from: string, to: string): string {
  return to + slashPath(path).slice(pathKey(from).length);
}

/** Moves the tabs, buffers, history, reveal and focus paths and index entries under `from` to `to`. */
export function followRename(from: string, to: string): void {
  const tabs = workspace.tabs.list;
  const touches = tabs.some((t) => isWithin(t.path, from))
    || workspace.vault.notesIndex.some((n) => isWithin(n.path, from))
    || (workspace.tabs.active !== null && isWithin(workspace.tabs.active, from));
  if (touches) {
    for (const tab of tabs) {
      if (!isWithin(tab.path, from)) continue;
      const next = moved(tab.path, from, to);
      editor.renameDocument(tab.path, next);
      moveBytes(tab.path, next);
      tab.path = next;
      tab.missing = false;
      tab.displaced = undefined;
    }
    const active = workspace.tabs.active;
    if (active && isWithin(active, from)) workspace.tabs.active = moved(active, from, to);
    const reveal = workspace.vault.revealPath;
    if (reveal && isWithin(reveal, from)) workspace.vault.revealPath = moved(reveal, from, to);
    const focus = workspace.vault.focusFolder;
    if (focus && isWithin(focus, from)) workspace.vault.focusFolder = moved(focus, from, to);
    moveHistory(from, to);
    workspace.vault.notesIndex = workspace.vault.notesIndex.map((n) =>
      isWithin(n.path, from) ? { ...n, path: moved(n.path, from, to) } : n);
  }
  for (const tab of tabs) if (isWithin(tab.path, to)) void checkChangedPath(tab.path);
}

/** What checking a path found: nothing to check or read, the buffer already holding the disk text, a clean
 * entry reloaded, a dirty entry whose saved copy is what the disk holds (`known`), or a conflict. */
export type CheckResult = 'skipped' | 'same' | 'reloaded' | 'known' | 'conflict';

/** Takes an outside change to one path into its tab: reload when clean, conflict when edited. The stamp of the
 * bytes read becomes the entry's expectation whenever the entry holds or knows that text. */
export async function checkChangedPath(path: string): Promise<CheckResult> {
  const root = workspace.vault.contentRoot;
  const tab = workspace.tabs.list.find((t) => samePath(t.path, path) && (t.kind === 'markdown' || t.kind === 'text'));
  if (!root || !tab) return 'skipped';
  let disk: string;
  let stamp: string;
  try {
    ({ text: disk, stamp } = await readEntry(root, tab.path, tab.kind as 'markdown' | 'text'));
  } catch {
    return 'skipped';
  }
  tab.missing = false;
  const mine = editor.currentText(tab.path);
  if (mine === undefined) return 'skipped';
  if (lf(mine) === lf(disk)) {
    editor.setDiskStamp(tab.path, stamp);
    return 'same';
  }
  if (!editor.isDocumentDirty(tab.path)) {
    editor.reloadCleanDocument(tab.path, disk);
    editor.setDiskStamp(tab.path, stamp);
    tab.dirty = false;
    return 'reloaded';
  }
  if (lf(editor.savedText(tab.path) ?? '') === lf(disk)) {
    editor.setDiskStamp(tab.path, stamp);
    return 'known';
  }
  const conflict: Conflict = { path: tab.path, name: tab.name, mine, theirs: lf(disk), stamp };
  const others = workspace.editor.conflicts.filter((c) => !samePath(c.path, tab.path));
  const at = workspace.editor.conflicts.findIndex((c) => samePath(c.path, tab.path));
  workspace.editor.conflicts = at < 0 ? [...others, conflict] : workspace.editor.conflicts.map((c, i) => (i === at ? conflict : c));
  return 'conflict';
}

let refreshTimer: ReturnType<typeof setTimeout> | null = null;
let configChanged = false;

/** Handles one "vault-changed" event. `refreshTree` reads the tree again. */
export function handleVaultChange(change: VaultChange, refreshTree: () => Promise<void>): void {
  if (!workspace.vault.contentRoot) return;
  const all = [...change.renames.flatMap((r) => [r.from, r.to]), ...change.changed, ...change.removed];
  if (all.some(isConfigPath)) configChanged = true;
  for (const { from, to } of change.renames) followRename(from, to);
  for (const removed of change.removed) {
    const within = workspace.tabs.list.filter((t) => isWithin(t.path, removed));
    for (const tab of within) tab.missing = true;
    if (within.length === 0) dropHistory(removed);
  }
  for (const path of change.changed) void checkChangedPath(path);
  if (refreshTimer !== null) clearTimeout(refreshTimer);
  refreshTimer = setTimeout(() => {
    refreshTimer = null;
    // The content model is read again here once the site project is learned.
    configChanged = false;
    void refreshTree().catch(() => {}).then(() => refreshIndex()).catch(() => {});
  }, OUTSIDE_REFRESH_MS);
}

/** Reloads the tabs of files the program itself rewrote in bulk (links, tags, dates, theme updates). */
export function reloadRewritten(paths: string[]): void {
  for (const tab of workspace.tabs.list) {
    const key = pathKey(tab.path);
    if (paths.some((p) => key === pathKey(p) || key.endsWith(`/${pathKey(p)}`))) void checkChangedPath(tab.path);
  }
}
