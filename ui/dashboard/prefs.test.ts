import { describe, expect, it } from 'vitest';
import { setPathCaseFolding } from '../lib/paths';
import { dashPrefsKey, loadDashPrefs, readDashPrefs, storeDashPrefs } from './prefs';
import { EMPTY_SELECTION, keepShown, selectAll, selectRange, toggleSelected } from './selection';

describe('stored sort and view', () => {
  it.each<[string | null, boolean, string, string]>([
    [null, false, 'newest', 'cards'],
    [null, true, 'sidebar', 'list'],
    ['{not json', false, 'newest', 'cards'],
    ['{not json', true, 'sidebar', 'list'],
    ['[1]', false, 'newest', 'cards'],
    ['{"sort":"title","view":"list"}', false, 'title', 'list'],
    ['{"sort":"bogus","view":"grid"}', false, 'newest', 'cards'],
    ['{"sort":"sidebar"}', false, 'newest', 'list'],
    ['{"sort":"sidebar","view":"list"}', false, 'newest', 'list'],
    ['{"sort":"sidebar","view":"cards"}', true, 'newest', 'cards'],
    ['{"sort":"order","view":"cards"}', false, 'newest', 'cards'],
    ['{"sort":"order"}', false, 'newest', 'cards'],
    ['{"sort":"order","view":"list"}', false, 'order', 'list'],
    ['{"sort":"title"}', true, 'title', 'list'],
  ])('%s on sidebar docs %s loads as %s %s', (text, sidebarDocs, sort, view) => {
    expect(readDashPrefs(text, sidebarDocs)).toEqual({ sort, view });
  });

  it('keys by the exact content root and survives a failing storage', () => {
    setPathCaseFolding(false);
    expect(dashPrefsKey('/x/Site', 'blog')).toBe('velk.dashPrefs./x/Site.blog');
    expect(dashPrefsKey('/x/Site', 'blog')).not.toBe(dashPrefsKey('/x/site', 'blog'));
    const broken = { getItem: () => { throw new Error('denied'); }, setItem: () => { throw new Error('full'); } } as unknown as Storage;
    expect(loadDashPrefs(broken, 'k', false)).toEqual({ sort: 'newest', view: 'cards' });
    expect(() => storeDashPrefs(broken, 'k', { sort: 'title', view: 'list' })).not.toThrow();
    const kept = new Map<string, string>();
    const storage = { getItem: (k: string) => kept.get(k) ?? null, setItem: (k: string, v: string) => void kept.set(k, v) } as unknown as Storage;
    storeDashPrefs(storage, 'k', { sort: 'title', view: 'list' });
    expect(loadDashPrefs(storage, 'k', false)).toEqual({ sort: 'title', view: 'list' });
  });
});

describe('selection', () => {
  const order = ['a', 'b', 'c', 'd', 'e'];

  it('toggles and moves the anchor', () => {
    const one = toggleSelected(EMPTY_SELECTION, 'b');
    expect(one).toEqual({ paths: ['b'], anchor: 'b' });
    expect(toggleSelected(one, 'b')).toEqual({ paths: [], anchor: 'b' });
  });

  it.each<[string, { paths: string[]; anchor: string | null }, string, { paths: string[]; anchor: string | null }]>([
    ['without an anchor toggles the target only', { paths: [], anchor: null }, 'c', { paths: ['c'], anchor: 'c' }],
    ['downwards', { paths: ['b'], anchor: 'b' }, 'd', { paths: ['b', 'c', 'd'], anchor: 'b' }],
    ['upwards keeps earlier picks', { paths: ['e', 'd'], anchor: 'd' }, 'b', { paths: ['e', 'd', 'b', 'c'], anchor: 'd' }],
    ['from an anchor no longer shown toggles', { paths: [], anchor: 'gone' }, 'a', { paths: ['a'], anchor: 'a' }],
  ])('a range %s', (_, selection, target, expected) => {
    expect(selectRange(selection, target, order)).toEqual(expected);
  });

  it('drops what is no longer shown and selects all in order', () => {
    const selection = { paths: ['a', 'x', 'c'], anchor: 'x' };
    expect(keepShown(selection, order)).toEqual({ paths: ['a', 'c'], anchor: 'x' });
    const kept = { paths: ['a'], anchor: 'a' };
    expect(keepShown(kept, order)).toBe(kept);
    expect(selectAll(['c', 'a'])).toEqual({ paths: ['c', 'a'], anchor: 'c' });
    expect(selectAll([])).toEqual({ paths: [], anchor: null });
  });
});
