// The right-click menu of a tab.
import { workspace, closeTab, promptRenameNote, trashNote, type Tab } from '../../workspace';
import type { MenuEntry } from '../notices';
import { copyEntries, revealEntry, trashEntry } from '../sidebar/menus';

/** Closes every tab but `keep`, one by one, so each writes its unsaved text first. */
async function closeOthers(keep: Tab): Promise<void> {
  for (const tab of [...workspace.tabs.list]) {
    if (tab.path !== keep.path) await closeTab(tab.path);
  }
}

/** The menu of a tab: "Rename" for Markdown entries only, "Close others" disabled when it is the only tab, and
 * "Move to Trash" last, marked dangerous. */
export function tabMenu(tab: Tab): MenuEntry[] {
  return [
    {
      label: 'Show in file tree',
      run: () => {
        workspace.vault.revealPath = tab.path;
        workspace.vault.revealNonce++;
      },
    },
    ...(tab.kind === 'markdown' ? [{ label: 'Rename', run: () => void promptRenameNote(tab.path, tab.name) }] : []),
    ...copyEntries(tab.path),
    revealEntry(tab.path),
    'separator',
    { label: 'Close', run: () => void closeTab(tab.path) },
    { label: 'Close others', disabled: workspace.tabs.list.length < 2, run: () => void closeOthers(tab) },
    'separator',
    trashEntry(() => trashNote(tab.path)),
  ];
}
