// Opening the link picker with the editor's selected text, from the palette, its key or the context menu.
import { selectedText } from '../editor';
import { workspace } from '../workspace/workspace.svelte';

/** Opens the link picker; the selected text becomes the link's text. */
export function openLinkPicker(): void {
  workspace.editor.linkSelText = selectedText();
  workspace.panels.linkPickerOpen = true;
}
