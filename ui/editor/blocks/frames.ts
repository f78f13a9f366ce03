// Frames for HTML and embeds written in notes: always sandboxed, never of the interface's own origin, so
// what they load can reach nothing of the app.

/** Whether a host is this machine ("localhost", a ".localhost" name, "[::1]" or 127.x). */
export function isLocalHost(host: string): boolean {
  const h = host.toLowerCase();
  return h === 'localhost' || h.endsWith('.localhost') || h === '[::1]' || h.startsWith('127.');
}

/** The address a frame may load, or null: http(s) only ("//" taken as https), never the interface's own. */
export function frameAddress(src: string): string | null {
  const raw = src.trim().startsWith('//') ? `https:${src.trim()}` : src.trim();
  let url: URL;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  if (typeof location !== 'undefined' && url.origin === location.origin) return null;
  return url.href;
}

export interface FrameOptions {
  src: string;
  height?: number;
  title?: string;
  /** The sandbox tokens; by default scripts and presentation, plus its own origin unless it is local. */
  sandbox?: string;
  allow?: string;
  referrerPolicy?: ReferrerPolicy;
}

/** The sandbox of a frame written in a note. */
export function noteFrameSandbox(src: string): string {
  const local = isLocalHost(new URL(src).hostname);
  return local ? 'allow-scripts allow-presentation' : 'allow-scripts allow-presentation allow-same-origin';
}

/** A lazily loading, sandboxed frame. */
export function makeFrame(options: FrameOptions): HTMLIFrameElement {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', options.sandbox ?? noteFrameSandbox(options.src));
  frame.setAttribute('loading', 'lazy');
  frame.setAttribute('allowfullscreen', '');
  if (options.allow) frame.setAttribute('allow', options.allow);
  frame.referrerPolicy = options.referrerPolicy ?? 'strict-origin-when-cross-origin';
  if (options.title) frame.title = options.title;
  if (options.height !== undefined) frame.style.height = `${options.height}px`;
  frame.className = 'vk-frame';
  frame.src = options.src;
  return frame;
}

/** A frame's height from its written attribute: pixels held between 48 and 640, 320 without one. */
export function frameHeight(attr: string | null | undefined): number {
  const m = /^\s*(\d+(?:\.\d+)?)\s*(?:px)?\s*$/i.exec(attr ?? '');
  if (!m) return 320;
  return Math.min(640, Math.max(48, Math.round(Number(m[1]))));
}
