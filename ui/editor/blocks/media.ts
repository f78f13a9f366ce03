// Video, audio and PDF files of the vault played in place. A player's bytes become blobs typed by extension,
// shared per path and released 30 seconds after the last block lets go; a playing element survives its block
// being redrawn. A PDF's pages are drawn by pdf.js, so a .pdf holding HTML runs nothing.
import { showPdf } from '../../lib/pdf-view';

export type MediaKind = 'video' | 'audio' | 'pdf';

const KINDS: Record<string, [MediaKind, string]> = {
  mp4: ['video', 'video/mp4'],
  webm: ['video', 'video/webm'],
  mov: ['video', 'video/quicktime'],
  mp3: ['audio', 'audio/mpeg'],
  wav: ['audio', 'audio/wav'],
  ogg: ['audio', 'audio/ogg'],
  m4a: ['audio', 'audio/mp4'],
  flac: ['audio', 'audio/flac'],
  pdf: ['pdf', 'application/pdf'],
};

function extension(path: string): string {
  const clean = path.split(/[?#]/)[0];
  const name = clean.split(/[\\/]/).pop() ?? '';
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The media kind of a path by its extension, or null. */
export function mediaKind(path: string): MediaKind | null {
  return KINDS[extension(path)]?.[0] ?? null;
}

/** The MIME type of a media path. */
export function mediaType(path: string): string {
  return KINDS[extension(path)]?.[1] ?? 'application/octet-stream';
}

interface Entry {
  url: Promise<string>;
  refs: number;
  timer: ReturnType<typeof setTimeout> | null;
}

const RELEASE_MS = 30_000;
const entries = new Map<string, Entry>();

/** An object URL for the file at `path`, loaded once and shared; `release` it when done. */
export function acquireMedia(path: string, load: (path: string) => Promise<Uint8Array>): Promise<string> {
  let entry = entries.get(path);
  if (!entry) {
    const url = load(path).then((bytes) => URL.createObjectURL(new Blob([bytes as BlobPart], { type: mediaType(path) })));
    entry = { url, refs: 0, timer: null };
    entries.set(path, entry);
    url.catch(() => entries.delete(path));
  }
  if (entry.timer) clearTimeout(entry.timer);
  entry.timer = null;
  entry.refs++;
  return entry.url;
}

export function releaseMedia(path: string): void {
  const entry = entries.get(path);
  if (!entry || --entry.refs > 0) return;
  entry.timer = setTimeout(() => {
    entries.delete(path);
    void entry.url.then((url) => URL.revokeObjectURL(url)).catch(() => {});
  }, RELEASE_MS);
}

const parked = new Map<string, HTMLMediaElement>();

function parking(): HTMLElement {
  let holder = document.getElementById('vk-media-parking');
  if (!holder) {
    holder = document.body.appendChild(document.createElement('div'));
    holder.id = 'vk-media-parking';
    holder.setAttribute('aria-hidden', 'true');
    Object.assign(holder.style, { position: 'fixed', left: '-10000px', top: '-10000px', width: '1px', height: '1px', overflow: 'hidden' });
  }
  return holder;
}

/** Keeps a playing element going while its block is gone; it is dropped when it pauses or ends. */
export function parkMedia(path: string, el: HTMLMediaElement): void {
  parked.get(path)?.remove();
  parked.set(path, el);
  parking().appendChild(el);
  const drop = () => {
    if (parked.get(path) !== el) return;
    parked.delete(path);
    el.remove();
    releaseMedia(path);
  };
  el.addEventListener('pause', drop, { once: true });
  el.addEventListener('ended', drop, { once: true });
}

/** The parked element of `path`, taken back, or null. */
export function unparkMedia(path: string): HTMLMediaElement | null {
  const el = parked.get(path) ?? null;
  parked.delete(path);
  return el;
}

/** Stops and releases every parked element: the open note changed or closed. */
export function stopParkedMedia(): void {
  for (const [path, el] of parked) {
    parked.delete(path);
    el.pause();
    el.remove();
    releaseMedia(path);
  }
}

/** The element of a media block: a placeholder until the file is there, then the player, or a note that the
 * file is missing. Answers a function that tears it down (parking a playing element). */
export function mountMedia(
  container: HTMLElement,
  path: string,
  load: (path: string) => Promise<Uint8Array>,
  onLoaded: () => void,
): () => void {
  const kind = mediaKind(path)!;
  const name = (() => {
    const last = path.split(/[\\/]/).pop() ?? path;
    try {
      return decodeURIComponent(last);
    } catch {
      return last;
    }
  })();
  if (kind === 'pdf') return mountPdf(container, path, name, load, onLoaded);
  const taken = unparkMedia(path);
  let player: HTMLElement | null = taken;
  if (taken) {
    container.appendChild(taken);
    return teardown;
  }
  const placeholder = container.appendChild(document.createElement('div'));
  placeholder.className = 'vk-block-loading';
  placeholder.textContent = `Loading ${name}…`;
  let gone = false;
  acquireMedia(path, load).then(
    (url) => {
      if (gone) return;
      placeholder.remove();
      const el = document.createElement(kind);
      el.controls = true;
      el.preload = 'metadata';
      el.className = kind === 'video' ? 'vk-media' : 'vk-media-audio';
      el.src = url;
      el.addEventListener('loadedmetadata', onLoaded, { once: true });
      player = el;
      container.appendChild(player);
      onLoaded();
    },
    () => {
      if (gone) return;
      placeholder.className = 'vk-media-missing';
      placeholder.textContent = `Missing file: ${name}`;
    },
  );
  function teardown(): void {
    gone = true;
    if (player instanceof HTMLMediaElement && !player.paused && !player.ended) {
      parkMedia(path, player);
      return;
    }
    releaseMedia(path);
  }
  return teardown;
}

/** A PDF of the vault as a scrolling box of its pages; its bytes are read for each block, not kept. */
function mountPdf(
  container: HTMLElement, path: string, name: string, load: (path: string) => Promise<Uint8Array>, onLoaded: () => void,
): () => void {
  const box = container.appendChild(document.createElement('div'));
  box.className = 'vk-block-loading';
  box.textContent = `Loading ${name}…`;
  let close: (() => void) | null = null;
  let gone = false;
  const missing = () => {
    box.className = 'vk-media-missing';
    box.textContent = `Missing file: ${name}`;
  };
  load(path).then(
    (bytes) => {
      if (gone) return;
      box.className = 'vk-media-pdf';
      box.textContent = '';
      close = showPdf(box, bytes, name, missing);
      onLoaded();
    },
    () => {
      if (!gone) missing();
    },
  );
  return () => {
    gone = true;
    close?.();
    box.remove();
  };
}
