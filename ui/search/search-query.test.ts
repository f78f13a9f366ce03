import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { markedPieces, SearchQuery } from './search-query.svelte';
import type { SearchHit } from '../lib/records';
import { contentItems, filterItems, siteItems } from './quick-open';

const hit = (relPath: string): SearchHit => ({ path: `/v/${relPath}`, relPath, line: 1, snippet: relPath, titleHit: false });

describe('SearchQuery', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(minChars = 2) {
    const calls: { query: string; resolve: (hits: SearchHit[]) => void; reject: (e: unknown) => void }[] = [];
    const search = (query: string) => new Promise<SearchHit[]>((resolve, reject) => calls.push({ query, resolve, reject }));
    const model = new SearchQuery(search, () => ({ minChars, debounceMs: 200, limit: 100 }));
    return { model, calls };
  }

  it('sends one request per pause in typing, with the trimmed query', () => {
    const { model, calls } = setup();
    for (const q of ['in', 'ins', 'inst ']) {
      model.set(q);
      vi.advanceTimersByTime(100);
    }
    expect(calls).toHaveLength(0);
    expect(model.loading).toBe(true);
    vi.advanceTimersByTime(100);
    expect(calls.map((c) => c.query)).toEqual(['inst']);
  });

  it('drops the answer of a request a newer one has replaced', async () => {
    const { model, calls } = setup();
    model.set('old');
    vi.advanceTimersByTime(200);
    model.set('new');
    vi.advanceTimersByTime(200);
    calls[1].resolve([hit('new.md')]);
    calls[0].resolve([hit('old.md')]);
    await vi.runAllTimersAsync();
    expect(model.results.map((h) => h.relPath)).toEqual(['new.md']);
    expect(model.loading).toBe(false);
    expect(model.searched).toBe(true);
  });

  it('clears everything below the minimum length and ignores the late answer', async () => {
    const { model, calls } = setup();
    model.set('abc');
    vi.advanceTimersByTime(200);
    model.set('a');
    calls[0].resolve([hit('abc.md')]);
    await vi.runAllTimersAsync();
    expect(model.results).toEqual([]);
    expect(model.loading).toBe(false);
    expect(model.searched).toBe(false);
  });

  it('a failure answers with no hits, searched', async () => {
    const { model, calls } = setup(1);
    model.set('x');
    vi.advanceTimersByTime(200);
    calls[0].reject('boom');
    await vi.runAllTimersAsync();
    expect(model.searched).toBe(true);
    expect(model.results).toEqual([]);
  });

  it('moves the selection within the results', async () => {
    const { model, calls } = setup();
    model.set('ab');
    vi.advanceTimersByTime(200);
    calls[0].resolve([hit('a.md'), hit('b.md')]);
    await vi.runAllTimersAsync();
    model.move(5);
    expect(model.selected).toBe(1);
    model.move(-5);
    expect(model.selected).toBe(0);
  });
});

describe('markedPieces', () => {
  it.each([
    ['every occurrence, any case', 'Astro and astro', 'ASTRO', [['Astro', true], [' and ', false], ['astro', true]]],
    ['no query', 'text', ' ', [['text', false]]],
    ['no occurrence', 'text', 'zz', [['text', false]]],
  ])('%s', (_, snippet, query, expected) => {
    expect(markedPieces(snippet, query).map((p) => [p.text, p.mark])).toEqual(expected);
  });
});

describe('quick open items', () => {
  const index = [
    { path: '/v/blog/install.md', relPath: 'blog/install.md', folder: 'blog', name: 'install', modifiedMs: 0, frontmatter: {} },
    { path: '/v/guide.md', relPath: 'guide.md', folder: '', name: 'guide', modifiedMs: 0, frontmatter: {} },
  ];
  const titles: Record<string, string> = { '/v/blog/install.md': 'Getting started', '/v/guide.md': 'Guide' };
  const items = contentItems(index, (p) => titles[p]);

  it.each([
    ['empty query: all, in index order', '', ['Getting started', 'Guide']],
    ['by title, ignoring case', 'GUIDE', ['Guide']],
    ['by path', 'blog/', ['Getting started']],
    ['nothing', 'zzz', []],
  ])('%s', (_, query, labels) => {
    expect(filterItems(items, query).map((i) => i.label)).toEqual(labels);
  });

  it('shows at most 40 items, the first ones', () => {
    const many = Array.from({ length: 50 }, (_, i) => ({ path: `/p/${i}`, name: `${i}`, kind: 'other', label: `n${i}`, sub: `${i}` }));
    const shown = filterItems(many, '');
    expect(shown).toHaveLength(40);
    expect(shown[39].label).toBe('n39');
  });

  it('flattens the site tree to its files with paths from the project root', () => {
    const tree = [
      { name: 'src', path: '/site/src', isDir: true, modifiedMs: 0, createdMs: 0, children: [
        { name: 'a.astro', path: '/site/src/a.astro', isDir: false, kind: 'text' as const, modifiedMs: 0, createdMs: 0 },
      ] },
      { name: 'package.json', path: '/site/package.json', isDir: false, kind: 'text' as const, modifiedMs: 0, createdMs: 0 },
    ];
    expect(siteItems(tree, '/site').map((i) => [i.label, i.sub])).toEqual([['a.astro', 'src/a.astro'], ['package.json', 'package.json']]);
  });
});
