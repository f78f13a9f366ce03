import { describe, expect, it } from 'vitest';
import { filterEntries, initialFormat, LINK_PICKER_LIMIT, pickerLink, pickerTarget } from './link-picker';

const post = { title: 'My [draft] post', relPath: 'blog/my post.md', path: '/v/blog/my post.md', url: '/blog/my-post/' };
const data = { title: 'Authors', relPath: 'authors/ann.md', path: '/v/authors/ann.md', url: '' };

describe('pickerTarget', () => {
  it.each([
    ['page address', post, 'url', 'relative', 'notes', '/blog/my-post/'],
    ['an entry without a page falls back to its file', data, 'url', 'url', 'notes', '../authors/ann.md'],
    ['file path relative to the linking note', post, 'markdown', 'url', 'notes/deep', '../../blog/my%20post.md'],
    ['file path from the content folder on a vault-path site', post, 'markdown', 'vault', 'notes', 'blog/my%20post.md'],
  ] as const)('%s', (_, entry, format, form, from, expected) => {
    expect(pickerTarget(entry, format, form, from)).toBe(expected);
  });
});

describe('pickerLink', () => {
  it('uses the selection as link text, else the title, with brackets escaped', () => {
    expect(pickerLink(post, 'read this', '/blog/my-post/')).toBe('[read this](/blog/my-post/)');
    expect(pickerLink(post, '', '/blog/my-post/')).toBe('[My \\[draft\\] post](/blog/my-post/)');
  });
});

describe('filterEntries', () => {
  it('keeps entries whose title or path holds the query, in order, at most 50', () => {
    const many = Array.from({ length: 80 }, (_, i) => ({ ...data, title: `Note ${i}`, path: `/v/${i}.md`, relPath: `n/${i}.md` }));
    expect(filterEntries(many, '  ')).toHaveLength(LINK_PICKER_LIMIT);
    expect(filterEntries([post, data], 'AUTH').map((e) => e.title)).toEqual(['Authors']);
    expect(filterEntries([post, data], 'blog/').map((e) => e.title)).toEqual([post.title]);
    expect(filterEntries([post, data], 'zzz')).toEqual([]);
  });
});

it.each([['url', 'url'], ['vault', 'markdown'], ['relative', 'markdown']] as const)('a %s site opens on %s', (form, format) => {
  expect(initialFormat(form)).toBe(format);
});
