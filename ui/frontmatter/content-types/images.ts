// How a site writes the images of a field: the style of an existing reference (public, alias or relative,
// plain or as Markdown), the most common style and folder among references, writing a reference in a style,
// and which key holds an image's alt text.
import { IMAGE_WORDS } from './content-type';

export interface ImageRefStyle {
  kind: 'public' | 'alias' | 'relative';
  /** Written as a Markdown image or link. */
  markdown: boolean;
  /** A public path written from the project root ("/public/..."). */
  fromRoot?: boolean;
  /** An alias's prefix up to its last "/". */
  prefix?: string;
  /** A relative path starting "./" or "../". */
  dotSlash?: boolean;
  /** The path as written. */
  path: string;
}

const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|avif|svg|bmp|tiff?)$/i;

/** The style of one image reference, or null when it is not a local image. */
export function imageRefStyle(value: unknown): ImageRefStyle | null {
  if (typeof value !== 'string') return null;
  let path = value.trim();
  let markdown = false;
  const md = /^!?\[[^\]]*\]\(\s*(<[^>]*>|[^\s)]+)(?:\s+"[^"]*")?\s*\)$/.exec(path);
  if (md) {
    markdown = true;
    path = md[1].replace(/^<|>$/g, '');
  }
  if (path === '' || /^(https?:|data:|\/\/)/i.test(path) || path.startsWith('[[')) return null;
  if (!IMAGE_EXTENSION.test(path.split(/[?#]/)[0])) return null;
  if (path.startsWith('/public/')) return { kind: 'public', markdown, fromRoot: true, path };
  if (path.startsWith('/')) return { kind: 'public', markdown, path };
  if (/^[~@][^/]*\//.test(path)) return { kind: 'alias', markdown, prefix: path.slice(0, path.lastIndexOf('/') + 1), path };
  return { kind: 'relative', markdown, dotSlash: path.startsWith('./') || path.startsWith('../'), path };
}

function styleKey(style: ImageRefStyle): string {
  return [style.kind, style.markdown, style.fromRoot ?? '', style.prefix ?? '', style.dotSlash ?? ''].join('|');
}

/** The most frequent style among values (the first seen wins a tie), or null. */
export function commonStyle(values: readonly unknown[]): ImageRefStyle | null {
  const counts = new Map<string, { style: ImageRefStyle; n: number }>();
  for (const value of values) {
    const style = imageRefStyle(value);
    if (!style) continue;
    const key = styleKey(style);
    const seen = counts.get(key);
    if (seen) seen.n += 1;
    else counts.set(key, { style, n: 1 });
  }
  let best: { style: ImageRefStyle; n: number } | null = null;
  for (const entry of counts.values()) if (!best || entry.n > best.n) best = entry;
  return best?.style ?? null;
}

/** Where relative images mostly live: "beside" the page (with the sub-folder), or a fixed "folder" given
 * relative to the page's folder of each value. */
export function commonImageFolder(values: readonly { value: unknown; pageDir: string }[]): { place: 'beside' | 'folder'; folder: string } | null {
  const counts = new Map<string, { place: 'beside' | 'folder'; folder: string; n: number }>();
  for (const { value, pageDir } of values) {
    const style = imageRefStyle(value);
    if (!style || style.kind !== 'relative') continue;
    const rel = style.path.replace(/^\.\//, '');
    const dir = rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/')) : '';
    const place: 'beside' | 'folder' = rel.startsWith('../') ? 'folder' : 'beside';
    const folder = place === 'beside' ? dir : joinPath(pageDir, dir);
    const key = `${place}|${folder}`;
    const seen = counts.get(key);
    if (seen) seen.n += 1;
    else counts.set(key, { place, folder, n: 1 });
  }
  let best: { place: 'beside' | 'folder'; folder: string; n: number } | null = null;
  for (const entry of counts.values()) if (!best || entry.n > best.n) best = entry;
  return best ? { place: best.place, folder: best.folder } : null;
}

/** `rel` resolved against `dir` ("." parts dropped, ".." parts removing a folder). */
export function joinPath(dir: string, rel: string): string {
  const parts = dir === '' ? [] : dir.split('/');
  for (const part of rel.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') parts.pop();
    else parts.push(part);
  }
  return parts.join('/');
}

/** `path` relative to the folder `from` (both relative to one root). */
export function relativePath(from: string, path: string): string {
  const a = from === '' ? [] : from.split('/');
  const b = path.split('/');
  let shared = 0;
  while (shared < a.length && shared < b.length - 1 && a[shared] === b[shared]) shared++;
  return [...a.slice(shared).map(() => '..'), ...b.slice(shared)].join('/');
}

/** A reference to `path` (relative to the root the page's folder is in) written in `style`. */
export function writeImageRef(style: ImageRefStyle, path: string, pageDir: string): string {
  let ref: string;
  if (style.kind === 'public') ref = `${style.fromRoot ? '/public/' : '/'}${path.replace(/^\/+/, '')}`;
  else if (style.kind === 'alias') ref = `${style.prefix ?? ''}${path.split('/').pop()}`;
  else {
    ref = relativePath(pageDir, path);
    if (style.dotSlash && !ref.startsWith('../')) ref = `./${ref}`;
  }
  if (!style.markdown) return ref;
  return /\s/.test(ref) ? `![](<${ref}>)` : `![](${ref})`;
}

function words(name: string): string[] {
  return name
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .split(/[^A-Za-z0-9]+/)
    .map((w) => w.toLowerCase())
    .filter(Boolean);
}

/** The key that holds the alt text of `imageKey`'s image among `keys`, or "". */
export function bestAltField(imageKey: string, keys: readonly string[], bareAllowed: boolean): string {
  const imageWords = words(imageKey).filter((w) => !IMAGE_WORDS.includes(w));
  let best = '';
  let bestScore = -Infinity;
  for (const key of new Set(keys)) {
    if (key === imageKey || key.includes('.')) continue;
    const kw = words(key);
    if (!kw.includes('alt')) continue;
    const subject = kw.filter((w) => w !== 'alt' && w !== 'text' && !IMAGE_WORDS.includes(w));
    if (!subject.every((w) => imageWords.includes(w))) continue;
    if (subject.length === 0 && !bareAllowed && imageWords.length > 0) continue;
    const shared = subject.filter((w) => imageWords.includes(w)).length;
    const score = shared * 100 + (key.toLowerCase().startsWith(imageKey.toLowerCase()) ? 10 : 0) - key.length / 100;
    if (score > bestScore) {
      bestScore = score;
      best = key;
    }
  }
  return best;
}
