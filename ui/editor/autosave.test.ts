import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AUTOSAVE_MAX_WAIT_MS, autosaveDelay, BACKUP_IDLE_MS, BACKUP_MAX_WAIT_MS, createPacedTimer } from './autosave';

/** Types one key at each of `keys` (ms from now) into '/v/a.md' and answers when `run` fired, in ms from now. */
function typeAt(keys: number[], idle: number, maxWait: number, path = '/v/a.md'): number[] {
  const start = Date.now();
  const runs: number[] = [];
  const timer = createPacedTimer({ idle: () => idle, maxWait: () => maxWait, run: () => runs.push(Date.now() - start) });
  let now = 0;
  for (const at of keys) {
    vi.advanceTimersByTime(at - now);
    now = at;
    timer.changed(path, true);
  }
  vi.advanceTimersByTime(maxWait + idle);
  return runs;
}

const every = (step: number, until: number, from = 0) =>
  Array.from({ length: Math.floor((until - from) / step) + 1 }, (_, i) => from + i * step);

describe('autosave', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[unknown, number]>([
    [undefined, 900], [0, 900], [Number.NaN, 900], ['2000', 900], [100, 300], [1200, 1200], [9000, 5000],
  ])('a setting of %s waits %i ms', (value, ms) => {
    expect(autosaveDelay(value)).toBe(ms);
  });

  it.each<[string, number[], number[]]>([
    ['a pause after 3 s of typing saves once, 900 ms after the last key', every(100, 3000), [3900]],
    ['12 s of typing without a pause saves every 5 s and after the last key', every(100, 12_000), [5000, 10_000, 12_900]],
    ['typing that pauses just short of the delay still saves every 5 s', every(850, 11_900), [5000, 10_100, 12_800]],
  ])('%s', (_, keys, saves) => {
    expect(typeAt(keys, 900, AUTOSAVE_MAX_WAIT_MS)).toEqual(saves);
  });

  it.each<[string, number[], number[]]>([
    ['a burst is copied 300 ms after its last key', every(60, 600), [900]],
    ['steady typing is copied every 2 s', every(50, 5000), [2000, 4000, 5300]],
    ['two bursts apart are copied each', [...every(100, 500), ...every(100, 1800, 1000)], [800, 2100]],
  ])('recovery copies: %s', (_, keys, copies) => {
    expect(typeAt(keys, BACKUP_IDLE_MS, BACKUP_MAX_WAIT_MS)).toEqual(copies);
  });

  // Whatever the typing, a kill at any moment after the first second loses only keys of the last 2 s: every key
  // typed after the last copy is younger than 2 s.
  it.each<[string, number[]]>([
    ['steady keys', every(40, 8000)],
    ['pauses just short of the idle wait', every(290, 8000)],
    ['bursts and pauses', every(700, 8000).flatMap((t) => every(45, t + 400, t))],
    ['irregular keys', every(1, 8000).filter((t) => (t * 7919) % 613 < 9)],
  ])('a crash loses at most 2 s of %s', (_, keys) => {
    const copies = typeAt(keys, BACKUP_IDLE_MS, BACKUP_MAX_WAIT_MS);
    for (let crash = 1000; crash <= 8000; crash += 5) {
      const lastCopy = Math.max(-1, ...copies.filter((c) => c <= crash));
      const firstLost = keys.find((k) => k > lastCopy && k <= crash);
      if (firstLost !== undefined) expect(crash - firstLost, `crash at ${crash} ms`).toBeLessThanOrEqual(BACKUP_MAX_WAIT_MS);
    }
  });

  it('cancels only its own path, stops when clean, and runs the pending path before another', () => {
    const run = vi.fn();
    const timer = createPacedTimer({ idle: () => 900, maxWait: () => 5000, run });
    timer.changed('/v/a.md', true);
    timer.cancel('/v/b.md');
    vi.advanceTimersByTime(900);
    expect(run.mock.calls).toEqual([['/v/a.md']]);

    timer.changed('/v/a.md', true);
    timer.changed('/v/a.md', false);
    vi.advanceTimersByTime(5000);
    expect(run).toHaveBeenCalledTimes(1);

    timer.changed('/v/a.md', true);
    timer.changed('/v/b.md', true);
    expect(run.mock.calls.at(-1)).toEqual(['/v/a.md']);
    timer.rename('/v/b.md', '/v/c.md');
    timer.flush();
    expect(run.mock.calls.at(-1)).toEqual(['/v/c.md']);
    expect(timer.pendingPath()).toBeNull();
  });
});
