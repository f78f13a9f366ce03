import { describe, expect, it } from 'vitest';
import type { NoteMeta } from '../lib/records';
import { resolveInternalLink } from './links';

const root = '/site/src/content';
const note = (relPath: string): NoteMeta => ({
  path: `${root}/${relPath}`,
  relPath,
  folder: relPath.includes('/') ? relPath.slice(0, relPath.lastIndexOf('/')) : '',
  name: relPath.split('/').pop()!,
  modifiedMs: 0,
  frontmatter: {},
});

describe('resolveInternalLink', () => {
  const index = [note('posts/hello/index.md'), note('posts/hello.mdx'), note('docs/guide.md'), note('blog/hello.md'), note('misc/Other Note.md')];
  const from = `${root}/docs/guide.md`;

  it.each([
    ['the index order decides among path forms', 'posts/hello', 'posts/hello/index.md'],
    ['relative to the note folder, with .. and an anchor', '../blog/hello.md#intro', 'blog/hello.md'],
    ['from the content root with a leading slash', '/docs/guide', 'docs/guide.md'],
    ['percent-encoded names', 'misc/Other%20Note', 'misc/Other Note.md'],
    ['a bare name falls back to the first note or index folder of that name', 'hello', 'posts/hello/index.md'],
    ['a bare name with an extension', 'guide.md?x=1', 'docs/guide.md'],
  ])('%s', (_name, target, expected) => {
    expect(resolveInternalLink(from, target, index, root)?.relPath).toBe(expected);
  });

  it('an empty or unknown target resolves to nothing', () => {
    expect(resolveInternalLink(from, '  #top', index, root)).toBeNull();
    expect(resolveInternalLink(from, 'nowhere', index, root)).toBeNull();
  });
});
