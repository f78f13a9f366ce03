import { beforeEach, describe, expect, it, vi } from 'vitest';
import { createPrefs } from './prefs';
import { SettingsStore } from './settings.svelte';

function setup(file: Record<string, unknown>) {
  const prefsSet = vi.fn(async (_: unknown) => null);
  const prefs = createPrefs({ prefsGet: async () => file, prefsSet }, localStorage);
  const apply = vi.fn();
  return { prefs, prefsSet, apply, store: new SettingsStore(prefs, () => localStorage, apply) };
}

describe('settings store', () => {
  beforeEach(() => localStorage.clear());

  it('migrates old settings from local storage without saving before the preferences are loaded', async () => {
    localStorage.setItem('velk.settings', JSON.stringify({ spellcheck: false, fontSize: 18 }));
    const { store, prefsSet } = setup({});
    store.load();
    expect(store.values).toMatchObject({ spellcheck: true, settingsVersion: 2, fontSize: 18 });
    expect(prefsSet).not.toHaveBeenCalled();
  });

  it('saves migrated settings at once when they came from loaded preferences', async () => {
    const { store, prefs, prefsSet } = setup({ settings: { spellcheck: false, fontSize: 18 } });
    await prefs.loadPrefs();
    store.load();
    await vi.waitFor(() => expect(prefsSet).toHaveBeenCalledTimes(1), { timeout: 30_000 });
    const sent = prefsSet.mock.calls[0][0] as { settings: Record<string, unknown> };
    expect(Object.keys(sent)).toEqual(['settings']);
    expect(sent.settings).toMatchObject({ spellcheck: true, settingsVersion: 2, fontSize: 18 });
    expect(JSON.parse(localStorage.getItem('velk.settings')!)).toMatchObject({ settingsVersion: 2 });
  });

  it('prefers the preferences file over local storage, and keeps the values when neither reads', async () => {
    localStorage.setItem('velk.settings', JSON.stringify({ fontSize: 13, settingsVersion: 2 }));
    const { store, prefs } = setup({ settings: { fontSize: 19, settingsVersion: 2 } });
    store.load();
    expect(store.values.fontSize).toBe(13);
    await prefs.loadPrefs();
    store.load();
    expect(store.values.fontSize).toBe(19);

    localStorage.setItem('velk.settings', '{oops');
    const other = setup({});
    other.store.values.fontSize = 17;
    other.store.load();
    expect(other.store.values.fontSize).toBe(17);
  });

  it('reset keeps onboarding, snippets and stock keys and saves', async () => {
    const { store, prefsSet, apply } = setup({});
    Object.assign(store.values, { hasOnboarded: true, pexelsKey: 'k', fontSize: 20, accent: 'nord' });
    store.values.textSnippets = [{ id: 'mine', name: 'Mine', body: 'x' }];
    await store.reset();
    expect(store.values).toMatchObject({ hasOnboarded: true, pexelsKey: 'k', fontSize: 15.5, accent: 'manuscript' });
    expect(store.values.textSnippets).toEqual([{ id: 'mine', name: 'Mine', body: 'x' }]);
    expect(prefsSet).toHaveBeenCalledTimes(1);
    expect(apply).toHaveBeenCalled();
  });

  it('gives the SEO thresholds as ordered pairs', () => {
    const { store } = setup({});
    Object.assign(store.values, { seoTitleMin: 70, seoTitleMax: 50, seoDensityMin: 1, seoDensityMax: 3 });
    expect(store.seoThresholds).toEqual({ title: [50, 70], description: [120, 160], density: [1, 3] });
  });
});

describe('settings changes', () => {
  it('update lays the patch over a new object and saves only the settings key', async () => {
    const { store, prefsSet, apply } = setup({});
    const before = store.values;
    await store.update({ fontSize: 18 });
    expect(store.values).not.toBe(before);
    expect(before.fontSize).toBe(15.5);
    expect(store.values.fontSize).toBe(18);
    expect(Object.keys(prefsSet.mock.calls[0][0] as object)).toEqual(['settings']);
    expect(apply).toHaveBeenCalledWith(store.values);
  });
});
