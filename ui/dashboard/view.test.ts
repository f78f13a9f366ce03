import { describe, expect, it } from 'vitest';
import { copyChoices } from './bulk';
import { firstRows, issueText, pickSort, pickView, sortChoices } from './view';
import { note } from './test-notes';

describe('build issue labels', () => {
  it.each([
    ['no issue', [], '', ''],
    ['a warning only', [{ field: 'a', message: 'Maybe', sure: false }], 'Maybe', 'Build warning'],
    ['a warning and a sure issue', [{ field: 'a', message: 'Maybe', sure: false }, { field: 'b', message: 'Broken' }], 'Maybe\nBroken', 'Build error'],
  ])('%s', (_, issues, issue, label) => {
    expect(issueText(issues)).toEqual({ issue, issueLabel: label });
  });
});

describe('sort menu and view switch', () => {
  it.each<[Parameters<typeof sortChoices>, string[]]>([
    [['cards', true, true], ['newest', 'oldest', 'title', 'modified']],
    [['list', true, false], ['sidebar', 'newest', 'oldest', 'title', 'modified']],
    [['list', false, true], ['order', 'newest', 'oldest', 'title', 'modified']],
  ])('offers %j', (args, choices) => {
    expect(sortChoices(...args)).toEqual(choices);
  });

  it('keeps cards off the sidebar and order sorts, and shows those sorts as a list', () => {
    expect(pickView('sidebar', 'cards')).toEqual({ sort: 'newest', view: 'cards' });
    expect(pickView('order', 'cards')).toEqual({ sort: 'newest', view: 'cards' });
    expect(pickView('title', 'cards')).toEqual({ sort: 'title', view: 'cards' });
    expect(pickSort('order', 'cards')).toEqual({ sort: 'order', view: 'list' });
    expect(pickSort('oldest', 'cards')).toEqual({ sort: 'oldest', view: 'cards' });
  });
});

describe('copying the selection', () => {
  const a = { note: note('blog/a.md'), url: '/blog/a/' };
  const b = { note: note('blog/b.md'), url: '' };
  const abs = (path: string) => `/home/me${path}`;

  it('copies paths one a line and only the addresses there are', () => {
    const choices = copyChoices([a, b], abs, (url) => `https://example.com${url}`);
    expect(choices).toEqual([
      { label: 'Copy relative paths', text: 'blog/a.md\nblog/b.md' },
      { label: 'Copy absolute paths', text: '/home/me/v/blog/a.md\n/home/me/v/blog/b.md' },
      { label: 'Copy URL', text: '/blog/a/' },
      { label: 'Copy live URL', text: 'https://example.com/blog/a/' },
    ]);
  });

  it('offers no address without pages or a site address', () => {
    expect(copyChoices([b], abs, () => 'x').map((c) => c.label)).toEqual(['Copy relative paths', 'Copy absolute paths']);
    expect(copyChoices([a, { ...b, url: '/b/' }], abs, () => null).map((c) => c.label)).toEqual([
      'Copy relative paths', 'Copy absolute paths', 'Copy URLs',
    ]);
  });
});

describe('drawing a long list in steps', () => {
  const rows = (label: string, n: number) => ({ label, rows: Array.from({ length: n }, (_, i) => ({ entry: { title: `${label}${i}` }, sub: '' })) });
  const groups = [rows('a', 3), rows('b', 2), rows('c', 4)] as unknown as Parameters<typeof firstRows>[0];
  it.each([
    [0, []],
    [2, [['a', 2]]],
    [3, [['a', 3]]],
    [4, [['a', 3], ['b', 1]]],
    [99, [['a', 3], ['b', 2], ['c', 4]]],
  ])('the first %i rows', (limit, shape) => {
    expect(firstRows(groups, limit).map((g) => [g.label, g.rows.length])).toEqual(shape);
  });
});
