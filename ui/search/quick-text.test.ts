import { describe, expect, it } from 'vitest';
import { quickFrontmatterSplit, stripCode } from './quick-text';

describe('quickFrontmatterSplit', () => {
  it.each([
    ['pairs, then the body after the closing line', '---\ntitle: Hello: world\ndraft: true\n---\nBody\n', [['title', 'Hello: world'], ['draft', 'true']], 'Body\n'],
    ['list and indented lines join the previous value', '---\ntags:\n  - a\n  - b\nnote: one\n  two\n---\nx', [['tags', 'a b'], ['note', 'one two']], 'x'],
    ['carriage returns', '---\r\ntitle: A\r\n---\r\nBody', [['title', 'A']], 'Body'],
    ['a closing line with nothing after it leaves an empty body', '---\ntitle: A\n---', [['title', 'A']], ''],
    ['no opening line: all body', 'title: A\n---\n', [], 'title: A\n---\n'],
    ['never closed: all body', '---\ntitle: A\n', [], '---\ntitle: A\n'],
    ['a line starting with ":" is no pair', '---\n:x\n---\n', [], ''],
  ])('%s', (_, text, pairs, body) => {
    const split = quickFrontmatterSplit(text);
    expect(split.frontmatter.map((p) => [p.key, p.value])).toEqual(pairs);
    expect(split.body).toBe(body);
  });
});

describe('stripCode', () => {
  it.each([
    ['inline code spans', 'see `[a](b.md)` and [c](d.md)', 'see  and [c](d.md)'],
    ['backtick fences', 'a\n```md\n[x](y.md)\n```\nb', 'a\n\nb'],
    ['tilde fences indented up to three spaces (the indent stays)', 'a\n   ~~~~\n[x](y.md)\n   ~~~~\nb', 'a\n   \nb'],
    ['a fence never closed runs to the end', 'a\n```\n[x](y.md)\n', 'a\n'],
    ['four spaces make no fence', '    ```\n[x](y.md)', '    ```\n[x](y.md)'],
  ])('%s', (_, text, expected) => {
    expect(stripCode(text)).toBe(expected);
  });
});
