// The context menus of the file tree's rows.
import {
  workspace, openFile, setPathHidden, isNodeShown, promptRenameNote, renameFolder, trashNote, trashFolder, newFolderIn,
  newNoteIn, TRASH_NAME,
} from '../../workspace';
import { settingsStore } from '../../settings/settings.svelte';
import { commands } from '../../lib/commands';
import { slashPath } from '../../lib/paths';
import type { MenuEntry } from '../notices';
import type { Node } from '../../lib/records';
import { ALWAYS_HIDDEN, type TreeItem } from './tree';

/** The file manager's name on this system. */
export const FILE_MANAGER = 'file manager';

/** Copies text, ignoring a clipboard that refuses. */
export function copyText(text: string): void {
  navigator.clipboard?.writeText(text).catch(() => {});
}

/** "Copy relative path" and "Copy absolute path" for an entry. */
export function copyEntries(path: string): MenuEntry[] {
  return [
    { label: 'Copy relative path', run: () => copyText(workspace.vaultRelative(path)) },
    { label: 'Copy absolute path', run: () => copyText(slashPath(path)) },
  ];
}

/** "Reveal in file manager": shows the entry in the desktop's file manager, ignoring failures. */
export function revealEntry(path: string): MenuEntry {
  return { label: `Reveal in ${FILE_MANAGER}`, run: () => void commands.revealInExplorer(path).catch(() => {}) };
}

/** Hide or Unhide, or nothing: always-hidden names cannot change, and a hidden entry that is not being shown has
 * no row to ask from. */
function hideEntry(node: Node): MenuEntry[] {
  if (ALWAYS_HIDDEN.has(node.name.toLowerCase())) return [];
  const hidden = !isNodeShown(node, false);
  if (hidden && !settingsStore.values.showHiddenFolders) return [];
  return [{
    label: hidden ? 'Unhide' : 'Hide',
    run: () => void setPathHidden(node.path, node.name, node.isDir, !hidden),
  }];
}

function focusEntry(node: Node): MenuEntry {
  const focused = workspace.vault.focusFolder !== null && slashPath(workspace.vault.focusFolder) === slashPath(node.path);
  return focused
    ? { label: 'Unfocus', run: () => (workspace.vault.focusFolder = null) }
    : { label: 'Focus on this folder', run: () => (workspace.vault.focusFolder = node.path) };
}

/** "Move to Trash", shown as dangerous. */
export const trashEntry = (run: () => unknown): MenuEntry => ({ label: `Move to ${TRASH_NAME}`, danger: true, run: () => void run() });

/** The menu of a tree row. */
export function rowMenu(item: TreeItem): MenuEntry[] {
  const { node, index } = item;
  if (index) {
    return [
      { label: 'Open', run: () => void openFile(index.path, undefined, 'markdown') },
      { label: 'New entry here', run: () => void newNoteIn(node.path) },
      { label: 'Rename', run: () => void promptRenameNote(index.path, index.name) },
      { label: 'Rename folder', run: () => void renameFolder(node.path, node.name) },
      focusEntry(node),
      ...hideEntry(node),
      'separator',
      ...copyEntries(index.path),
      revealEntry(index.path),
      'separator',
      trashEntry(() => trashNote(index.path)),
    ];
  }
  if (node.isDir) {
    return [
      { label: 'New folder here', run: () => void newFolderIn(node.path) },
      { label: 'New entry here', run: () => void newNoteIn(node.path) },
      focusEntry(node),
      ...hideEntry(node),
      { label: 'Rename folder', run: () => void renameFolder(node.path, node.name) },
      'separator',
      ...copyEntries(node.path),
      revealEntry(node.path),
      'separator',
      trashEntry(() => trashFolder(node.path, node.name)),
    ];
  }
  return [
    { label: 'Open', run: () => void openFile(node.path, node.name, node.kind ?? 'other') },
    ...(node.kind === 'markdown' ? [{ label: 'Rename', run: () => void promptRenameNote(node.path, node.name) }] : []),
    ...hideEntry(node),
    'separator',
    ...copyEntries(node.path),
    revealEntry(node.path),
    'separator',
    trashEntry(() => trashNote(node.path)),
  ];
}
