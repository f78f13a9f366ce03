import { describe, expect, it } from 'vitest';
import { headingOutline } from './outline';
import { anchorText, headingSlug, plainText } from './plain-text';

describe('plain text of inline Markdown', () => {
  it.each([
    ['a [link](https://x.dev/a_(b)) here', 'a link here'],
    ['![Alt *text*](img.png) after', 'Alt text after'],
    ['[[Some Note|the label]] and [[Other]]', 'the label and Other'],
    ['**bold** _it_ ~~gone~~ ==mark== *x*', 'bold it gone mark x'],
    ['snake_case_name stays', 'snake_case_name stays'],
    ['`**code**` and \\*stars\\*', '**code** and *stars*'],
    ['`` a ` b ``', 'a ` b'],
    ['Ben &amp; Jerry &#8212; &#x41; &eacute; &bogus;', 'Ben & Jerry — A é &bogus;'],
    ['<kbd>Ctrl</kbd> <https://x.dev> [ref][1]', 'Ctrl https://x.dev ref'],
    ['  many   \t spaces  ', 'many spaces'],
    ['2 * 3 * 4', '2 * 3 * 4'],
  ])('%j gives %j', (markdown, text) => {
    expect(plainText(markdown)).toBe(text);
  });

  it('drops images for anchors', () => {
    expect(anchorText('![logo](l.png) Title')).toBe('Title');
  });

  it.each([
    ['Ça & co', 'ça--co'],
    ['Hello, World!', 'hello-world'],
    ['snake_case 2', 'snake_case-2'],
    [' padded ', '-padded-'],
  ])('slug of %j is %j', (text, slug) => {
    expect(headingSlug(text)).toBe(slug);
  });
});

describe('heading outline', () => {
  it('gives repeated headings numbered anchors and never repeats a numbered one', () => {
    const note = '# Intro\n## Intro\n### Intro\n# Intro 1\n';
    expect(headingOutline(note).map((h) => h.anchor)).toEqual(['intro', 'intro-1', 'intro-2', 'intro-1-1']);
  });

  it('skips frontmatter, fenced code and hashes without a space', () => {
    const note = ['---', '# not: a heading', '---', '#tag', '```', '# code', '```', '~~~md', '## also code', '~~~', '## Real'].join('\n');
    expect(headingOutline(note).map((h) => h.text)).toEqual(['Real']);
  });

  it.each([
    ['a backquote fence inside a tilde fence', ['~~~md', '```js', '# not a heading', '```', '~~~', '# After']],
    ['a tilde fence inside a backquote fence', ['```md', '~~~', '# not a heading', '~~~', '```', '# After']],
    ['a shorter fence inside a longer one', ['````md', '```', '# not a heading', '```', '````', '# After']],
  ])('keeps %s closed until its own closer', (_, lines) => {
    expect(headingOutline(lines.join('\n')).map((h) => h.text)).toEqual(['After']);
  });

  it('reads an unclosed frontmatter block as text', () => {
    expect(headingOutline('---\n# Title\n').map((h) => h.text)).toEqual(['Title']);
  });

  it('takes the plain text of a link in a heading, its anchor from that text, and the line offset', () => {
    const note = 'intro\r\n\n## See [the guide](/docs/guide/) ##\n';
    expect(headingOutline(note)).toEqual([
      { level: 2, text: 'See the guide', raw: 'See [the guide](/docs/guide/)', anchor: 'see-the-guide', from: 8 },
    ]);
  });

  it.each([
    ['# Title ##', 'Title'],
    ['   ###### Deep', 'Deep'],
    ['    # indented code', null],
    ['####### seven', null],
    ['# ##', null],
    ['# C#', 'C#'],
  ])('%j is %j', (line, text) => {
    const outline = headingOutline(line);
    expect(outline[0]?.text ?? null).toBe(text);
  });
});
