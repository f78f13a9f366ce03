// Opening and closing the insert-image dialog through the workspace store.
import { workspace } from '../workspace/workspace.svelte';

/** Opens the insert-image dialog for the body or the entry's image field. */
export function openInsertImage(dest: 'body' | 'field'): void {
  workspace.panels.insertImageDest = dest;
  workspace.panels.insertImageOpen = true;
}

/** Closes it; the next opening starts at the body again. */
export function closeInsertImage(): void {
  workspace.panels.insertImageOpen = false;
  workspace.panels.insertImageDest = 'body';
}
