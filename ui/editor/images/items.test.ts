import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { noteLanguage } from '../markdown';
import { lineItems, removalRange, resizeChange } from './items';

function stateOf(text: string): EditorState {
  const state = EditorState.create({ doc: text, extensions: noteLanguage() });
  ensureSyntaxTree(state, state.doc.length, 5000);
  return state;
}

const firstItem = (state: EditorState, line = 1, wiki = true) => lineItems(state, state.doc.line(line), wiki)[0];

describe('images written in a line', () => {
  it('reads Markdown images and embeds with their labels and sizes', () => {
    const state = stateOf('Look ![A cat|300x200](<cats/a b.png> "title") and ![[dog.jpg|640]] and ![800](x.png) `![no](c.png)`');
    expect(lineItems(state, state.doc.line(1), true).map(({ src, label, size, wiki }) => ({ src, label, size, wiki }))).toEqual([
      { src: 'cats/a b.png', label: 'A cat', size: { width: 300, height: 200 }, wiki: false },
      { src: 'dog.jpg', label: '', size: { width: 640 }, wiki: true },
      { src: 'x.png', label: '', size: { width: 800 }, wiki: false },
    ]);
  });

  it('leaves embeds out where the site does not render them, and ignores a size of six digits', () => {
    const state = stateOf('![[dog.jpg]] ![a|123456](b.png)');
    expect(lineItems(state, state.doc.line(1), false).map((i) => [i.src, i.label, i.size])).toEqual([['b.png', 'a|123456', null]]);
  });
});

describe('resizing rewrites the size in the text', () => {
  it.each([
    ['![photo](p.png)', { width: 300 }, '![photo|300](p.png)'],
    ['![photo|120](p.png)', { width: 300 }, '![photo|300](p.png)'],
    ['![photo|120x80](p.png)', { width: 300, height: 200 }, '![photo|300x200](p.png)'],
    ['![a|b](p.png)', { width: 300 }, '![a|b|300](p.png)'],
    ['![120](p.png)', { width: 300 }, '![|300](p.png)'],
    ['![](p.png)', { width: 64 }, '![|64](p.png)'],
    ['![[p.png]]', { width: 300 }, '![[p.png|300]]'],
    ['![[p.png | 100x50]]', { width: 300, height: 200 }, '![[p.png|300x200]]'],
  ])('%s', (text, size, expected) => {
    const state = stateOf(text);
    expect(state.update({ changes: resizeChange(state, firstItem(state), size) }).state.doc.toString()).toBe(expected);
  });
});

describe('removing an image', () => {
  const remove = (text: string, line: number, index = 0) => {
    const state = stateOf(text);
    const item = lineItems(state, state.doc.line(line), true)[index];
    const range = removalRange(state, item);
    return state.update({ changes: range }).state.doc.toString();
  };

  it.each([
    ['between two blank lines, leaving one', 'a\n\n![x](p.png)\n\nb', 3, 'a\n\nb'],
    ['with text right after it', 'a\n![x](p.png)\nb', 2, 'a\nb'],
    ['on the last line', 'a\n\n![x](p.png)', 3, 'a\n'],
    ['alone in the note', '![x](p.png)', 1, ''],
    ['before a blank last line', 'a\n\n![x](p.png)\n', 3, 'a\n\n'],
    ['indented, alone', 'a\n  ![x](p.png)  \nb', 2, 'a\nb'],
  ])('alone on its line, %s', (_, text, line, expected) => expect(remove(text, line)).toBe(expected));

  it.each([
    ['with the space after it', '![x](p.png) ![y](q.png)', 0, '![y](q.png)'],
    ['with the space before it at the end', 'text ![y](q.png)', 0, 'text'],
    ['with a tab after it', 'a ![x](p.png)\tb', 0, 'a b'],
    ['with nothing around it', 'a![x](p.png)b', 0, 'ab'],
  ])('sharing its line, %s', (_, text, index, expected) => expect(remove(text, 1, index)).toBe(expected));
});
