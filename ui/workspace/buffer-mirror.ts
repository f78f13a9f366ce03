// Frontmatter the program writes to disk also reaches the entry's open buffer, so the next autosave keeps it
// instead of writing the old block back.
import { setNoteEntry } from '../frontmatter';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { checkChangedPath } from './outside-changes';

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
}

/** Sets one frontmatter value of `path`'s entry in the notes index, when the entry is indexed. */
export function setIndexValue(path: string, key: string, value: unknown): void {
  const meta = workspace.noteMeta(path);
  if (!meta) return;
  const frontmatter = { ...meta.frontmatter, [key]: value };
  workspace.vault.notesIndex = workspace.vault.notesIndex.map((note) => (note === meta ? { ...note, frontmatter } : note));
}
