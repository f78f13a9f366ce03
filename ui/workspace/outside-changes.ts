// Another program changed the vault: follow renames, mark vanished entries, reload clean ones, and turn edited
// ones into conflicts the user decides.
import { commands } from '../shell/commands';
import { isWithin, pathKey, samePath, slashPath } from '../shell/paths';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import type { Conflict } from './types';
import { clearRecovery } from './recovery';
import { refreshIndex, savePath } from './saving';
import { dropHistory, moveBytes, moveHistory, projectRootFor } from './tabs';

/** How long after the last event the tree and index are read again. */
export const OUTSIDE_REFRESH_MS = 300;

/** The payload of the watcher's "vault-changed" event. */
export interface VaultChange {
  renames: { from: string; to: string }[];
  changed: string[];
  removed: string[];
  bulk?: boolean;
}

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

/** Takes an outside change to one path into its tab: reload when clean, conflict when edited. */
export async function checkChangedPath(path: string): Promise<void> {
  const root = workspace.vault.contentRoot;
  const tab = workspace.tabs.list.find((t) => samePath(t.path, path) && (t.kind === 'markdown' || t.kind === 'text'));
  if (!root || !tab) return;
  let disk: string;
  try {
    disk = tab.kind === 'text'
      ? new TextDecoder().decode(await commands.readFileBytes(root, tab.path, projectRootFor(tab.path) ?? null))
      : await commands.readNote(root, tab.path);
  } catch {
    return;
  }
  tab.missing = false;
  const mine = editor.currentText(tab.path);
  if (mine === undefined || lf(mine) === lf(disk)) return;
  if (!editor.isDocumentDirty(tab.path)) {
    editor.reloadCleanDocument(tab.path, disk);
    tab.dirty = false;
    return;
  }
  if (lf(editor.savedText(tab.path) ?? '') === lf(disk)) return;
  const conflict: Conflict = { path: tab.path, name: tab.name, mine, theirs: lf(disk) };
  const others = workspace.editor.conflicts.filter((c) => !samePath(c.path, tab.path));
  const at = workspace.editor.conflicts.findIndex((c) => samePath(c.path, tab.path));
  workspace.editor.conflicts = at < 0 ? [...others, conflict] : workspace.editor.conflicts.map((c, i) => (i === at ? conflict : c));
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

function dropConflict(conflict: Conflict): void {
  workspace.editor.conflicts = workspace.editor.conflicts.filter((c) => c !== conflict);
}

/** "Use the version on disk". */
export function useTheirs(conflict: Conflict): void {
  editor.reloadCleanDocument(conflict.path, conflict.theirs);
  const tab = workspace.findTab(conflict.path);
  if (tab) tab.dirty = false;
  dropConflict(conflict);
  void clearRecovery(conflict.path);
}

/** "Keep my version": saves it over the file. */
export async function keepMine(conflict: Conflict): Promise<void> {
  const tab = workspace.findTab(conflict.path);
  if (tab) tab.dirty = true;
  dropConflict(conflict);
  await savePath(conflict.path);
}

/** The dialog's comparison of the two versions. */
export function conflictComparison(conflict: Conflict): string {
  const lines = (text: string) => text.split('\n').length;
  const diff = lines(conflict.theirs) - lines(conflict.mine);
  if (diff === 0) return 'Both versions are the same length.';
  const n = Math.abs(diff);
  return `The version on disk is ${diff > 0 ? 'longer' : 'shorter'} by ${n} ${n === 1 ? 'line' : 'lines'}.`;
}
