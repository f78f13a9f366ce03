import { describe, expect, it } from 'vitest';
import type { NoteMeta } from '../lib/records';
import { brokenLinksWarning, commentsWarning, publishContentFindings } from './publish-content';
import type { KnownPageUrls } from '../site/known-pages';

const note = (relPath: string): NoteMeta => ({ path: `/site/${relPath}`, relPath, folder: '', name: relPath, modifiedMs: 1, frontmatter: {} });
const known: KnownPageUrls = { urls: new Set(['/blog/kept']), prefixes: ['/blog/'] };

const texts: Record<string, string> = {
  'src/content/blog/a.md': 'See [kept](/blog/kept/) and [gone](/blog/gone/) and [outside](/about/).',
  'src/content/blog/b.md': 'Draft %%remember to cut this%% text.',
  'src/content/blog/c.md': 'Nothing to see.',
};
const published = new Map(Object.keys(texts).map((rel) => [note(rel), rel]));
const read = async (n: NoteMeta) => texts[n.relPath] ?? Promise.reject(new Error('unreadable'));

describe('publish content checks', () => {
  it('finds links to missing pages under a collection, and comments only when the site keeps them', async () => {
    const kept = await publishContentFindings(published, { read, known, removesComments: false, indexed: true });
    expect([...kept.broken]).toEqual([['src/content/blog/a.md', [{ path: 'src/content/blog/a.md', href: '/blog/gone/' }]]]);
    expect(kept.comments).toEqual(['src/content/blog/b.md']);

    const removed = await publishContentFindings(published, { read, known, removesComments: true, indexed: true });
    expect(removed.comments).toEqual([]);
    expect(removed.broken.size).toBe(1);
  });

  it('judges no link without a notes index, and skips notes it cannot read', async () => {
    const withUnreadable = new Map([...published, [note('src/content/blog/x.md'), 'src/content/blog/x.md']]);
    const found = await publishContentFindings(withUnreadable, { read, known, removesComments: false, indexed: false });
    expect(found.broken.size).toBe(0);
    expect(found.comments).toEqual(['src/content/blog/b.md']);
  });

  it.each([
    [[{ path: 'a.md', href: '/blog/x/' }], 'A link in what you are publishing points to a page your site does not have, such as '],
    [[{ path: 'a.md', href: '/blog/x/' }, { path: 'b.md', href: '/blog/y/' }], '2 links in what you are publishing point to a page your site does not have, such as '],
  ])('the broken-link warning for %j', (links, lead) => {
    const warning = brokenLinksWarning(new Map(links.map((l) => [l.path, [l]])))!;
    expect(warning).toEqual({ lead, href: '/blog/x/', path: 'a.md' });
  });

  it('the comments warning names the first path only when there are several', () => {
    expect(commentsWarning([])).toBeNull();
    expect(commentsWarning(['a.md'])).toEqual({ lead: 'A post you are publishing has ', first: null });
    expect(commentsWarning(['a.md', 'b.md'])).toEqual({ lead: '2 posts you are publishing have ', first: 'a.md' });
    expect(brokenLinksWarning(new Map())).toBeNull();
  });
});
