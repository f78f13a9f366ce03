// Files dropped on the window: the shell names them (the page's own drop event carries no paths) and says
// where they fell; only drops on the editor's area count.
import { listen } from '../lib/bridge';
import { workspace } from './workspace.svelte';
import { openFile } from './tabs';
import { editorView } from '../editor';

const ENTRY = /\.(?:md|mdx|markdown)$/i;
const IMAGE = /\.(?:png|jpe?g|gif|webp|avif|svg)$/i;

/** The attribute that marks the editor's area as the place drops land. */
export const DROP_ZONE = 'data-drop-zone';

/** A row of the properties panel. */
const FIELD_ROW = '.vk-fm-row';

const fileName = (path: string) => path.split('/').filter(Boolean).pop() ?? path;

/** What a drop of `paths` on the editor's area does; images are linked at `point` when it is in the text. */
export async function dropFiles(paths: string[], point?: { x: number; y: number }): Promise<void> {
  const entries = paths.filter((p) => ENTRY.test(p));
  const images = paths.filter((p) => IMAGE.test(p));
  if (entries.length > 0 && entries.length === paths.length) {
    await openFile(entries[0]);
    if (entries.length > 1) workspace.setStatus(`Opened ${fileName(entries[0])}; drop one entry at a time`, 3000);
    return;
  }
  if (images.length === 0) {
    workspace.setStatus('Only images and entries can be dropped here', 4000);
    return;
  }
  if (!workspace.tabs.active) {
    workspace.setStatus('Open an entry before dropping images', 4000);
    return;
  }
  const view = editorView();
  if (!view) return;
  const at = point ? view.posAtCoords(point) : null;
  const { dropImages } = await import('../images/bring-in');
  await dropImages(view, images, at);
}

interface FilesDropped {
  paths?: unknown;
  x?: unknown;
  y?: unknown;
}

/** Whether the point lies in the editor's area. */
function inEditorArea(x: number, y: number): boolean {
  return document.elementFromPoint(x, y)?.closest(`[${DROP_ZONE}]`) != null;
}

/** Whether a page drag carries files from outside. */
const carriesFiles = (event: DragEvent) => event.dataTransfer?.types.includes('Files') ?? false;

/** Marks the editor's area while files are dragged over it, and keeps the page's default drop (the editor
 * would paste the files' text) away: the shell's event does the work. Answers the function that stops. */
export function installDropHandling(target: Window = window): () => void {
  let marked: Element | null = null;
  const mark = (zone: Element | null) => {
    if (marked === zone) return;
    marked?.classList.remove('vk-drop-target');
    zone?.classList.add('vk-drop-target');
    marked = zone;
  };
  const over = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    const zone = (event.target as Element | null)?.closest?.(`[${DROP_ZONE}]`) ?? null;
    if (zone) event.preventDefault();
    mark(zone);
  };
  const leave = (event: DragEvent) => {
    if (event.relatedTarget === null) mark(null);
  };
  const drop = (event: DragEvent) => {
    if (!carriesFiles(event)) return;
    event.preventDefault();
    event.stopPropagation();
    mark(null);
    // A frontmatter field under the pointer takes the dropped images itself (saved where the site keeps them).
    const target = event.target as Element | null;
    const images = [...(event.dataTransfer?.files ?? [])].filter((file) => file.type.startsWith('image/'));
    if (images.length > 0 && target?.closest?.(FIELD_ROW)) {
      target.dispatchEvent(new CustomEvent('vk-fm-image-drop', { detail: images, bubbles: true }));
    }
  };
  target.addEventListener('dragover', over, true);
  target.addEventListener('dragleave', leave, true);
  target.addEventListener('drop', drop, true);
  const stop = listen('files-dropped', (payload) => {
    mark(null);
    const { paths, x, y } = (payload ?? {}) as FilesDropped;
    if (!Array.isArray(paths) || typeof x !== 'number' || typeof y !== 'number') return;
    const files = paths.filter((p): p is string => typeof p === 'string');
    if (files.length === 0 || !workspace.vault.contentRoot || !inEditorArea(x, y)) return;
    if (document.elementFromPoint(x, y)?.closest(FIELD_ROW)) return;
    void dropFiles(files, { x, y });
  });
  return () => {
    target.removeEventListener('dragover', over, true);
    target.removeEventListener('dragleave', leave, true);
    target.removeEventListener('drop', drop, true);
    stop();
  };
}
