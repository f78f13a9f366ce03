// Frontmatter the program writes to disk also reaches the entry's open buffer, so the next autosave keeps it
// instead of writing the old block back.
import { setNoteEntry } from '../frontmatter';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { checkChangedPath } from './outside-changes';
import { readEntry } from './tab-entries';
import type { EntryText } from '../lib/records';

const lf = (text: string) => text.replace(/\r\n?/g, '\n');

/** Takes a frontmatter value the core just wrote into the index entry and the open tab of `path`. A clean tab
 * reads the file again; an edited one gets the value set in its own text. */
export async function mirrorFrontmatter(path: string, key: string, value: unknown): Promise<void> {
  setIndexValue(path, key, value);
  const tab = workspace.findTab(path);
  if (!tab || tab.kind !== 'markdown') return;
  if (!editor.isDocumentDirty(tab.path)) {
    await checkChangedPath(tab.path);
    return;
  }
  const text = editor.currentText(tab.path);
  if (text === undefined) return;
  const written = setNoteEntry(text, key, value);
  if (written?.ok && written.text !== text) editor.replaceActiveText(tab.path, written.text);
  await knowWrittenValue(tab.path, key, value);
}

/** The file now is the saved copy with the value the core set: that becomes the saved copy and what the next
 * save expects on disk. Anything else on disk is left for the next save to find as a change. */
async function knowWrittenValue(path: string, key: string, value: unknown): Promise<void> {
  const root = workspace.vault.contentRoot;
  const saved = editor.savedText(path);
  const expected = saved === undefined ? null : setNoteEntry(saved, key, value);
  if (!root || !expected?.ok) return;
  let entry: EntryText;
  try {
    entry = await readEntry(root, path, 'markdown');
  } catch {
    return;
  }
  if (lf(entry.text) !== lf(expected.text)) return;
  editor.markSaved(path, entry.text);
  editor.setDiskStamp(path, entry.stamp);
}

/** Sets one frontmatter value of `path`'s entry in the notes index, when the entry is indexed. */
export function setIndexValue(path: string, key: string, value: unknown): void {
  const meta = workspace.noteMeta(path);
  if (!meta) return;
  const frontmatter = { ...meta.frontmatter, [key]: value };
  workspace.vault.notesIndex = workspace.vault.notesIndex.map((note) => (note === meta ? { ...note, frontmatter } : note));
}
