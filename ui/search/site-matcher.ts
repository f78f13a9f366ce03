// Runs site-wide matching off the main thread, on texts the matching thread keeps between openings of the
// replace dialog: each opening asks the core only for the notes that changed since the last. A newer find
// ends an older one at its next slice; one stuck in a runaway pattern is ended with its thread, and a fresh
// thread reads the texts again. Without workers (tests) it matches in place.
import type { FindOptions } from './replace';
import { MatchEngine, serveMatchRequests, type FindAnswer, type MatchReply, type MatchRequest, type Plan } from './match-engine';

/** Where the core's packed texts come from: only those changed since the answer `since` names (all of them
 * for null). `read` answers them whole; `request`, where the app's scheme serves them, gives the request
 * whose answer is handed to the matching thread piece by piece as it arrives. */
export interface TextSource {
  read: (since: string | null) => Promise<Uint8Array>;
  request: ((since: string | null) => { url: string; headers: Record<string, string> }) | null;
}

/** How long a newer find waits for the thread to take it before the thread is taken for stuck. */
export const STUCK_MS = 1500;

type Waiting = { resolve: (value: never) => void; reject: (reason: Error) => void };

export class SiteMatcher {
  #worker: Worker | null = null;
  #inline: ((request: MatchRequest) => Promise<void>) | null = null;
  #since: string | null = null;
  #next = 0;
  #calls = new Map<number, Waiting>();
  #find: { call: number; find: string; options: FindOptions; resolve: (answer: FindAnswer | null) => void } | null = null;
  #watchdog: ReturnType<typeof setTimeout> | null = null;
  #loading: Promise<unknown> = Promise.resolve();

  constructor(private readonly source: TextSource, private readonly makeWorker: (() => Worker) | null = defaultWorker()) {}

  /** Starts the matching thread ahead of the first request, so it is ready when the texts come. */
  warm(): void {
    if (this.makeWorker) this.#ensureWorker();
  }

  /** Brings the kept texts up to date with the disk; answers how many notes there are. Loads run one after
   * another, so the texts never go back to an older answer. */
  load(): Promise<number> {
    const next = this.#loading.then(() => this.#load(true));
    this.#loading = next.catch(() => {});
    return next;
  }

  async #load(retry: boolean): Promise<number> {
    try {
      const { count, since } = await this.#loadCall(this.#since);
      this.#since = since;
      return count;
    } catch (error) {
      // The thread kept nothing; a full answer sets it right.
      this.#since = null;
      if (retry) return this.#load(false);
      throw error;
    }
  }

  async #loadCall(since: string | null): Promise<{ count: number; since: string }> {
    if (this.makeWorker && this.source.request) return this.#stream(this.source.request(since));
    const packed = await this.source.read(since);
    return this.#call({ kind: 'load', call: 0, packed }, [packed.buffer]);
  }

  // The request goes out from here at once, while the thread may still be starting (a worker's own fetch
  // waits for it, then for this thread to pass it on); the pieces are handed over, not copied, as they come.
  #stream({ url, headers }: { url: string; headers: Record<string, string> }): Promise<{ count: number; since: string }> {
    const answer = fetch(url, { headers });
    const worker = this.#ensureWorker();
    const reply = this.#call<{ count: number; since: string }>({ kind: 'open', call: 0 });
    const call = this.#next;
    void (async () => {
      let error: string | undefined;
      try {
        const response = await answer;
        if (!response.ok || !response.body) throw new Error(await response.text());
        const body = response.body.getReader();
        for (let piece = await body.read(); !piece.done; piece = await body.read()) {
          // A thread ended meanwhile takes no more; its calls were failed with it.
          if (this.#worker !== worker) return void body.cancel();
          const whole = piece.value.byteOffset === 0 && piece.value.byteLength === piece.value.buffer.byteLength;
          const owned = whole ? piece.value : piece.value.slice();
          worker.postMessage({ kind: 'piece', call, piece: owned } satisfies MatchRequest, [owned.buffer]);
        }
      } catch (failure) {
        error = failure instanceof Error ? failure.message : String(failure);
      }
      if (this.#worker === worker) worker.postMessage({ kind: 'close', call, error } satisfies MatchRequest);
    })();
    return reply;
  }

  /** The matches of `find`; null when a newer find or `dispose` ended this one. */
  find(find: string, options: FindOptions): Promise<FindAnswer | null> {
    const running = this.#find !== null;
    this.#find?.resolve(null);
    this.#find = null;
    const call = ++this.#next;
    return new Promise((resolve) => {
      this.#find = { call, find, options: { ...options }, resolve };
      this.#send({ kind: 'find', call, find, options: { ...options } });
      if (running && this.makeWorker) this.#arm(call);
    });
  }

  /** The changes of the drawn answer `id`: its matches minus `excluded`, with `replace` put in. */
  plan(id: number, excluded: ReadonlySet<string>, replace: string, regex: boolean): Promise<Plan> {
    return this.#call<Plan>({ kind: 'plan', call: 0, id, excluded: [...excluded], replace, regex });
  }

  dispose(): void {
    this.#find?.resolve(null);
    this.#find = null;
    this.#stop(new Error('The matcher was closed.'));
  }

  #call<T>(request: MatchRequest, transfer: Transferable[] = []): Promise<T> {
    const call = ++this.#next;
    return new Promise<T>((resolve, reject) => {
      this.#calls.set(call, { resolve: resolve as (value: never) => void, reject });
      this.#send({ ...request, call }, transfer);
    });
  }

  #send(request: MatchRequest, transfer: Transferable[] = []): void {
    if (!this.makeWorker) {
      this.#runInPlace(request);
      return;
    }
    this.#ensureWorker().postMessage(request, transfer);
  }

  #runInPlace(request: MatchRequest): void {
    this.#inline ??= serveMatchRequests(new MatchEngine(), (reply) => this.#settle(reply));
    void this.#inline(request);
  }

  #settle(message: MatchReply): void {
    if ('started' in message) {
      if (this.#find?.call === message.call) this.#disarm();
      return;
    }
    if (this.#find?.call === message.call) {
      const { resolve } = this.#find;
      this.#find = null;
      resolve(message.ok ? (message.value as FindAnswer) : { id: message.call, files: [], total: 0 });
      return;
    }
    const waiting = this.#calls.get(message.call);
    if (!waiting) return;
    this.#calls.delete(message.call);
    if (message.ok) waiting.resolve(message.value as never);
    else waiting.reject(new Error(message.error));
  }

  #ensureWorker(): Worker {
    if (this.#worker) return this.#worker;
    const worker = this.makeWorker!();
    worker.onmessage = (event: MessageEvent<MatchReply>) => this.#settle(event.data);
    worker.onerror = () => {
      const find = this.#find;
      this.#find = null;
      this.#stop(new Error('The matcher stopped.'));
      find?.resolve({ id: find.call, files: [], total: 0 });
    };
    this.#worker = worker;
    return worker;
  }

  // The running find may be stuck in a runaway pattern: give the newer one a while to be taken.
  #arm(call: number): void {
    this.#disarm();
    this.#watchdog = setTimeout(() => {
      this.#watchdog = null;
      if (this.#find?.call === call) void this.#restart();
    }, STUCK_MS);
  }

  #disarm(): void {
    if (this.#watchdog !== null) clearTimeout(this.#watchdog);
    this.#watchdog = null;
  }

  // Ends the stuck thread, reads the texts into a fresh one and asks it the latest find again.
  async #restart(): Promise<void> {
    const find = this.#find;
    this.#stop(new Error('The matcher was restarted.'));
    try {
      await this.load();
    } catch {
      // The find below answers with nothing.
    }
    if (find && this.#find === find) this.#send({ kind: 'find', call: find.call, find: find.find, options: find.options });
  }

  #stop(reason: Error): void {
    this.#disarm();
    this.#worker?.terminate();
    this.#worker = null;
    this.#inline = null;
    this.#since = null;
    for (const waiting of this.#calls.values()) waiting.reject(reason);
    this.#calls.clear();
  }
}

function defaultWorker(): (() => Worker) | null {
  if (typeof Worker === 'undefined') return null;
  return () => new Worker(new URL('./match.worker.ts', import.meta.url), { type: 'module' });
}
