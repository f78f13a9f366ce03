import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPrefs } from './prefs';

function setup(file: unknown = { recentVaults: ['/a'], wordGoals: { x: 1 } }) {
  const prefsSet = vi.fn(async (_: unknown) => null);
  const prefsGet = vi.fn(async () => file);
  const storage = window.localStorage;
  return { prefsSet, prefs: createPrefs({ prefsGet, prefsSet }, storage), storage };
}

describe('preferences mirror', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
  });
  afterEach(() => vi.useRealTimers());

  it('writes back only the keys it changed, so keys it never touched survive in the file', async () => {
    const { prefs, prefsSet } = setup();
    await prefs.loadPrefs();
    await prefs.patchPrefs({ lastVault: '/v' });
    await vi.advanceTimersByTimeAsync(200);
    expect(prefsSet).toHaveBeenCalledTimes(1);
    expect(prefsSet.mock.calls[0][0]).toEqual({ lastVault: '/v' });
    expect(prefs.getPref('recentVaults')).toEqual(['/a']);
  });

  it('gathers patches 100 ms apart into one write 200 ms after the last', async () => {
    const { prefs, prefsSet } = setup();
    await prefs.loadPrefs();
    await prefs.patchPrefs({ wordGoals: { y: 2 } });
    await vi.advanceTimersByTimeAsync(100);
    await prefs.patchPrefs({ lastVault: '/v' });
    await vi.advanceTimersByTimeAsync(199);
    expect(prefsSet).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(prefsSet).toHaveBeenCalledTimes(1);
    expect(prefsSet.mock.calls[0][0]).toEqual({ wordGoals: { y: 2 }, lastVault: '/v' });
  });

  it('writes a patch still waiting for its delay when flushed, and only once', async () => {
    const { prefs, prefsSet } = setup();
    await prefs.flushPrefs();
    expect(prefsSet).not.toHaveBeenCalled();
    await prefs.patchPrefs({ wordGoals: { y: 2 } });
    await prefs.flushPrefs();
    expect(prefsSet.mock.calls).toEqual([[{ wordGoals: { y: 2 } }]]);
    await vi.advanceTimersByTimeAsync(500);
    expect(prefsSet).toHaveBeenCalledTimes(1);
  });

  it('writes at once when asked, and a later write does not repeat settled keys', async () => {
    const { prefs, prefsSet } = setup();
    await prefs.patchPrefs({ settings: { fontSize: 16 } }, { now: true });
    expect(prefsSet.mock.calls[0][0]).toEqual({ settings: { fontSize: 16 } });
    await prefs.patchPrefs({ lastVault: null }, { now: true });
    expect(prefsSet.mock.calls[1][0]).toEqual({ lastVault: null });
  });

  it('an unreadable file gives an empty mirror whose writes still carry only the changed keys', async () => {
    const prefsSet = vi.fn(async (_: unknown) => null);
    const prefs = createPrefs({ prefsGet: () => Promise.reject('expected value at line 1 column 1'), prefsSet }, localStorage);
    await prefs.loadPrefs();
    expect(prefs.prefsLoaded()).toBe(true);
    expect(prefs.getPref('recentVaults')).toBeUndefined();
    await prefs.patchPrefs({ wordGoals: {} }, { now: true });
    expect(prefsSet.mock.calls[0][0]).toEqual({ wordGoals: {} });
  });

  it.each([[null], [[1, 2]], ['text']])('a reply %j that is not an object gives an empty mirror', async (reply) => {
    const { prefs } = setup(reply);
    await prefs.loadPrefs();
    expect(prefs.prefsLoaded()).toBe(true);
    expect(prefs.getPref('0')).toBeUndefined();
  });

  it('carries keys of a failed write into the next one', async () => {
    const prefsSet = vi.fn().mockRejectedValueOnce('disk full').mockResolvedValue(null);
    const prefs = createPrefs({ prefsGet: async () => ({}), prefsSet }, localStorage);
    await prefs.patchPrefs({ a: 1 }, { now: true });
    await prefs.patchPrefs({ b: 2 }, { now: true });
    expect(prefsSet.mock.calls[1][0]).toEqual({ a: 1, b: 2 });
  });

  it('keeps a change made before the file was read, and never writes it as null', async () => {
    const { prefs, prefsSet } = setup({ lastVault: '/old', recentVaults: ['/a'] });
    await prefs.patchPrefs({ lastVault: '/new' });
    await prefs.loadPrefs();
    expect(prefs.getPref('lastVault')).toBe('/new');
    expect(prefs.getPref('recentVaults')).toEqual(['/a']);
    await vi.advanceTimersByTimeAsync(200);
    expect(prefsSet.mock.calls).toEqual([[{ lastVault: '/new' }]]);
  });

  it('mirrors the start-up keys in local storage', async () => {
    const { prefs, storage } = setup();
    await prefs.patchPrefs({ settings: { fontSize: 16 }, recentVaults: ['/v'], lastVault: '/v' });
    expect(storage.getItem('velk.settings')).toBe('{"fontSize":16}');
    expect(storage.getItem('velk.recentVaults')).toBe('["/v"]');
    expect(storage.getItem('velk.vault')).toBe('/v');
    await prefs.patchPrefs({ lastVault: null });
    expect(storage.getItem('velk.vault')).toBeNull();
  });
});
