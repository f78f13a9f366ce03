// Copying a link to the heading the cursor is under: the entry's site address and the heading's anchor.
import { headingOutline } from '../markdown/outline';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { siteRoute } from './project-actions';

/** The link to the last heading at or above `offset` of `text`, or null when there is none. */
export function headingLinkAt(route: string, text: string, offset: number): string | null {
  const heading = headingOutline(text).filter((h) => h.from <= offset).at(-1);
  return heading ? `${route}#${heading.anchor}` : null;
}

/** Copies the link to the heading above the cursor and says so. */
export async function copyHeadingLink(): Promise<void> {
  const view = editor.editorView();
  const path = editor.activePath();
  if (!view || !path) return;
  const line = view.state.doc.lineAt(view.state.selection.main.head);
  const link = headingLinkAt(siteRoute(path), view.state.doc.toString(), line.from);
  if (!link) {
    workspace.setStatus('Put the cursor under a heading first.', 4000);
    return;
  }
  try {
    await navigator.clipboard.writeText(link);
    workspace.setStatus(`Copied ${link}`, 3000);
  } catch {
    workspace.setStatus('Could not reach the clipboard.', 4000);
  }
}
