// The search dialog's query: debounced requests, of which only the latest may change the state.
import type { SearchHit } from '../lib/records';

export interface SearchSettings {
  minChars: number;
  debounceMs: number;
  limit: number;
}

export type SearchNotes = (query: string, limit: number) => Promise<SearchHit[]>;

export class SearchQuery {
  results = $state.raw<SearchHit[]>([]);
  selected = $state(0);
  loading = $state(false);
  searched = $state(false);
  /** The trimmed query the current results or texts are for. */
  shownQuery = $state('');

  #timer: ReturnType<typeof setTimeout> | null = null;
  #request = 0;

  constructor(private readonly search: SearchNotes, private readonly settings: () => SearchSettings) {}

  /** Takes a new query text. */
  set(query: string): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    const trimmed = query.trim();
    const { minChars, debounceMs } = this.settings();
    if (trimmed.length < minChars) {
      this.#request++;
      this.results = [];
      this.selected = 0;
      this.loading = false;
      this.searched = false;
      this.shownQuery = trimmed;
      return;
    }
    this.loading = true;
    this.searched = false;
    this.#timer = setTimeout(() => {
      this.#timer = null;
      void this.#run(trimmed);
    }, debounceMs);
  }

  async #run(query: string): Promise<void> {
    const request = ++this.#request;
    let hits: SearchHit[] = [];
    try {
      hits = await this.search(query, this.settings().limit);
    } catch {
      hits = [];
    }
    if (request !== this.#request) return;
    this.results = hits;
    this.selected = 0;
    this.searched = true;
    this.shownQuery = query;
    if (this.#timer === null) this.loading = false;
  }

  move(step: number): void {
    this.selected = Math.max(0, Math.min(this.results.length - 1, this.selected + step));
  }

  dispose(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#request++;
  }
}

/** The snippet cut into pieces, with every case-insensitive occurrence of `query` marked. */
export function markedPieces(snippet: string, query: string): { text: string; mark: boolean }[] {
  const needle = query.trim().toLowerCase();
  if (!needle) return [{ text: snippet, mark: false }];
  const lower = snippet.toLowerCase();
  const pieces: { text: string; mark: boolean }[] = [];
  let at = 0;
  // Lower-casing can change a text's length; then marks are left out rather than put in the wrong place.
  if (lower.length !== snippet.length) return [{ text: snippet, mark: false }];
  for (let hit = lower.indexOf(needle); hit >= 0; hit = lower.indexOf(needle, hit + needle.length)) {
    if (hit > at) pieces.push({ text: snippet.slice(at, hit), mark: false });
    pieces.push({ text: snippet.slice(hit, hit + needle.length), mark: true });
    at = hit + needle.length;
  }
  if (at < snippet.length) pieces.push({ text: snippet.slice(at), mark: false });
  return pieces;
}
