// The two ways out of a conflict between the editor's version of an entry and the one on disk.
import { samePath } from '../lib/paths';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import type { Conflict } from './types';
import { recoveryChanges, sendRecovery } from './recovery';
import { savePath } from './saving';

function dropConflict(conflict: Conflict): void {
  workspace.editor.conflicts = workspace.editor.conflicts.filter((c) => c !== conflict);
}

/** "Use the version on disk". The text it drops is kept as a recovery copy first (offered at the next opening
 * until the entry is saved again), and in view the change is one undo away; when no copy could be kept the
 * entry stays as it is. */
export async function useTheirs(conflict: Conflict): Promise<void> {
  const tab = workspace.findTab(conflict.path);
  const path = tab?.path ?? conflict.path;
  if (editor.isDocumentDirty(path) && !(await sendRecovery('save-failed', path))) {
    workspace.setStatus(`Velk could not keep a copy of your version of ${conflict.name}, so it is still in the editor.`, 8000);
    return;
  }
  // In view, as an edit that Undo takes back; otherwise outside the undo history.
  if (editor.activePath() !== null && samePath(editor.activePath()!, path)) editor.reloadActiveDocument(path, conflict.theirs);
  else editor.reloadCleanDocument(path, conflict.theirs);
  if (conflict.stamp) editor.setDiskStamp(path, conflict.stamp);
  if (tab) tab.dirty = editor.isDocumentDirty(path);
  dropConflict(conflict);
  workspace.setStatus(`Took the version on disk of ${conflict.name}. Undo brings yours back, and a recovery copy of it is kept.`, 6000);
}

/** "Keep my version": saves it over the file, the version on disk the dialog showed and no other. */
export async function keepMine(conflict: Conflict): Promise<void> {
  const tab = workspace.findTab(conflict.path);
  if (tab) tab.dirty = true;
  if (conflict.stamp) editor.setDiskStamp(tab?.path ?? conflict.path, conflict.stamp);
  dropConflict(conflict);
  await savePath(conflict.path);
}

/** The dialog's comparison of the two versions: the lines keeping mine would add to and remove from the file on
 * disk, or that the two differ only in line ends or spaces. */
export function conflictChanges(conflict: Conflict): ReturnType<typeof recoveryChanges> {
  return recoveryChanges(conflict.theirs, conflict.mine);
}
