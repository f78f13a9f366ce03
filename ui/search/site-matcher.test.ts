import { describe, expect, it } from 'vitest';
import { SiteMatcher } from './site-matcher';
import { DEFAULT_FIND_OPTIONS } from './replace';
import { matchFiles, type MatchRequest } from './matching';

/** A worker that answers only when told to, so a request can be left running. */
class FakeWorker {
  static made: FakeWorker[] = [];
  received: MatchRequest[] = [];
  terminated = false;
  onmessage: ((event: MessageEvent) => void) | null = null;
  onerror: (() => void) | null = null;
  files: never[] = [];
  constructor() {
    FakeWorker.made.push(this);
  }
  postMessage(request: MatchRequest) {
    this.received.push(request);
  }
  terminate() {
    this.terminated = true;
  }
  /** Answers the last find request the way the real worker would. */
  answer() {
    const files = this.received.find((r) => r.kind === 'files');
    const find = this.received.filter((r) => r.kind === 'find').at(-1);
    if (!files || files.kind !== 'files' || !find || find.kind !== 'find') throw new Error('nothing to answer');
    this.onmessage?.({ data: { id: find.id, found: matchFiles(files.files, find.find, find.options) } } as MessageEvent);
  }
}

const notes = [
  { path: '/v/a.md', relPath: 'a.md', text: 'alpha beta' },
  { path: '/v/b.md', relPath: 'b.md', text: 'gamma' },
];

describe('SiteMatcher', () => {
  it('ends a running request when a newer one comes and gives the new worker the notes', async () => {
    FakeWorker.made = [];
    const matcher = new SiteMatcher(() => new FakeWorker() as unknown as Worker);
    matcher.setFiles(notes);
    const stuck = matcher.find('(a+)+$', { ...DEFAULT_FIND_OPTIONS, regex: true });
    const latest = matcher.find('gamma', DEFAULT_FIND_OPTIONS);
    expect(await stuck).toBeNull();
    expect(FakeWorker.made).toHaveLength(2);
    expect(FakeWorker.made[0].terminated).toBe(true);
    FakeWorker.made[1].answer();
    expect((await latest)?.map((f) => f.file)).toEqual([1]);
  });

  it('keeps an idle worker for the next request', async () => {
    FakeWorker.made = [];
    const matcher = new SiteMatcher(() => new FakeWorker() as unknown as Worker);
    matcher.setFiles(notes);
    const first = matcher.find('alpha', DEFAULT_FIND_OPTIONS);
    FakeWorker.made[0].answer();
    await first;
    const second = matcher.find('beta', DEFAULT_FIND_OPTIONS);
    FakeWorker.made[0].answer();
    expect((await second)?.[0].matches[0].from).toBe(6);
    expect(FakeWorker.made).toHaveLength(1);
  });
});
