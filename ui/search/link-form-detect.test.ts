import { describe, expect, it } from 'vitest';
import { classifyDestination, detectLinkFormOf, linkFormsIn, mostUsedForm } from './link-form-detect';

const site = {
  notePaths: new Set(['blog/first.md', 'blog/second post.md', 'docs/guide/index.mdx', 'about.md']),
  isKnownPage: (href: string) => ['/blog/first', '/about'].includes(href.replace(/\/$/, '').toLowerCase()),
};

describe('classifyDestination', () => {
  it.each([
    ['a known page address', '/blog/first/', 'blog', 'url'],
    ['a known page address with a fragment', '/About#team', '', 'url'],
    ['an unknown site path', '/blog/gone', 'blog', null],
    ['relative to the note\'s folder', 'first.md', 'blog', 'relative'],
    ['relative, percent-encoded', 'second%20post.md', 'blog', 'relative'],
    ['relative going up', '../about.md', 'blog', 'relative'],
    ['from the content folder', 'blog/first.md', 'docs', 'vault'],
    ['from the content folder in a root note', 'about.md', '', 'vault'],
    ['letter case ignored', 'Blog/First.MD', 'docs', 'vault'],
    ['"./" never reads as a content-folder path', './blog/first.md', 'docs', null],
    ['not a note file', 'blog/first', 'docs', null],
    ['an outside address', 'https://example.com/a.md', '', null],
    ['a protocol-relative address', '//example.com/a.md', '', null],
    ['only a fragment', '#top', 'blog', null],
    ['a missing note', 'blog/none.md', 'docs', null],
  ] as const)('%s', (_, dest, folder, expected) => {
    expect(classifyDestination(dest, folder, site)).toBe(expected);
  });
});

describe('linkFormsIn', () => {
  it('reads links and wikilinks in order, skipping images, embeds, heading links, code and frontmatter', () => {
    const text = [
      '---', 'link: "[x](/blog/first)"', '---',
      '[a](first.md) [b](/about/ "Title") ![i](first.md)',
      '`[c](/about)` [[Some note]] ![[embed]] [[#Heading]]',
      '```', '[d](/about)', '```',
      '[e](<second post.md>)',
    ].join('\n');
    expect(linkFormsIn(text, 'blog', site)).toEqual(['relative', 'url', 'vault', 'relative']);
  });
});

describe('mostUsedForm', () => {
  it.each([
    [[], null],
    [['url', 'vault', 'vault'], 'vault'],
    [['vault', 'url', 'url', 'vault'], 'vault'],
    [['url', 'vault', 'vault', 'url'], 'url'],
  ] as const)('%j', (forms, expected) => {
    expect(mostUsedForm(forms)).toBe(expected);
  });
});

describe('detectLinkFormOf', () => {
  it('reads the 30 most recently changed notes and skips unreadable ones', async () => {
    const notes = Array.from({ length: 40 }, (_, i) => ({ path: `/v/n${i}.md`, relPath: `n${i}.md`, modifiedMs: i }));
    const read: string[] = [];
    const form = await detectLinkFormOf(notes, async (path) => {
      read.push(path);
      if (path === '/v/n39.md') throw new Error('gone');
      // The oldest notes link by path; they are never read.
      return Number(path.slice(4, -3)) < 10 ? '[x](n1.md) [y](n2.md)' : '[z](/blog/first)';
    }, site.isKnownPage);
    expect(read).toHaveLength(30);
    expect(read[0]).toBe('/v/n39.md');
    expect(form).toBe('url');
  });

  it('answers nothing when no link names a note', async () => {
    expect(await detectLinkFormOf([{ path: '/v/a.md', relPath: 'a.md', modifiedMs: 1 }], async () => 'no links', () => false)).toBeNull();
  });
});
