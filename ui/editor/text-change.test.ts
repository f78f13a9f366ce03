import { describe, expect, it } from 'vitest';
import { EditorState, Text } from '@codemirror/state';
import { changedRange } from './text-change';

const lines = Array.from({ length: 20000 }, (_, i) => `line ${i} of a long note, with some words on it`);
const before = Text.of(lines);
const apply = (text: Text, change: { from: number; to: number; insert: string }) =>
  text.sliceString(0, change.from) + change.insert + text.sliceString(change.to);

/** The text after `edits`, made the way the editor makes them: a new tree sharing what they did not touch. */
function edited(text: Text, edits: { from: number; to?: number; insert: string }[]): Text {
  let state = EditorState.create({ doc: text });
  for (const edit of edits) state = state.update({ changes: edit }).state;
  return state.doc;
}

describe('the range a later text differs in', () => {
  const middle = before.line(10000).from;
  it.each<[string, { from: number; to?: number; insert: string }[]]>([
    ['a key at the end', [{ from: before.length, insert: 'x' }]],
    ['a key at the start', [{ from: 0, insert: 'x' }]],
    ['a line break in the middle', [{ from: middle, insert: '\n' }]],
    ['a deleted paragraph', [{ from: middle, to: before.line(10400).to, insert: '' }]],
    ['two edits far apart', [{ from: 10, insert: 'first' }, { from: before.length - 10, insert: 'last' }]],
    ['a pasted block of many lines', [{ from: middle, insert: lines.slice(0, 3000).join('\n') }]],
    ['everything replaced', [{ from: 0, to: before.length, insert: 'new text' }]],
    ['an edit undone by the next', [{ from: middle, insert: 'abc' }, { from: middle, to: middle + 3, insert: '' }]],
  ])('%s', (_, edits) => {
    const after = edited(before, edits);
    const change = changedRange(before, after)!;
    expect(apply(before, change)).toBe(after.toString());
  });

  it('is small for a key typed into a long note, whatever its place', () => {
    for (const at of [0, middle, before.length]) {
      const change = changedRange(before, edited(before, [{ from: at, insert: 'k' }]))!;
      expect(change).toEqual({ from: at, to: at, insert: 'k' });
    }
  });

  it('is right for texts that share no blocks', () => {
    const a = Text.of(['one', 'two', 'three']);
    const b = Text.of(['one', 'TWO', 'three']);
    expect(apply(a, changedRange(a, b)!)).toBe('one\nTWO\nthree');
    expect(changedRange(a, a)).toBeNull();
    const big = Text.of(lines.map((l) => l.toUpperCase()));
    expect(apply(before, changedRange(before, big)!)).toBe(big.toString());
  });
});
