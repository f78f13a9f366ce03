import { describe, expect, it } from 'vitest';
import { commentSpans, internalLinks } from './note-checks';

describe('internal links', () => {
  it.each([
    ['a plain link', 'See [the post](/blog/post/).', ['/blog/post/']],
    ['an image is not a link', '![cover](/img/cover.png)', []],
    ['a relative link', '[a](../a.md) and [b](https://example.com/b)', []],
    ['a reference definition', '[home]: /about\n\nSee [home].', ['/about']],
    ['a link in code', '`[x](/nope/)`\n\n```md\n[y](/nope/)\n```\n', []],
    ['a link in the frontmatter', '---\nlink: "[x](/fm/)"\n---\n[y](/body/)', ['/body/']],
    ['a protocol-relative address', '[c](//cdn.example.com/x)', ['//cdn.example.com/x']],
  ])('%s', (_, text, hrefs) => {
    expect(internalLinks(text).map((l) => l.href)).toEqual(hrefs);
  });
});

describe('comment spans', () => {
  it.each([
    ['one inline comment', 'Text %%hidden%% more.', ['%%hidden%%']],
    ['across lines', 'a %%one\ntwo%% b', ['%%one\ntwo%%']],
    ['inside code', '`%%not%%` and\n```\n%%no%%\n```\n', []],
    ['an unclosed mark', 'a %% b', []],
    ['no marks', 'plain', []],
  ])('%s', (_, text, spans) => {
    expect(commentSpans(text).map(({ from, to }) => text.slice(from, to))).toEqual(spans);
  });
});
