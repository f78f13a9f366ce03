// Opening entries in tabs, moving between them, the navigation history and reloading from disk.
import { commands } from '../lib/commands';
import type { EntryText } from '../lib/records';
import { samePath, slashPath } from '../lib/paths';
import { confirm } from '../shell/notices';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { isBinaryKind, NAV_LIMIT, type NavEntry, type TabKind } from './types';
import { clearRecovery } from './recovery';
import { savePath } from './saving';
import { keepBytes, projectRootFor, readEntry } from './tab-entries';
import { openingDone } from './opening';

export { bytesFor, dropBytes, dropHistory, moveBytes, moveHistory, projectRootFor, readEntry } from './tab-entries';

const stripVerbatim = (path: string) => (path.startsWith('\\\\?\\') ? path.slice(4) : path);

function pushHistory(list: NavEntry[], entry: NavEntry | null): NavEntry[] {
  if (!entry || entry.path === '' || list.at(-1)?.path === entry.path) return list;
  return [...list, entry].slice(-NAV_LIMIT);
}

function currentEntry(): NavEntry | null {
  const active = workspace.tabs.active;
  if (!active) return null;
  return { path: active, kind: workspace.findTab(active)?.kind ?? 'markdown' };
}

/** Records the current entry before a navigation that is not itself a history move. */
function recordHistory(): void {
  const before = workspace.tabs.navBack;
  const after = pushHistory(before, currentEntry());
  if (after === before) return;
  workspace.tabs.navBack = after;
  workspace.tabs.navFwd = [];
}

function show(path: string, kind: TabKind, focus = true): void {
  if (isBinaryKind(kind)) editor.parkActiveDocument();
  else editor.showDocument(path, { focus });
}

/** Whether the focus went elsewhere since `before` (the palette, a dialog, a field took it while a file was read):
 * the file that opens then leaves it there, so the keys typed into it meanwhile stay where they were typed. */
function focusMovedOn(before: Element | null): boolean {
  const now = document.activeElement;
  return !!now && now !== before && now !== document.body && !editor.editorView()?.dom.contains(now);
}

/** Opens `path` in a tab (or shows its tab) and makes it the active entry. Answers whether it is active. */
export async function openFile(
  path: string, name?: string, kind: TabKind = 'markdown', options: { history?: boolean } = {},
): Promise<boolean> {
  const root = workspace.vault.contentRoot;
  if (!root || workspace.vault.vaultLoading) return false;
  const focusBefore = document.activeElement;
  // Asked for while the vault's index and site model are read (a click on its tree at start): opened once in.
  if (workspace.vault.indexLoading) {
    await openingDone();
    if (workspace.vault.contentRoot !== root) return false;
  }
  path = stripVerbatim(path);
  const outside = projectRootFor(path);
  if (outside === undefined) {
    workspace.setStatus('That file is not in the current vault', 4000);
    return false;
  }
  workspace.panels.paletteOpen = false;
  const active = workspace.tabs.active;
  if (active && samePath(active, path)) {
    workspace.panels.view = 'editor';
    if (!isBinaryKind(kind) && !focusMovedOn(focusBefore)) editor.focusEditor();
    return true;
  }
  const existing = workspace.findTab(path);
  let focus = !focusMovedOn(focusBefore);
  if (existing) {
    show(existing.path, existing.kind, focus);
    path = existing.path;
    kind = existing.kind;
  } else {
    const tabName = kind === 'markdown' ? workspace.displayTitle(path, name) : name || slashPath(path).split('/').pop() || path;
    try {
      if (isBinaryKind(kind)) {
        keepBytes(path, await commands.readFileBytes(root, path, outside));
        editor.parkActiveDocument();
      } else {
        const entry = await readEntry(root, path, kind);
        focus = !focusMovedOn(focusBefore);
        editor.openDocument(path, entry.text, kind, entry.stamp, { focus });
      }
    } catch (error) {
      workspace.setStatus(`Cannot open file: ${String(error)}`, 5000);
      return false;
    }
    // The vault may have changed while the file was read.
    if (workspace.vault.contentRoot !== root) return false;
    workspace.tabs.list.push({ path, name: tabName, dirty: false, kind });
  }
  if (options.history !== false) recordHistory();
  workspace.tabs.active = path;
  workspace.panels.view = 'editor';
  if (focus && !isBinaryKind(kind)) editor.focusEditor();
  return true;
}

/** Shows an open tab. */
export function activateTab(path: string): void {
  workspace.panels.view = 'editor';
  const tab = workspace.findTab(path);
  if (!tab || workspace.tabs.active === tab.path) return;
  recordHistory();
  show(tab.path, tab.kind);
  workspace.tabs.active = tab.path;
  if (!isBinaryKind(tab.kind)) editor.focusEditor();
}

/** Activates the tab `step` places from the active one, wrapping around. */
export function cycleTab(step: number): void {
  const tabs = workspace.tabs.list;
  if (tabs.length === 0) return;
  const at = tabs.findIndex((t) => t.path === workspace.tabs.active);
  if (at < 0) return activateTab(tabs[step > 0 ? 0 : tabs.length - 1].path);
  if (tabs.length < 2) return;
  const next = (((at + step) % tabs.length) + tabs.length) % tabs.length;
  activateTab(tabs[next].path);
}

/** Activates the n-th tab counting from 1; 9 or more, or past the end, is the last tab. */
export function activateTabByIndex(n: number): void {
  const tabs = workspace.tabs.list;
  if (tabs.length === 0) return;
  const index = n >= 9 || n > tabs.length ? tabs.length - 1 : Math.max(0, n - 1);
  activateTab(tabs[index].path);
}

async function travel(from: 'navBack' | 'navFwd', to: 'navBack' | 'navFwd'): Promise<void> {
  while (workspace.tabs[from].length > 0) {
    const entry = workspace.tabs[from].at(-1)!;
    workspace.tabs[from] = workspace.tabs[from].slice(0, -1);
    workspace.tabs[to] = pushHistory(workspace.tabs[to], currentEntry());
    const opened = await openFile(entry.path, undefined, entry.kind, { history: false });
    if (opened && workspace.tabs.active && samePath(workspace.tabs.active, entry.path)) return;
  }
}

export const navigateBack = () => travel('navBack', 'navFwd');
export const navigateForward = () => travel('navFwd', 'navBack');

/** Reads the active text entry again from disk, asking first when unsaved edits would be lost. */
export async function reloadActive(): Promise<void> {
  const root = workspace.vault.contentRoot;
  const path = workspace.tabs.active;
  const tab = path ? workspace.findTab(path) : undefined;
  if (!root || !path || !tab || isBinaryKind(tab.kind)) return;
  editor.cancelAutosave(path);
  if (editor.isDocumentDirty(path)) await savePath(path, true);
  if (editor.isDocumentDirty(path)) {
    const sure = await confirm('Reload from disk? Unsaved changes in this entry will be lost.', {
      title: 'Reload entry', okLabel: 'Reload', danger: true,
    });
    if (!sure) return;
  }
  let entry: EntryText;
  try {
    entry = await readEntry(root, path, tab.kind);
  } catch (error) {
    workspace.setStatus(`Could not read ${path}: ${String(error)}`, 8000);
    return;
  }
  if (workspace.tabs.active === path) {
    editor.reloadActiveDocument(path, entry.text);
    editor.setDiskStamp(path, entry.stamp);
  }
  tab.dirty = false;
  tab.missing = false;
  void clearRecovery(path);
  workspace.setStatus('Reloaded from disk', 3000);
}
