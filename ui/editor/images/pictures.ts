// Pictures as object URLs: at most 64 kept, the least recently used revoked first, one load per path at a
// time; and a version per path, raised when another program changes the file so its picture loads again.
// An SVG becomes an image from a blob, never markup in the page.

const LIMIT = 64;

const TYPES: Record<string, string> = {
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  gif: 'image/gif',
  webp: 'image/webp',
  avif: 'image/avif',
  bmp: 'image/bmp',
  svg: 'image/svg+xml',
};

function extension(path: string): string {
  const name = path.split(/[?#]/)[0].split(/[\\/]/).pop() ?? '';
  const dot = name.lastIndexOf('.');
  return dot < 0 ? '' : name.slice(dot + 1).toLowerCase();
}

/** The image MIME type of a path, or null when it is not an image the editor draws. */
export function imageType(path: string): string | null {
  return TYPES[extension(path)] ?? null;
}

/** The key a path is kept under: lower case, forward slashes, no long-path prefix. */
export function pictureKey(path: string): string {
  return path.replace(/^\\\\\?\\/, '').replace(/\\/g, '/').toLowerCase();
}

const urls = new Map<string, string>();
const loading = new Map<string, Promise<string>>();
const versions = new Map<string, number>();
/** Raised when every picture is dropped at once. */
let epoch = 0;

export function pictureVersion(path: string): number {
  return epoch + (versions.get(pictureKey(path)) ?? 0);
}

function remember(key: string, url: string): void {
  urls.delete(key);
  urls.set(key, url);
  while (urls.size > LIMIT) {
    const [oldest, old] = urls.entries().next().value as [string, string];
    urls.delete(oldest);
    URL.revokeObjectURL(old);
  }
}

/** The object URL of the picture at `path`, loaded through `load` when not kept. */
export function pictureUrl(path: string, load: (path: string) => Promise<Uint8Array>): Promise<string> {
  const key = pictureKey(path);
  const kept = urls.get(key);
  if (kept) {
    remember(key, kept);
    return Promise.resolve(kept);
  }
  let pending = loading.get(key);
  if (!pending) {
    const version = pictureVersion(path);
    pending = load(path).then((bytes) => {
      const url = URL.createObjectURL(new Blob([bytes as BlobPart], { type: imageType(path) ?? 'application/octet-stream' }));
      // A change while loading made these bytes stale: hand them out once, keep nothing.
      if (pictureVersion(path) === version) remember(key, url);
      return url;
    });
    loading.set(key, pending);
    const done = () => {
      if (loading.get(key) === pending) loading.delete(key);
    };
    pending.then(done, done);
  }
  return pending;
}

/** Forgets the pictures of `paths`, raising their versions; with no paths, forgets every picture. */
export function forgetPictures(paths?: readonly string[]): void {
  if (!paths) epoch++;
  const keys = paths ? paths.map(pictureKey) : [...urls.keys()];
  for (const key of keys) {
    if (paths) versions.set(key, (versions.get(key) ?? 0) + 1);
    const url = urls.get(key);
    if (url) URL.revokeObjectURL(url);
    urls.delete(key);
    loading.delete(key);
  }
}

/** How many pictures are kept (for tests). */
export function keptPictures(): number {
  return urls.size;
}
