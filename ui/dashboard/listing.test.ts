import { describe, expect, it } from 'vitest';
import { buildEntries, collectionTags, sidebarBadge, type DashboardEntry } from './entries';
import { countText, filterEntries, listGroups, sortEntries, sortInForce, type EntryFilter } from './listing';
import { buildSectionTree } from './sections';
import { parseBulkValue, parseTagsInput, selectedTags } from './bulk';
import { collection, note } from './test-notes';
import type { StarlightSidebar } from '../frontmatter/config';

const blog = collection('blog');
const parseDate = (value: unknown) => (typeof value === 'string' ? Date.parse(value) : null);
const entriesOf = (notes: ReturnType<typeof note>[], type = blog, sidebar: StarlightSidebar | null = null) =>
  buildEntries(type, notes, [type], { parseDate, dateLabel: (ms) => new Date(ms).toISOString().slice(0, 10), sidebar });
const titles = (entries: readonly DashboardEntry[]) => entries.map((entry) => entry.title);

describe('dashboard entries', () => {
  it('reads title, tags, draft, date, order and category from the frontmatter', () => {
    const [dated, plain] = entriesOf([
      note('blog/guides/first.md', { title: 'First', tags: 'a, b ,', draft: true, date: '2024-03-01', order: '2', description: 7 }, 5),
      note('blog/second-post.md', { tags: ['x', '', 'y'], date: 'soon' }, 9),
    ]);
    expect(dated).toMatchObject({ title: 'First', tags: ['a', 'b'], draft: true, dateMs: Date.parse('2024-03-01'), dateLabel: '2024-03-01', orderNum: 2, category: 'guides', description: '' });
    expect(plain).toMatchObject({ title: 'Second Post', tags: ['x', 'y'], draft: false, dateMs: 9, dateLabel: '', orderNum: Infinity, category: '' });
    expect(dated.haystack).toBe(['first', '', 'a', 'b', 'guides', '', '', ''].join('\n'));
  });

  it.each([
    [{ badge: 'New' }, { text: 'New', variant: 'default' }],
    [{ badge: '  ' }, null],
    [{ badge: { text: 'Beta', variant: 'caution' } }, { text: 'Beta', variant: 'caution' }],
    [{ badge: { text: 'Beta', variant: 'loud' } }, { text: 'Beta', variant: 'default' }],
    [{ badge: { variant: 'tip' } }, null],
    ['badge', null],
  ])('reads the sidebar badge of %j', (sidebar, badge) => {
    expect(sidebarBadge(sidebar)).toEqual(badge);
  });

  it('collects each tag once in locale order', () => {
    expect(collectionTags(entriesOf([note('blog/a.md', { tags: ['b', 'a'] }), note('blog/b.md', { tags: ['a', 'C'] })]))).toEqual(['a', 'b', 'C']);
  });
});

describe('filtering', () => {
  const entries = entriesOf([
    note('blog/a.md', { title: 'Alpha', tags: ['astro', 'web'], draft: true }),
    note('blog/b.md', { title: 'Beta', tags: ['web'], description: 'About ASTRO' }),
    note('blog/deep/c.md', { title: 'Gamma' }),
  ]);
  const none: EntryFilter = { search: '', tags: [], draftFilter: 'all', hasDraftStatus: true, problemsOnly: false, issues: new Map(), sections: null };
  const tree = buildSectionTree(blog, entries.map((entry) => entry.note), [blog], () => 0);

  it.each<[string, Partial<EntryFilter>, string[]]>([
    ['search in title, description and tags, trimmed, any case', { search: '  ASTRO ' }, ['Alpha', 'Beta']],
    ['search in the description', { search: 'about' }, ['Beta']],
    ['every chosen tag', { tags: ['web', 'astro'] }, ['Alpha']],
    ['drafts', { draftFilter: 'drafts' }, ['Alpha']],
    ['published', { draftFilter: 'published' }, ['Beta', 'Gamma']],
    ['draft filter without draft status', { draftFilter: 'drafts', hasDraftStatus: false }, ['Alpha', 'Beta', 'Gamma']],
    ['problems only', { problemsOnly: true, issues: new Map([['/v/blog/b.md', [{ field: '', message: 'm' }]]]) }, ['Beta']],
    ['browsing the top', { sections: { tree, section: '', browsing: true } }, ['Alpha', 'Beta']],
    ['browsing a section', { sections: { tree, section: 'deep', browsing: true } }, ['Gamma']],
    ['a chosen section while filtering', { search: 'a', sections: { tree, section: 'deep', browsing: false } }, ['Gamma']],
  ])('%s', (_, filter, shown) => {
    expect(titles(filterEntries(entries, { ...none, ...filter }))).toEqual(shown);
  });

  it('a collection of drafts shows nothing when filtered to published', () => {
    const drafts = entriesOf([note('blog/a.md', { draft: true }), note('blog/_b.md')]);
    expect(filterEntries(drafts, { ...none, draftFilter: 'published' })).toEqual([]);
    expect(filterEntries(drafts, none)).toHaveLength(2);
  });
});

describe('sorting', () => {
  const entries = entriesOf([
    note('blog/b.md', { title: 'Beta', date: '2024-01-02' }, 30),
    note('blog/a.md', { title: 'alpha', date: '2024-01-03', order: 2 }, 10),
    note('blog/c.md', { title: 'Gamma', order: '1' }, 20),
  ]);

  it.each<[Parameters<typeof sortEntries>[1], string[]]>([
    ['newest', ['alpha', 'Beta', 'Gamma']],
    ['oldest', ['Gamma', 'Beta', 'alpha']],
    ['title', ['alpha', 'Beta', 'Gamma']],
    ['modified', ['Beta', 'Gamma', 'alpha']],
    ['order', ['Gamma', 'alpha', 'Beta']],
  ])('by %s', (sort, order) => {
    const dated = entries.map((entry) => (entry.title === 'Gamma' ? { ...entry, dateMs: 0 } : entry));
    expect(titles(sortEntries(dated, sort))).toEqual(order);
  });

  it.each<[Parameters<typeof sortInForce>[0], boolean, boolean, string]>([
    ['order', true, false, 'order'],
    ['order', false, false, 'title'],
    ['sidebar', true, false, 'title'],
    ['sidebar', true, true, 'sidebar'],
    ['newest', false, false, 'newest'],
  ])('%s with orders %s on sidebar docs %s is in force as %s', (sort, withOrder, sidebarDocs, expected) => {
    const shown = withOrder ? entries : entries.filter((entry) => !Number.isFinite(entry.orderNum));
    expect(sortInForce(sort, shown, sidebarDocs)).toBe(expected);
  });

  it('puts a pinned section page first', () => {
    const gamma = entries.find((entry) => entry.title === 'Gamma')!;
    expect(titles(sortEntries(entries, 'title', gamma))).toEqual(['Gamma', 'alpha', 'Beta']);
  });

  it('sorts docs by sidebar group, place, order and title, and groups them with "Other" last', () => {
    const docs = collection('docs', { starlightDocs: true });
    const sidebar: StarlightSidebar = {
      locales: [], lang: 'en',
      groups: [
        { kind: 'group', label: 'Start', translations: {}, items: [{ kind: 'slug', slug: 'intro' }] },
        { kind: 'group', label: 'Guides', translations: {}, items: [{ kind: 'autogenerate', directory: 'guides' }] },
      ],
    };
    const docEntries = entriesOf([
      note('docs/stray.md', { title: 'Stray' }),
      note('docs/guides/deep/two.md', { title: 'Two', sidebar: { order: 2 } }),
      note('docs/guides/deep/one.md', { title: 'One', sidebar: { order: 1 } }),
      note('docs/guides/top.md', { title: 'Top', sidebar: { label: 'Top page', order: 0 } }),
      note('docs/intro.md', { title: 'Intro' }),
    ], docs, sidebar);
    const sorted = sortEntries(docEntries, 'sidebar');
    expect(titles(sorted)).toEqual(['Intro', 'Top', 'One', 'Two', 'Stray']);
    const groups = listGroups(sorted, 'sidebar', true);
    expect(groups.map((group) => [group.label, group.rows.map((row) => row.sub || row.entry.title)])).toEqual([
      ['Start', ['Intro']],
      ['Guides', ['Top', 'deep', 'Two']],
      ['Other', ['Stray']],
    ]);
    expect(docEntries.find((entry) => entry.title === 'Top')!.sidebarLabel).toBe('Top page');
  });

  it('groups the order sort by category, by smallest order, "General" last', () => {
    const ordered = entriesOf([
      note('blog/a.md', { title: 'A', order: 5 }),
      note('blog/zeta/b.md', { title: 'B', order: 3 }),
      note('blog/alpha/c.md', { title: 'C', order: 4 }),
      note('blog/alpha/d.md', { title: 'D' }),
    ]);
    const groups = listGroups(sortEntries(ordered, 'order'), 'order', false);
    expect(groups.map((group) => [group.label, titles(group.rows.map((row) => row.entry))])).toEqual([
      ['zeta', ['B']], ['alpha', ['C', 'D']], ['General', ['A']],
    ]);
    expect(listGroups(sortEntries(ordered, 'title'), 'title', false)).toHaveLength(1);
  });
});

describe('the header count', () => {
  it.each([
    [{ browsing: true, section: { count: 1 } }, '1 item here', 'Pages in this section, at any depth, of 5 in Blog'],
    [{ browsing: true, section: null }, '5 items', "Items in this collection, its sections' pages included"],
    [{ browsing: false, section: null, shown: 5 }, '5 items', 'Items in this collection matching the current filters'],
    [{ browsing: false, section: null, shown: 2 }, '2 of 5', 'Items in this collection matching the current filters'],
  ])('%j', (input, text, title) => {
    expect(countText({ total: 5, shown: 5, collection: 'Blog', ...input })).toEqual({ text, title });
  });
});

describe('bulk inputs', () => {
  it.each([
    ['a, #b , ,##c', ['a', 'b', '#c']],
    [' , ', []],
  ])('tags typed as %j', (text, tags) => expect(parseTagsInput(text)).toEqual(tags));

  it.each<[string, unknown]>([
    [' true ', true], ['false', false], ['-12.5', -12.5], ['7', 7], ['1e3', '1e3'], ['.5', '.5'], ['  ', ''], ['True', 'True'],
  ])('the value %j', (text, value) => expect(parseBulkValue(text)).toBe(value));

  it('offers the tags of the selected entries only', () => {
    const entries = entriesOf([note('blog/a.md', { tags: ['z', 'k'] }), note('blog/b.md', { tags: ['q'] })]);
    expect(selectedTags(entries, ['/v/blog/a.md'])).toEqual(['k', 'z']);
  });
});
