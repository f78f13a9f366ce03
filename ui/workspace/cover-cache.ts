// Images of entries as the dashboard shows them: the files an image value may name, the entry's cover scaled
// down for its card, and the small thumbnails of a card's image fields, each cached so that a grid of entries
// reads every file once.
import { site } from '../frontmatter/site-model.svelte';
import { applyAlias } from '../frontmatter/tsconfig-aliases';
import { firstExisting, imageFileByName, sourceCandidates } from '../editor/media-sources';
import { commands } from '../lib/commands';
import type { NoteMeta } from '../lib/records';
import { entryTypeOf } from '../frontmatter/entry-types';
import { workspace } from './workspace.svelte';

/** How a cover fills its area: cut to fill it, or whole inside it. */
export type CoverFit = 'cover' | 'contain';
/** A displayable address, "missing" when the file does not exist, or null when it cannot be shown. */
export type ImageAnswer = string | 'missing' | null;

/** The cover's size on a card, and a card field thumbnail's, in CSS pixels. */
export const COVER_SIZE = { width: 540, height: 150 } as const;
export const THUMB_SIZE = { width: 44, height: 28 } as const;
const CACHE_LIMIT = 2000;

const MARKDOWN_IMAGE = /^!\[[^\]]*\]\(\s*<?([^)>\s]+)>?\s*\)$/;

/** The files, most likely first, that an image value written in the note at `notePath` may name (a value in
 * Markdown image form by its address): the media source candidates, led by the project's src folder for an
 * alias-like prefix the project's tsconfig does not map; empty for a web or data address. */
export function imageCandidates(notePath: string, value: string): string[] {
  const text = value.trim().replace(MARKDOWN_IMAGE, '$1');
  if (text === '' || /^(https?:|data:|\/\/)/i.test(text)) return [];
  const candidates = sourceCandidates(notePath, text);
  const project = site.projectRoot;
  // Without a tsconfig alias for it, the starter templates' "src" is the likeliest folder.
  if (project && /^[~@#]\//.test(text) && applyAlias(text, site.pathAliases) === null) {
    return [`${project}/src/${text.slice(2)}`, ...candidates];
  }
  return candidates;
}

/** The bytes of the image a value names: the first candidate that exists, else (for a bare name) the vault's
 * image of that name nearest the note; "missing" when there is none or it cannot be read, null for a web
 * address or without an open project. */
export async function readImage(notePath: string, value: string): Promise<Blob | 'missing' | null> {
  const vault = workspace.vault.contentRoot;
  const candidates = imageCandidates(notePath, value);
  if (!vault || candidates.length === 0) return null;
  const text = value.trim().replace(MARKDOWN_IMAGE, '$1');
  const path = (await firstExisting(candidates)) ?? imageFileByName(notePath, text);
  if (path === null) return 'missing';
  try {
    const bytes = await commands.readFileBytes(vault, path, site.projectRoot);
    const type = /\.svg$/i.test(path) ? 'image/svg+xml' : '';
    return new Blob([bytes as BlobPart], type ? { type } : {});
  } catch {
    return 'missing';
  }
}

/** The image scaled down to `size` (cut to fill it, or whole inside it), for twice the pixels on dense screens;
 * the image as it is when it is vector art or cannot be decoded here. */
async function scaled(blob: Blob, size: { width: number; height: number }, fit: CoverFit): Promise<Blob> {
  if (blob.type === 'image/svg+xml' || typeof createImageBitmap !== 'function' || typeof document === 'undefined') return blob;
  try {
    const bitmap = await createImageBitmap(blob);
    const ratio = Math.min(2, Math.max(1, globalThis.devicePixelRatio || 1));
    const boxW = size.width * ratio;
    const boxH = size.height * ratio;
    const scale = (fit === 'cover' ? Math.max : Math.min)(boxW / bitmap.width, boxH / bitmap.height);
    if (scale >= 1) {
      bitmap.close();
      return blob;
    }
    const drawW = Math.round(bitmap.width * scale);
    const drawH = Math.round(bitmap.height * scale);
    const canvas = document.createElement('canvas');
    canvas.width = fit === 'cover' ? Math.min(drawW, Math.round(boxW)) : drawW;
    canvas.height = fit === 'cover' ? Math.min(drawH, Math.round(boxH)) : drawH;
    const context = canvas.getContext('2d');
    if (!context) return blob;
    context.drawImage(bitmap, (canvas.width - drawW) / 2, (canvas.height - drawH) / 2, drawW, drawH);
    bitmap.close();
    const out = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/webp', 0.85));
    return out ?? blob;
  } catch {
    return blob;
  }
}

/** A cache of addresses by key that releases the oldest object addresses beyond its limit. Each address
 * remembers the entry it shows and the image value it was made from, so it can be released when those go. */
class AddressCache {
  #entries = new Map<string, { path: string; value: string; answer: Promise<ImageAnswer> }>();

  get(key: string, path: string, value: string, load: () => Promise<ImageAnswer>): Promise<ImageAnswer> {
    const cached = this.#entries.get(key);
    if (cached) return cached.answer;
    const answer = load().catch(() => null);
    this.#entries.set(key, { path, value, answer });
    while (this.#entries.size > CACHE_LIMIT) this.#drop(this.#entries.keys().next().value as string);
    return answer;
  }

  /** Releases the addresses `keep` does not keep. */
  prune(keep: (path: string, value: string) => boolean): void {
    for (const [key, entry] of [...this.#entries]) if (!keep(entry.path, entry.value)) this.#drop(key);
  }

  clear(): void {
    for (const key of [...this.#entries.keys()]) this.#drop(key);
  }

  #drop(key: string): void {
    const entry = this.#entries.get(key);
    this.#entries.delete(key);
    void entry?.answer.then(revoke);
  }
}

function revoke(answer: ImageAnswer): void {
  if (answer && answer.startsWith('blob:')) URL.revokeObjectURL(answer);
}

const covers = new AddressCache();
const thumbs = new AddressCache();

/** Releases the covers of entries that left the index or whose cover changed, and the thumbnails of entries
 * that left it. */
export function pruneCoverCache(notes: readonly Pick<NoteMeta, 'path' | 'frontmatter'>[]): void {
  const current = new Map(notes.map((note) => [note.path, note]));
  covers.prune((path, value) => {
    const note = current.get(path);
    return note !== undefined && coverValue(note) === value;
  });
  thumbs.prune((path) => current.has(path));
}

/** Releases every cached cover and thumbnail: the open vault changes. */
export function clearCoverCache(): void {
  covers.clear();
  thumbs.clear();
}

const COVER_KEYS = ['src', 'url', 'path', 'image', 'file'];

/** The entry's cover as written: its image field (default "image", a dotted name followed into objects), the
 * first item of a list, or the address member of an object; "" when there is none. */
export function coverValue(note: Pick<NoteMeta, 'path' | 'frontmatter'>): string {
  const field = entryTypeOf(note.path)?.imageField || 'image';
  let value: unknown = note.frontmatter;
  for (const part of field.split('.')) {
    value = value && typeof value === 'object' && !Array.isArray(value) ? (value as Record<string, unknown>)[part] : undefined;
  }
  if (Array.isArray(value)) value = value[0];
  if (value && typeof value === 'object' && !Array.isArray(value)) {
    const object = value as Record<string, unknown>;
    value = COVER_KEYS.map((key) => object[key]).find((v) => typeof v === 'string' && v.trim() !== '');
  }
  return typeof value === 'string' ? value.trim() : '';
}

/** The key under which an entry's cover is cached: it changes when the entry's cover or the fit changes. */
export function coverCacheKey(note: Pick<NoteMeta, 'path' | 'frontmatter'>, fit: CoverFit): string {
  return `${note.path}::${fit}::${coverValue(note)}`;
}

/** A displayable address of the entry's cover, scaled for its card; null when it has none or it cannot be read. */
export async function resolveCoverImage(note: Pick<NoteMeta, 'path' | 'frontmatter'>, fit: CoverFit): Promise<string | null> {
  const value = coverValue(note);
  if (value === '') return null;
  if (/^https?:\/\//i.test(value)) return value;
  const answer = await covers.get(coverCacheKey(note, fit), note.path, value, async () => {
    const blob = await readImage(note.path, value);
    if (!blob || blob === 'missing') return null;
    return URL.createObjectURL(await scaled(blob, COVER_SIZE, fit));
  });
  return answer === 'missing' ? null : answer;
}

/** A thumbnail of an image a card field names: "missing" when the file does not exist, else its address (a web
 * address as it is); null when it cannot be shown. */
export function resolveCardImage(notePath: string, imagePath: string): Promise<ImageAnswer> {
  const value = imagePath.trim();
  if (value === '') return Promise.resolve(null);
  if (/^https?:\/\//i.test(value)) return Promise.resolve(value);
  return thumbs.get(`${notePath}\n${value}`, notePath, value, async () => {
    const blob = await readImage(notePath, value);
    if (!blob || blob === 'missing') return blob;
    return URL.createObjectURL(await scaled(blob, THUMB_SIZE, 'cover'));
  });
}
