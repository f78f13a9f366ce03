import { describe, expect, it } from 'vitest';
import { buildSectionTree, childSections, existingSection, folderSections, humanizeFolderName, sectionLabel, sectionTrail } from './sections';
import { collection, note } from './test-notes';

const blog = collection('blog');
const notes = [
  note('blog/top.md', {}, 1),
  note('blog/guides/index.md', { title: 'All guides' }, 2),
  note('blog/guides/setup.md', {}, 5),
  note('blog/guides/deep/deep.md', { title: 'Deep page' }, 3),
  note('blog/guides/deep/more.md', {}, 4),
  note('blog/old_news--2020/item.md', {}, 7),
  note('elsewhere/x.md', {}, 99),
];
const tree = buildSectionTree(blog, notes, [blog, collection('elsewhere')], (n) => n.modifiedMs);

describe('sections', () => {
  it('places own pages in the enclosing section and everything else in its folder', () => {
    expect(Object.fromEntries(tree.placeOf)).toEqual({
      '/v/blog/top.md': '', '/v/blog/guides/index.md': '', '/v/blog/guides/setup.md': 'guides',
      '/v/blog/guides/deep/deep.md': 'guides', '/v/blog/guides/deep/more.md': 'guides/deep', '/v/blog/old_news--2020/item.md': 'old_news--2020',
    });
    expect(Object.fromEntries(tree.ownFolderOf)).toEqual({ '/v/blog/guides/index.md': 'guides', '/v/blog/guides/deep/deep.md': 'guides/deep' });
  });

  it('names sections by their page or folder and counts entries at any depth', () => {
    expect([...tree.byPath.values()].map((n) => [n.path, n.parent, n.name, n.count, n.newestMs])).toEqual([
      ['guides', '', 'All guides', 3, 5],
      ['guides/deep', 'guides', 'Deep page', 1, 4],
      ['old_news--2020', '', 'Old news 2020', 1, 7],
    ]);
  });

  it('walks, labels and cuts back paths', () => {
    expect(sectionTrail(tree, 'guides/deep').map((n) => n.name)).toEqual(['All guides', 'Deep page']);
    expect(sectionLabel(tree, 'guides/deep')).toBe('All guides › Deep page');
    expect(sectionLabel(tree, 'nowhere')).toBe('nowhere');
    expect(childSections(tree, 'guides').map((n) => n.path)).toEqual(['guides/deep']);
    expect(existingSection(tree, 'guides/deep/gone/too')).toBe('guides/deep');
    expect(existingSection(tree, 'gone')).toBe('');
  });

  it('shows folders without a page as folder cards in the sort asked for', () => {
    const twoFolders = buildSectionTree(blog, [note('blog/b/x.md', {}, 1), note('blog/a/y.md', {}, 2), note('blog/c/index.md', {}, 3), note('blog/c/z.md', {}, 3)], [blog], (n) => n.modifiedMs);
    expect(folderSections(twoFolders, '', 'title').map((n) => n.path)).toEqual(['a', 'b']);
    expect(folderSections(twoFolders, '', 'oldest').map((n) => n.path)).toEqual(['b', 'a']);
    expect(folderSections(twoFolders, '', 'newest').map((n) => n.path)).toEqual(['a', 'b']);
  });

  it('has no sections for a collection with locale folders', () => {
    expect(buildSectionTree({ ...blog, localeFolders: ['de'] }, notes, [blog], () => 0).byPath.size).toBe(0);
  });

  it.each([['getting-started', 'Getting started'], ['__', '__'], ['a__b--c', 'A b c']])('humanizes %s', (name, words) => {
    expect(humanizeFolderName(name)).toBe(words);
  });
});
