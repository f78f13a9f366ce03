import { describe, expect, it } from 'vitest';
import { linkDestination, normalizePath, relativePath } from './link-forms';

describe('linkDestination', () => {
  const post = { relPath: 'blog/my post (draft).md', url: '/blog/my-post/' };
  it.each([
    ['url form uses the page address as written', 'url', post, 'notes', '/blog/my-post/'],
    ['url form without an address falls back to a relative path', 'url', { ...post, url: '' }, 'notes', '../blog/my%20post%20%28draft%29.md'],
    ['vault form: the path from the content folder', 'vault', post, 'notes', 'blog/my%20post%20%28draft%29.md'],
    ['vault form turns "\\" into "/"', 'vault', { relPath: 'blog\\a.md', url: '' }, '', 'blog/a.md'],
    ['relative form from the same folder', 'relative', post, 'blog', 'my%20post%20%28draft%29.md'],
    ['relative form from the root', 'relative', post, '', 'blog/my%20post%20%28draft%29.md'],
  ] as const)('%s', (_, form, target, from, expected) => {
    expect(linkDestination(form, target, from)).toBe(expected);
  });
});

describe('relativePath', () => {
  it.each([
    ['a/b', 'a/c/d.md', '../c/d.md'],
    ['A/B', 'a/b/c.md', 'c.md'],
    ['a', 'a.md', '../a.md'],
    ['a/b', 'a/b', '../b'],
    ['', 'x/y.md', 'x/y.md'],
    ['/a//b/', 'a/x.md', '../x.md'],
  ])('from %s to %s', (from, to, expected) => {
    expect(relativePath(from, to)).toBe(expected);
  });
});

describe('normalizePath', () => {
  it.each([
    ['a/./b//c', 'a/b/c'],
    ['a/b/../c', 'a/c'],
    ['a\\b', 'a/b'],
    ['../a', null],
  ])('%s', (path, expected) => {
    expect(normalizePath(path)).toBe(expected);
  });
});
