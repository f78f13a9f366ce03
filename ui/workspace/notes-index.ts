// Reading the notes index again, at once or shortly after the last request.
import { commands } from '../lib/commands';
import type { NoteMeta } from '../lib/records';
import { pruneCoverCache } from './cover-cache';
import { workspace } from './workspace.svelte';

/** How long after the last request the notes index is read again. */
export const INDEX_REFRESH_MS = 1500;

/** Reads the notes index again and renames the tabs after their titles. */
export async function refreshIndex(early?: Promise<NoteMeta[]>): Promise<void> {
  const root = workspace.vault.contentRoot;
  if (!root) return;
  try {
    workspace.vault.notesIndex = await (early ?? commands.scanNotes(root));
  } catch {
    workspace.vault.notesIndex = [];
  }
  pruneCoverCache(workspace.vault.notesIndex);
  for (const tab of workspace.tabs.list) {
    if (tab.kind === 'markdown') tab.name = workspace.displayTitle(tab.path);
  }
}

let indexTimer: ReturnType<typeof setTimeout> | null = null;

/** Reads the notes index again 1.5 s after the last request. */
export function scheduleIndexRefresh(): void {
  if (indexTimer !== null) clearTimeout(indexTimer);
  indexTimer = setTimeout(() => {
    indexTimer = null;
    void refreshIndex();
  }, INDEX_REFRESH_MS);
}
