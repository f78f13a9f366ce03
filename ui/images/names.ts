// The names and texts the insert-image dialog derives: the file base name, the size suffix and the stock
// photo's credit line.

/** A file name part from free text: accents dropped, lower case, runs of anything but a-z and 0-9 as "-";
 * "image" when nothing is left. */
export function imageNameSlug(text: string): string {
  const slug = text.normalize('NFD').replace(/[\u0300-\u036f]/g, '').toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-+|-+$/g, '');
  return slug || 'image';
}

/** The file name an address names: its last non-empty path segment, decoded, without extension; "image"
 * when there is none or the address does not parse. */
export function addressFileName(address: string): string {
  let segments: string[];
  try {
    segments = new URL(address.trim()).pathname.split('/').filter(Boolean);
  } catch {
    return 'image';
  }
  const last = segments.pop();
  if (!last) return 'image';
  let decoded = last;
  try {
    decoded = decodeURIComponent(last);
  } catch { /* kept as written */ }
  return decoded.replace(/\.[^.]*$/, '') || 'image';
}

const fileStem = (path: string) => (path.split('/').pop() ?? '').replace(/\.[^.]*$/, '');

/** The base name a new image is saved under: from the first non-blank of the alt text, the picked file's
 * name, the address's file name and the query; "" when all are blank. */
export function fileBaseName(parts: { alt: string; pickedFile: string | null; address: string; query: string }): string {
  const candidates = [parts.alt, parts.pickedFile ? fileStem(parts.pickedFile) : '', parts.address.trim() ? addressFileName(parts.address) : '', parts.query];
  const first = candidates.find((c) => c.trim() !== '');
  return first === undefined ? '' : imageNameSlug(first);
}

/** "|800" or "|800x600" for a display size of 1 to 5 digits each; "" otherwise. */
export function sizeSuffix(width: string, height: string): string {
  const w = width.trim();
  const h = height.trim();
  if (!/^\d{1,5}$/.test(w)) return '';
  return /^\d{1,5}$/.test(h) ? `|${w}x${h}` : `|${w}`;
}

/** The open dialog's filter for picking an image. */
export const IMAGE_FILTER = { name: 'Images', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'avif', 'svg'] };

export const WEB_ADDRESS = /^https?:\/\/\S+$/i;

export type StockProvider = 'unsplash' | 'pexels' | 'pixabay';

export const PROVIDER_NAMES: Record<StockProvider, string> = { unsplash: 'Unsplash', pexels: 'Pexels', pixabay: 'Pixabay' };

export interface StockPhoto {
  id: string;
  thumbUrl: string;
  fullUrl: string;
  pageUrl: string;
  author: string;
  authorUrl: string;
  description: string;
  width: number;
  height: number;
}

/** A Markdown link to `url` when it is an http(s) address with no character that would end the link;
 * otherwise the text alone. */
function creditLink(text: string, url: string): string {
  const target = url.trim();
  if (!/^https?:\/\/[^\s<>()]+$/i.test(target)) return text;
  return `[${text}](${target})`;
}

/** The credit line after a stock photo ("" without an author): the author's name with "[" and "]" escaped,
 * and links only to http(s) pages, so a service's answer cannot put a script link in the user's site. */
export function creditLine(photo: Pick<StockPhoto, 'author' | 'authorUrl' | 'pageUrl'>, provider: StockProvider): string {
  const author = photo.author.trim();
  if (!author) return '';
  const name = author.replace(/\s+/g, ' ').replace(/[\\[\]]/g, (c) => `\\${c}`);
  return `\n\n*Photo by ${creditLink(name, photo.authorUrl)} on ${creditLink(PROVIDER_NAMES[provider], photo.pageUrl)}*`;
}
