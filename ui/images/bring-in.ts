// Bringing pasted and dropped images into the active entry: alt text asked for, saved where the entry's
// images go, and linked at the cursor or the drop point.
import type { EditorView } from '@codemirror/view';
import { prompt } from '../shell/notices';
import { clipboardImage } from '../lib/dialogs';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { frontmatterRange } from '../frontmatter/block';
import { guessAltText, escapeAltText, promptAltText, altTextToName } from '../frontmatter/alt-text';
import { imageSaveTarget } from './save-target';
import { pastedImageName, saveImageToVault } from './save';

const errorText = (error: unknown) => (error instanceof Error ? error.message : String(error));

/** Inserts `text` at `at` (or the selection), after the frontmatter when `at` falls inside it. */
function insertAt(view: EditorView, text: string, at: number | null): void {
  const doc = view.state.doc.toString();
  const range = frontmatterRange(doc);
  let from = at ?? view.state.selection.main.from;
  let to = at ?? view.state.selection.main.to;
  if (range && from <= range.to) {
    from = to = range.to;
    text = `\n\n${text}`;
  }
  view.dispatch({ changes: { from, to, insert: text }, selection: { anchor: from + text.length }, userEvent: 'input', scrollIntoView: true });
  view.focus();
}

/** Saves a pasted image (or the clipboard's, when the paste carried none) and links it at the selection. */
export async function pasteImage(view: EditorView, pasted?: File): Promise<void> {
  if (!workspace.tabs.active || !workspace.vault.contentRoot) return;
  const file = pasted ?? (await clipboardImage());
  if (!file) return;
  const name = file instanceof File && file.name && !/^image\.[a-z0-9]+$/i.test(file.name) ? file.name : '';
  const alt = await promptAltText(name, settingsStore.values.askAltText, prompt);
  if (alt === null) return;
  try {
    const target = await imageSaveTarget();
    if (!target) return;
    const saved = await saveImageToVault(file, { root: target.saveRoot, relDir: target.relDir }, pastedImageName(), altTextToName(alt));
    const link = `![${alt}](${target.linkFor(saved.path)})`;
    view.dispatch(view.state.replaceSelection(link), { userEvent: 'input.paste', scrollIntoView: true });
    view.focus();
    const shrunk = saved.shrunk;
    workspace.setStatus(shrunk ? `Image saved at ${shrunk.width} pixels wide, down from ${shrunk.originalWidth}` : 'Image saved', 4000);
  } catch (error) {
    workspace.setStatus(`Image paste failed: ${errorText(error)}`, 6000);
  }
}

/** The report after images were dropped. */
export function dropReport(added: number, shrunk: number, maxWidth: number): string {
  let text = added === 1 ? 'Image added' : `${added} images added`;
  if (shrunk > 0) {
    if (added === 1) text += `, shrunk to ${maxWidth} pixels wide`;
    else if (shrunk === added) text += `, all shrunk to ${maxWidth} pixels wide`;
    else text += `, ${shrunk} shrunk to ${maxWidth} pixels wide`;
  }
  return text;
}

/** Brings the dropped image files into the active entry, linked at the drop point (or the cursor). */
export async function dropImages(view: EditorView, paths: string[], at: number | null): Promise<void> {
  const links: string[] = [];
  let shrunk = 0;
  let failure = '';
  const target = await imageSaveTarget();
  if (!target) return;
  for (const path of paths) {
    const fileName = path.split('/').pop() ?? path;
    const alt = paths.length === 1 ? await promptAltText(fileName, settingsStore.values.askAltText, prompt) : escapeAltText(guessAltText(fileName));
    if (alt === null) continue;
    try {
      const saved = await saveImageToVault(path, { root: target.saveRoot, relDir: target.relDir }, '', altTextToName(alt));
      if (saved.shrunk) shrunk++;
      links.push(`![${alt}](${target.linkFor(saved.path)})`);
    } catch (error) {
      failure ||= `Image drop failed. ${fileName}: ${errorText(error)}`;
    }
  }
  if (links.length > 0) insertAt(view, links.join('\n\n'), at);
  if (failure) workspace.setStatus(failure, 6000);
  else if (links.length > 0) workspace.setStatus(dropReport(links.length, shrunk, settingsStore.values.imageMaxWidth), 4000);
}
