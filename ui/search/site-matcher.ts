// Runs site-wide matching off the main thread. A newer request ends a running one by ending its worker, so a
// pattern that runs away never blocks the window nor the next request. Without workers (tests) it matches
// in place.
import type { NoteText } from '../shell/records';
import type { FindOptions } from './replace';
import type { FileMatches } from './replace-plan';
import { matchFiles, type MatchAnswer, type MatchRequest } from './matching';

export class SiteMatcher {
  #files: NoteText[] = [];
  #worker: Worker | null = null;
  #next = 0;
  #pending: { id: number; resolve: (found: FileMatches[] | null) => void } | null = null;

  constructor(private readonly makeWorker: (() => Worker) | null = defaultWorker()) {}

  setFiles(files: NoteText[]): void {
    this.#files = files;
    this.#worker?.postMessage({ kind: 'files', files } satisfies MatchRequest);
  }

  /** The matches of `find`; null when a newer request or `dispose` ended this one. */
  find(find: string, options: FindOptions): Promise<FileMatches[] | null> {
    this.#supersede();
    if (!this.makeWorker) return Promise.resolve(matchFiles(this.#files, find, options));
    const worker = this.#ensureWorker();
    const id = ++this.#next;
    return new Promise((resolve) => {
      this.#pending = { id, resolve };
      worker.postMessage({ kind: 'find', id, find, options: { ...options } } satisfies MatchRequest);
    });
  }

  dispose(): void {
    this.#supersede();
    this.#worker?.terminate();
    this.#worker = null;
  }

  #supersede(): void {
    const pending = this.#pending;
    if (!pending) return;
    this.#pending = null;
    // The running worker may be stuck in a pattern: end it; the next request starts a fresh one.
    this.#worker?.terminate();
    this.#worker = null;
    pending.resolve(null);
  }

  #ensureWorker(): Worker {
    if (this.#worker) return this.#worker;
    const worker = this.makeWorker!();
    worker.onmessage = (event: MessageEvent<MatchAnswer>) => {
      const pending = this.#pending;
      if (!pending || pending.id !== event.data.id) return;
      this.#pending = null;
      pending.resolve(event.data.found);
    };
    worker.onerror = () => {
      const pending = this.#pending;
      this.#pending = null;
      pending?.resolve([]);
    };
    worker.postMessage({ kind: 'files', files: this.#files } satisfies MatchRequest);
    this.#worker = worker;
    return worker;
  }
}

function defaultWorker(): (() => Worker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./match.worker.ts', import.meta.url), { type: 'module' });
}
