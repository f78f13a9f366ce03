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

describe('outline and plain text faults', () => {
  it.each([
    ['an escaped backquote opens no code span', '\\`a\\` b', '`a` b'],
    ['a backslash inside a code span is text', '`a\\` b', 'a\\ b'],
    ['an escaped backquote before a span', '\\``code`', '`code'],
    ['a long run of blanks before a closing hash', `a${' '.repeat(30)}#x`, `a #x`],
  ])('%s', (_, markdown, text) => {
    expect(plainText(markdown)).toBe(text);
  });

  it('a fence line with an info string inside a block does not close it', () => {
    // A real note: a shell example whose second fence names a language, with comments that look like headings.
    const note = [
      '## Install', '```sh', '# install the tool', 'npm i velk', '```sh', '# run it', 'velk', '```',
      '## Configure', '```', '# not a heading', '```', '## Done',
    ].join('\n');
    expect(headingOutline(note).map((h) => h.text)).toEqual(['Install', 'Configure', 'Done']);
  });

  it('drops a closing hash run after many blanks in a heading', () => {
    expect(headingOutline(`# Title${' '.repeat(50_000)}##`)[0].text).toBe('Title');
  });
});

// Hostile text once took seconds to minutes; each input runs once at a size where the old scanners took far
// longer than the generous limit, while the linear ones take milliseconds.
describe('hostile text stays fast', { timeout: 20_000 }, () => {
  it.each<[string, () => unknown, unknown]>([
    ['unclosed wikilink openers', () => plainText('[['.repeat(50_000)), '[['.repeat(50_000)],
    ['unclosed image openers', () => plainText('!['.repeat(50_000) + '](x'), `${'!['.repeat(50_000)}](x`],
    ['link labels before one unclosed destination', () => plainText('[a'.repeat(50_000) + '](' + 'x'.repeat(1000)).length, 101_002],
    ['emphasis openers without closers', () => plainText('**a '.repeat(50_000)).length, 149_999],
    ['nested emphasis', () => plainText('**a '.repeat(25_000) + 'b** '.repeat(25_000)).length > 0, true],
    ['unclosed backquote runs', () => plainText('``a`'.repeat(50_000)).length > 0, true],
    ['a heading of unclosed wikilink openers', () => headingOutline('# ' + '[['.repeat(50_000))[0].text.length, 100_000],
    ['a heading with a long run of blanks', () => headingOutline(`# a${' '.repeat(100_000)}x`)[0].text, 'a x'],
  ])('%s', (_, run, expected) => {
    expect(run()).toEqual(expected);
  });
});
