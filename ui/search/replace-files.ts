// Reading every note for site-wide replace, and writing one side of the planned changes back: the new texts
// when replacing, the old ones when undoing. A file is written only when the disk still holds the side the
// preview was made from.
import { commands } from '../lib/commands';
import { byteRequest } from '../lib/byte-route';
import { workspace } from '../workspace/workspace.svelte';
import { refreshIndex, saveAllDirty } from '../workspace/saving';
import { checkChangedPath } from '../workspace/outside-changes';
import { samePath } from '../lib/paths';
import { frontmatterParses } from './replace';
import { SiteMatcher } from './site-matcher';
import type { PlannedChange } from './replace-plan';

export type { PlannedChange };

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

let kept: { root: string; matcher: SiteMatcher } | null = null;

/** The matcher that keeps the texts of the content folder `root` between openings of the replace dialog;
 * another folder's is let go. */
export function siteMatcher(root: string): SiteMatcher {
  if (kept?.root !== root) {
    kept?.matcher.dispose();
    kept = {
      root,
      matcher: new SiteMatcher({
        read: (since) => commands.readNoteTexts(root, since),
        request: typeof location !== 'undefined' && location.protocol === 'velk:'
          ? (since) => byteRequest('read_note_texts', { vault: root, since })
          : null,
      }),
    };
  }
  return kept.matcher;
}

/** Lets go of the texts kept for any content folder but `root` (null: for all). */
export function keepSiteTextsOf(root: string | null): void {
  if (kept && kept.root !== root) {
    kept.matcher.dispose();
    kept = null;
  }
}

/** Saves every unsaved entry, then brings the kept texts of every note of the content folder up to date,
 * reading only the notes that changed since the last opening. Answers the matcher, or null without a
 * content folder. */
export async function loadReplaceFiles(): Promise<SiteMatcher | null> {
  const root = workspace.vault.contentRoot;
  if (!root) return null;
  const matcher = siteMatcher(root);
  matcher.warm();
  await saveAllDirty();
  await matcher.load();
  return matcher;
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
