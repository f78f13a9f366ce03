// Reading every note for site-wide replace, and writing one side of the planned changes back: the new texts
// when replacing, the old ones when undoing. A file is written only when the disk still holds the side the
// preview was made from.
import { commands } from '../shell/commands';
import type { NoteText } from '../shell/records';
import { workspace } from '../workspace/workspace.svelte';
import { refreshIndex, saveAllDirty } from '../workspace/saving';
import { checkChangedPath } from '../workspace/outside-changes';
import { samePath } from '../shell/paths';
import { frontmatterParses } from './replace';

export interface PlannedChange {
  path: string;
  relPath: string;
  before: string;
  after: string;
}

export interface SkippedFile {
  relPath: string;
  reason: string;
}

export interface WriteResult {
  written: PlannedChange[];
  skipped: SkippedFile[];
}

export const CHANGED_AFTER_PREVIEW = 'it changed after the preview';
export const BREAKS_FRONTMATTER = 'the change would break its frontmatter';

/** Saves every unsaved entry, then reads every note of the content folder. */
export async function loadReplaceFiles(): Promise<NoteText[]> {
  const root = workspace.vault.contentRoot;
  if (!root) return [];
  await saveAllDirty();
  return commands.readNotes(root);
}

const utf8 = new TextDecoder('utf-8', { ignoreBOM: true });

async function diskText(root: string, path: string): Promise<string | null> {
  try {
    return utf8.decode(await commands.readFileBytes(root, path));
  } catch {
    return null;
  }
}

async function writeSide(changes: PlannedChange[], undo: boolean): Promise<WriteResult> {
  const result: WriteResult = { written: [], skipped: [] };
  const root = workspace.vault.contentRoot;
  if (!root) return result;
  await saveAllDirty();
  for (const change of changes) {
    const expected = undo ? change.after : change.before;
    const wanted = undo ? change.before : change.after;
    if ((await diskText(root, change.path)) !== expected) {
      result.skipped.push({ relPath: change.relPath, reason: CHANGED_AFTER_PREVIEW });
      continue;
    }
    if (!undo && frontmatterParses(change.before) && !frontmatterParses(change.after)) {
      result.skipped.push({ relPath: change.relPath, reason: BREAKS_FRONTMATTER });
      continue;
    }
    try {
      await commands.writeNote(root, change.path, wanted);
      result.written.push(change);
    } catch (error) {
      result.skipped.push({ relPath: change.relPath, reason: String(error) });
    }
  }
  if (result.written.length > 0) {
    const tabs = workspace.tabs.list.filter((tab) => result.written.some((c) => samePath(c.path, tab.path)));
    await Promise.all(tabs.map((tab) => checkChangedPath(tab.path)));
    await refreshIndex();
  }
  return result;
}

/** Writes the new text of each change whose file still holds the old one. */
export const writeReplacements = (changes: PlannedChange[]) => writeSide(changes, false);

/** Puts back the old text of each written change whose file still holds the new one. */
export const undoReplacements = (written: PlannedChange[]) => writeSide(written, true);
