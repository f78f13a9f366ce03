import { forceParsing } from '@codemirror/language';
import { type Decoration, EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { DRAW_MARGIN } from './draw-window';
import { registeredBlocks } from './registry';
import { moveTo, noteView } from './test-view';

let view: EditorView;
afterEach(() => view?.destroy());

/** Where the drawn blocks the view is given start (those of the block fields, not the visible-line plugins). */
function givenBlocks(view: EditorView): number[] {
  const starts: number[] = [];
  for (const set of view.state.facet(EditorView.decorations)) {
    if (typeof set === 'function') continue;
    for (const iter = set.iter(); iter.value; iter.next()) if ((iter.value as Decoration).spec.block) starts.push(iter.from);
  }
  return starts.sort((a, b) => a - b);
}

const TABLE = '| a | b |\n|---|---|\n| 1 | 2 |\n';
const filler = (chars: number) => 'Plain words of a paragraph that fill the note. '.repeat(Math.ceil(chars / 48)).trim();

describe('the draw window', () => {
  // A table at the top and one far below it, farther than the margin from the top's lines.
  const text = `${TABLE}\n${filler(DRAW_MARGIN * 3)}\n\n${TABLE}\nThe end`;
  const near = 0;
  const far = text.lastIndexOf('| a |');

  it('gives the view the blocks near the cursor and the visible lines, and keeps drawing the rest', async () => {
    view = noteView(text, text.length);
    // The cursor at the end: its table is given, the one at the top only once the view reports its lines.
    expect(givenBlocks(view)).toEqual([far]);
    await Promise.resolve();
    expect(givenBlocks(view)).toEqual([near, far]);
    // Every block is still found and drawn for stepping into it.
    expect(registeredBlocks(view.state).map((b) => b.from)).toEqual([near, far]);
  });

  it('follows the cursor to a far block', () => {
    view = noteView(text, 0);
    expect(givenBlocks(view)).not.toContain(far);
    moveTo(view, text.length);
    expect(givenBlocks(view)).toContain(far);
  });

  it('follows edits: a table typed far from the cursor is given once the cursor goes there', () => {
    view = noteView(text, 0);
    view.dispatch({ changes: { from: far - 1, insert: `\n${TABLE}` } });
    // Parsed to the end, as the background parse does given time: what is tested is the window, not the parser's pace.
    forceParsing(view, view.state.doc.length, 5000);
    expect(givenBlocks(view)).not.toContain(far);
    moveTo(view, view.state.doc.length);
    expect(givenBlocks(view)).toEqual(expect.arrayContaining([far, far + TABLE.length + 1]));
  });
});
