import { describe, expect, it, vi } from 'vitest';
import { CHECK_INTERVAL_MS, Updater, type UpdaterDeps } from './updates.svelte';
import type { UpdateOffer } from '../lib/records';

const NOW = 1_800_000_000_000;

function updater(answer: UpdateOffer | null | Error, over: Partial<UpdaterDeps> = {}) {
  let last: unknown = undefined;
  const deps = {
    check: vi.fn(async () => {
      if (answer instanceof Error) throw answer.message;
      return answer;
    }),
    canSelfUpdate: vi.fn(async () => false),
    links: vi.fn(async () => ({ download: 'https://velk.test/download', docs: 'https://velk.test/docs', changelog: 'https://velk.test/changelog' })),
    openUrl: vi.fn(async () => null),
    lastCheck: () => last,
    setLastCheck: vi.fn((ms: number) => (last = ms)),
    notify: vi.fn(),
    now: () => NOW,
    ...over,
  };
  return { u: new Updater(deps), deps, setLast: (ms: unknown) => (last = ms) };
}

const offer: UpdateOffer = { version: '0.2.0', notes: '  Faster search.\n', date: null };

describe('the check at start', () => {
  it.each([
    ['never checked', undefined, true],
    ['a minute ago', NOW - 60_000, false],
    ['just under a day ago', NOW - CHECK_INTERVAL_MS + 1, false],
    ['a day ago', NOW - CHECK_INTERVAL_MS, true],
    ['a week ago', NOW - 7 * CHECK_INTERVAL_MS, true],
    ['stamped in the future', NOW + 3_600_000, true],
    ['not a number', 'yesterday', true],
  ])('%s: checks %s', async (_name, last, checks) => {
    const { u, deps, setLast } = updater(null);
    setLast(last);
    await u.checkOnStart();
    expect(deps.check).toHaveBeenCalledTimes(checks ? 1 : 0);
  });

  it('checks once when started twice within a day, while the command always checks', async () => {
    const { u, deps } = updater(null);
    await u.checkOnStart();
    await u.checkOnStart();
    expect(deps.check).toHaveBeenCalledTimes(1);
    await u.check(true);
    await u.check(true);
    expect(deps.check).toHaveBeenCalledTimes(3);
  });

  it('is silent about nothing new and about failures', async () => {
    for (const answer of [null, new Error('offline')]) {
      const { u, deps } = updater(answer);
      await u.checkOnStart();
      expect(deps.notify).not.toHaveBeenCalled();
      expect(deps.setLastCheck).toHaveBeenCalledWith(NOW);
    }
  });
});

describe('a check on demand', () => {
  it('says the program is up to date', async () => {
    const { u, deps } = updater(null);
    await u.check(true);
    expect(deps.notify).toHaveBeenCalledWith('Velk is up to date.', 'success');
    expect([u.upToDate, u.available, u.checking]).toEqual([true, null, false]);
  });

  it('says why it failed and still records the check', async () => {
    const { u, deps } = updater(new Error('Velk could not reach its update server.'));
    await u.check(true);
    expect(deps.notify).toHaveBeenCalledWith('Could not check for updates: Velk could not reach its update server.', 'error');
    expect(deps.setLastCheck).toHaveBeenCalledWith(NOW);
    expect(u.checking).toBe(false);
  });

  it('offers a newer release with trimmed notes, from the download page', async () => {
    const { u, deps } = updater(offer);
    await u.check(true);
    expect(u.available).toEqual({ version: '0.2.0', notes: 'Faster search.' });
    expect(u.selfUpdate).toBe(false);
    expect(deps.notify).not.toHaveBeenCalled();
    u.dismiss();
    expect(u.available).toBeNull();
    await u.check(false);
    expect(u.available?.version).toBe('0.2.0');
    expect(deps.canSelfUpdate).toHaveBeenCalledTimes(1);
  });

  it('counts a failing self-update question as no', async () => {
    const { u } = updater(offer, { canSelfUpdate: async () => Promise.reject('no such command') });
    await u.check(false);
    expect(u.selfUpdate).toBe(false);
  });

  it('runs one check at a time', async () => {
    let finish!: (v: UpdateOffer | null) => void;
    const { u, deps } = updater(null, { check: vi.fn(() => new Promise<UpdateOffer | null>((r) => (finish = r))) });
    const first = u.check(true);
    await u.check(true);
    expect(deps.check).toHaveBeenCalledTimes(1);
    finish(null);
    await first;
  });
});

describe('opening the product pages', () => {
  it('opens the download page and says when the browser cannot be started', async () => {
    const { u, deps } = updater(offer);
    await u.openPage('download');
    expect(deps.openUrl).toHaveBeenCalledWith('https://velk.test/download');
    vi.mocked(deps.openUrl).mockRejectedValueOnce('no browser');
    await u.openPage('docs');
    expect(deps.notify).toHaveBeenCalledWith('Could not open https://velk.test/docs: no browser', 'error');
  });
});
