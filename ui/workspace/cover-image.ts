// Setting the active entry's cover image (and its alt text) from the image tools: written into the open
// buffer, which the autosave then keeps, and into the notes index at once.
import { setNoteEntry } from '../frontmatter';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { entryTypeOf } from '../frontmatter/entry-types';

/** The active entry's image field, or "" when its type has none. */
export function activeImageField(): string {
  const path = workspace.tabs.active;
  return (path && entryTypeOf(path)?.imageField) || '';
}

/** The active entry's alt-text field, or "". */
export function activeAltField(): string {
  const path = workspace.tabs.active;
  return (path && entryTypeOf(path)?.altField) || '';
}

/** Puts `value` in the active entry's image field, and `alt` in its alt field when both are given. */
export function setCoverImage(value: string, alt?: string): void {
  const path = workspace.tabs.active;
  if (!path) return;
  const field = activeImageField();
  if (!field) {
    workspace.setStatus('This collection has no image field.', 5000);
    return;
  }
  const text = editor.currentText(path);
  if (text === undefined) return;
  const changes: [string, string][] = [[field, value]];
  const altField = activeAltField();
  if (alt !== undefined && alt !== '' && altField) changes.push([altField, alt]);
  let next = text;
  for (const [key, v] of changes) {
    const written = setNoteEntry(next, key, v);
    if (!written) {
      workspace.setStatus('Add a frontmatter block to this entry first.', 6000);
      return;
    }
    if (!written.ok) {
      workspace.setStatus(`Could not set ${key}: ${written.error}`, 6000);
      return;
    }
    next = written.text;
  }
  if (next !== text) editor.replaceActiveText(path, next);
  const meta = workspace.noteMeta(path);
  if (meta) {
    const frontmatter = { ...meta.frontmatter, ...Object.fromEntries(changes) };
    workspace.vault.notesIndex = workspace.vault.notesIndex.map((note) => (note === meta ? { ...note, frontmatter } : note));
  }
  workspace.setStatus(`Set ${field}`, 4000);
}
