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
