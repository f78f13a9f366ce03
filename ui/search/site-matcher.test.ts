import { afterEach, describe, expect, it, vi } from 'vitest';
import { SiteMatcher, STUCK_MS } from './site-matcher';
import { MatchEngine, serveMatchRequests, type MatchRequest } from './match-engine';
import { DEFAULT_FIND_OPTIONS } from './replace';
import { packNoteTexts } from './test-support';

/** A matching thread that serves its requests with the real engine, unless it is told to be stuck. */
class FakeWorker {
  static made: FakeWorker[] = [];
  stuck = false;
  terminated = false;
  received: MatchRequest[] = [];
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  #serve = serveMatchRequests(new MatchEngine(), (reply) => this.onmessage?.({ data: reply } as MessageEvent));
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: MatchRequest) {
    this.received.push(request);
    if (!this.stuck) queueMicrotask(() => void this.#serve(request));
  }
  terminate() {
    this.terminated = true;
  }
}

const notes = [
  { path: '/v/a.md', relPath: 'a.md', text: 'alpha beta' },
  { path: '/v/b.md', relPath: 'b.md', text: 'gamma' },
];

function setup(answer: (since: string | null) => Uint8Array = () => packNoteTexts(String(loads.length), notes)) {
  FakeWorker.made = [];
  loads = [];
  const read = async (since: string | null) => {
    loads.push(since);
    return answer(since);
  };
  const matcher = new SiteMatcher({ read, request: null }, () => new FakeWorker() as unknown as Worker);
  return matcher;
}
let loads: (string | null)[] = [];

describe('SiteMatcher', () => {
  afterEach(() => vi.useRealTimers());

  it('asks only for what changed since its last answer, and asks for everything again when an answer does not fit', async () => {
    const matcher = setup((since) =>
      since === '2' ? packNoteTexts('3', [{ path: '/v/unknown.md', relPath: 'unknown.md' }]) : packNoteTexts(String(loads.length), notes));
    expect(await matcher.load()).toBe(2);
    expect(await matcher.load()).toBe(2);
    // The thread was never sent unknown.md: the answer is refused, and a full one asked for.
    expect(await matcher.load()).toBe(2);
    expect(loads).toEqual([null, '1', '2', null]);
  });

  it('a newer find ends the older one; the thread that takes it is kept with its texts', async () => {
    const matcher = setup();
    await matcher.load();
    const older = matcher.find('alpha', DEFAULT_FIND_OPTIONS);
    const newer = matcher.find('gamma', DEFAULT_FIND_OPTIONS);
    expect(await older).toBeNull();
    expect((await newer)?.files.map((f) => f.relPath)).toEqual(['b.md']);
    expect(FakeWorker.made).toHaveLength(1);
    expect(FakeWorker.made[0].terminated).toBe(false);
    expect(loads).toEqual([null]);
  });

  it('ends a thread stuck in a pattern, reads every text into a fresh one and answers the newer find there', async () => {
    vi.useFakeTimers();
    const matcher = setup();
    await matcher.load();
    FakeWorker.made[0].stuck = true;
    const runaway = matcher.find('(a+)+$', { ...DEFAULT_FIND_OPTIONS, regex: true });
    const newer = matcher.find('beta', DEFAULT_FIND_OPTIONS);
    expect(await runaway).toBeNull();
    await vi.advanceTimersByTimeAsync(STUCK_MS);
    const answer = await newer;
    expect(FakeWorker.made[0].terminated).toBe(true);
    expect(loads).toEqual([null, null]);
    expect(answer?.files.map((f) => [f.relPath, f.starts])).toEqual([['a.md', [6]]]);
  });

  it('plans from the answer the dialog drew', async () => {
    const matcher = setup();
    await matcher.load();
    const answer = (await matcher.find('a', DEFAULT_FIND_OPTIONS))!;
    const plan = await matcher.plan(answer.id, new Set(), 'A', false);
    expect(plan.changes.map((c) => c.after)).toEqual(['AlphA betA', 'gAmmA']);
  });
});

describe('SiteMatcher reading through the app scheme', () => {
  afterEach(() => vi.unstubAllGlobals());

  /** A fetch that answers `bodies` in turn, each cut into pieces of `size` bytes (a string: refused with it). */
  function stubFetch(bodies: (Uint8Array | string)[], size: number) {
    const asked: string[] = [];
    vi.stubGlobal('fetch', vi.fn(async (url: string) => {
      asked.push(url);
      const body = bodies.shift()!;
      if (typeof body === 'string') return new Response(body, { status: 422 });
      let at = 0;
      const stream = new ReadableStream<Uint8Array>({
        pull(controller) {
          if (at >= body.length) return controller.close();
          controller.enqueue(body.slice(at, (at += size)));
        },
      });
      return new Response(stream);
    }));
    FakeWorker.made = [];
    const matcher = new SiteMatcher(
      { read: async () => { throw new Error('read whole'); }, request: (since) => ({ url: `texts?since=${since}`, headers: {} }) },
      () => new FakeWorker() as unknown as Worker,
    );
    return { matcher, asked };
  }

  // A piece boundary inside the head, inside a text and inside a character of more than one byte.
  const cut = [{ path: '/v/a.md', relPath: 'a.md', text: 'ünïcödé alpha' }, { path: '/v/b.md', relPath: 'b.md', text: 'gamma beta' }];

  it.each([1, 3, 7, 4096])('takes the answer in pieces of %i bytes, the texts whole', async (size) => {
    const { matcher, asked } = stubFetch([packNoteTexts('1', cut), packNoteTexts('2', [cut[0], { ...cut[1], text: undefined }])], size);
    expect(await matcher.load()).toBe(2);
    expect(await matcher.load()).toBe(2);
    expect(asked).toEqual(['texts?since=null', 'texts?since=1']);
    const answer = await matcher.find('alpha|beta', { ...DEFAULT_FIND_OPTIONS, regex: true });
    expect(answer?.files.map((f) => [f.relPath, f.starts])).toEqual([['a.md', [8]], ['b.md', [6]]]);
    expect(FakeWorker.made).toHaveLength(1);
  });

  it('fails with the core\'s message, and after a bad answer asks for every text', async () => {
    const { matcher, asked } = stubFetch(['Velk could not read it.', 'Velk could not read it.'], 5);
    await expect(matcher.load()).rejects.toThrow('Velk could not read it.');
    const broken = packNoteTexts('1', cut).slice(0, 30);
    const again = stubFetch([packNoteTexts('1', cut), broken, packNoteTexts('3', cut)], 5);
    expect(await again.matcher.load()).toBe(2);
    expect(await again.matcher.load()).toBe(2);
    expect(again.asked).toEqual(['texts?since=null', 'texts?since=1', 'texts?since=null']);
    expect(asked).toHaveLength(2);
  });
});
