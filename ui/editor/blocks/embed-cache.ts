// The data behind preview cards: at most 50 answers kept, one request per key in flight, and a key that
// failed answers "recently failed" at once for five minutes.

const LIMIT = 50;
const FAILURE_MS = 300_000;

export class EmbedCache {
  #values = new Map<string, unknown>();
  #inFlight = new Map<string, Promise<unknown>>();
  #failed = new Map<string, number>();

  constructor(readonly now: () => number = () => Date.now()) {}

  /** The cached value of `key`, else `load`'s answer, shared by concurrent callers. */
  get<T>(key: string, load: () => Promise<T>): Promise<T> {
    if (this.#values.has(key)) return Promise.resolve(this.#values.get(key) as T);
    const failedAt = this.#failed.get(key);
    if (failedAt !== undefined && this.now() - failedAt < FAILURE_MS) return Promise.reject(new Error('recently failed'));
    const pending = this.#inFlight.get(key);
    if (pending) return pending as Promise<T>;
    const request = load().then(
      (value) => {
        this.#inFlight.delete(key);
        this.#failed.delete(key);
        if (this.#values.size >= LIMIT) this.#values.delete(this.#values.keys().next().value as string);
        this.#values.set(key, value);
        return value;
      },
      (error) => {
        this.#inFlight.delete(key);
        this.#failed.set(key, this.now());
        throw error;
      },
    );
    this.#inFlight.set(key, request);
    return request;
  }

  get size(): number {
    return this.#values.size;
  }
}

export const embedCache = new EmbedCache();

async function request(address: string, accept: string): Promise<Response> {
  const response = await fetch(address, { headers: { Accept: accept }, credentials: 'omit', redirect: 'follow' });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  return response;
}

export const fetchJson = async (address: string, accept = 'application/json') => (await request(address, accept)).json() as Promise<unknown>;
export const fetchPage = async (address: string) => (await request(address, 'text/html')).text();

export interface LinkPreview {
  title: string;
  description: string;
  image: string;
  siteName: string;
  host: string;
}

/** The preview of a page from its HTML, parsed inertly; every field is plain text. */
export function readLinkPreview(html: string, address: string): LinkPreview {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  const meta = (key: string) =>
    doc.querySelector(`meta[property="${key}"], meta[name="${key}"]`)?.getAttribute('content')?.trim() ?? '';
  const hostName = new URL(address).hostname;
  const image = meta('og:image');
  let imageUrl = '';
  try {
    const resolved = image ? new URL(image, address) : null;
    if (resolved && (resolved.protocol === 'https:' || resolved.protocol === 'http:')) imageUrl = resolved.href;
  } catch {
    // No image.
  }
  return {
    title: meta('og:title') || doc.title.trim() || hostName,
    description: meta('og:description') || meta('description'),
    image: imageUrl,
    siteName: meta('og:site_name') || hostName,
    host: hostName,
  };
}

/** A count as shown on cards: 1234 → 1.2k, 3000 → 3k. */
export function formatCount(n: number): string {
  if (n < 1000) return String(n);
  return `${(n / 1000).toFixed(1).replace(/\.0$/, '')}k`;
}
