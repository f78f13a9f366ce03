// The element of a row: a frame per picture, first a placeholder, then the picture; a frame survives a redraw
// while its path, version, size and label stay the same. A frame can be picked, opened as source, or
// resized by its corner grip.
import { type EditorView, WidgetType } from '@codemirror/view';
import type { ImageSize } from './items';
import { pictureUrl } from './pictures';
import type { InlineImageContext, Row, RowPicture } from './rows';

/** What a row's frames do when used; each gets the row's element and the picture's index in it. */
export interface RowActions {
  pick(view: EditorView, row: HTMLElement, index: number): void;
  editSource(view: EditorView, row: HTMLElement, index: number): void;
  resize(view: EditorView, row: HTMLElement, index: number, size: ImageSize): void;
}

const MIN_SIZE = 32;

function fileLabel(path: string): string {
  const last = path.split(/[\\/]/).pop() ?? path;
  try {
    return decodeURIComponent(last);
  } catch {
    return last;
  }
}

const frameKey = (p: RowPicture) => `${p.path}\n${p.version}\n${p.item.size?.width ?? ''}x${p.item.size?.height ?? ''}\n${p.item.label}`;

function sizePicture(img: HTMLElement, size: ImageSize | null): void {
  img.style.width = size ? `${size.width}px` : '';
  img.style.height = size?.height ? `${size.height}px` : '';
  img.classList.toggle('vk-image-cropped', !!size?.height);
}

/** Follows the grip while it is dragged and answers the size it was let go at. */
function dragGrip(view: EditorView, img: HTMLElement, start: MouseEvent, sized: ImageSize | null, done: (size: ImageSize) => void): void {
  const box = img.getBoundingClientRect();
  const maxWidth = Math.max(64, view.contentDOM.clientWidth);
  const withHeight = !!sized?.height;
  const measure = (event: MouseEvent): ImageSize => {
    const width = Math.round(Math.min(maxWidth, Math.max(MIN_SIZE, box.width + event.clientX - start.clientX)));
    if (!withHeight) return { width };
    return { width, height: Math.round(Math.max(MIN_SIZE, box.height + event.clientY - start.clientY)) };
  };
  const move = (event: MouseEvent) => {
    event.preventDefault();
    sizePicture(img, measure(event));
  };
  const up = (event: MouseEvent) => {
    window.removeEventListener('mousemove', move, true);
    window.removeEventListener('mouseup', up, true);
    done(measure(event));
  };
  window.addEventListener('mousemove', move, true);
  window.addEventListener('mouseup', up, true);
}

function makeFrame(view: EditorView, picture: RowPicture, context: InlineImageContext, actions: RowActions, editable: boolean): HTMLElement {
  const frame = document.createElement('figure');
  frame.className = 'vk-image-frame';
  frame.dataset.key = frameKey(picture);
  const label = picture.item.label || fileLabel(picture.path);
  const holder = frame.appendChild(document.createElement('div'));
  holder.className = 'vk-image-placeholder';
  const rowOf = () => frame.closest<HTMLElement>('.vk-image-row')!;
  const index = () => [...rowOf().children].indexOf(frame);
  pictureUrl(picture.path, context.load).then(
    (url) => {
      const img = document.createElement('img');
      img.alt = picture.item.label;
      img.draggable = false;
      img.src = url;
      sizePicture(img, picture.item.size);
      img.addEventListener('load', () => view.requestMeasure(), { once: true });
      img.addEventListener('error', () => missing(), { once: true });
      holder.replaceWith(img);
    },
    () => missing(),
  );
  function missing() {
    const note = document.createElement('div');
    note.className = 'vk-image-missing';
    note.textContent = `Missing image: ${label}`;
    frame.querySelector('img, .vk-image-placeholder')?.replaceWith(note);
    view.requestMeasure();
  }
  frame.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || (event.target as Element).closest('button, .vk-image-grip')) return;
    event.preventDefault();
    if (event.detail >= 2) actions.editSource(view, rowOf(), index());
    else actions.pick(view, rowOf(), index());
  });
  if (!editable) return frame;
  const source = frame.appendChild(document.createElement('button'));
  source.type = 'button';
  source.className = 'vk-image-source';
  source.textContent = 'Edit source';
  source.addEventListener('mousedown', (event) => {
    event.preventDefault();
    actions.editSource(view, rowOf(), index());
  });
  const grip = frame.appendChild(document.createElement('div'));
  grip.className = 'vk-image-grip';
  grip.title = 'Drag to resize';
  grip.addEventListener('mousedown', (event) => {
    const img = frame.querySelector('img');
    if (event.button !== 0 || !img) return;
    event.preventDefault();
    event.stopPropagation();
    const at = index();
    dragGrip(view, img, event, picture.item.size, (size) => actions.resize(view, rowOf(), at, size));
  });
  return frame;
}

export class RowWidget extends WidgetType {
  readonly key: string;
  constructor(
    readonly row: Row,
    readonly context: InlineImageContext,
    readonly actions: RowActions,
    readonly editable: boolean,
  ) {
    super();
    this.key = [row.grid, row.picked, row.replaces, editable, ...row.pictures.map(frameKey)].join('\u0000');
  }

  eq(other: WidgetType): boolean {
    return other instanceof RowWidget && other.key === this.key;
  }

  get estimatedHeight(): number {
    return 128;
  }

  #fill(view: EditorView, dom: HTMLElement, reuse: Map<string, HTMLElement[]>): void {
    const { row } = this;
    dom.className = `vk-image-row${row.grid ? ` vk-image-grid vk-grid-${row.grid}` : ''}${row.replaces ? '' : ' vk-image-row-below'}`;
    const frames = row.pictures.map((p, i) => {
      const kept = reuse.get(frameKey(p))?.shift();
      const frame = kept ?? makeFrame(view, p, this.context, this.actions, this.editable);
      frame.classList.toggle('vk-image-selected', i === row.picked);
      return frame;
    });
    dom.replaceChildren(...frames);
  }

  toDOM(view: EditorView): HTMLElement {
    const dom = document.createElement('div');
    this.#fill(view, dom, new Map());
    return dom;
  }

  updateDOM(dom: HTMLElement, view: EditorView): boolean {
    if (!dom.classList.contains('vk-image-row')) return false;
    const reuse = new Map<string, HTMLElement[]>();
    for (const frame of dom.children as HTMLCollectionOf<HTMLElement>) {
      const key = frame.dataset.key ?? '';
      reuse.set(key, [...(reuse.get(key) ?? []), frame]);
    }
    this.#fill(view, dom, reuse);
    return true;
  }

  ignoreEvent(): boolean {
    return true;
  }
}
