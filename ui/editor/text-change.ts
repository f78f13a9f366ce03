// The one range in which a later version of a document's text differs from an earlier one, found without
// reading the texts whole. CodeMirror keeps a text as a tree of line blocks, and an edit makes a new tree that
// shares every block it did not touch: blocks that are the same object hold the same text, so only the path
// down to the edits is looked at.
import type { Text } from '@codemirror/state';

/** Below this many characters, blocks that are not shared are compared as strings. */
const COMPARE_LIMIT = 64 * 1024;

/** The length of the start (or with `fromEnd`, the end) two texts surely share: exact, or short of it where
 * blocks of the two were built differently. */
function shared(a: Text, b: Text, fromEnd: boolean): number {
  if (a === b) return a.length;
  const left = a.children;
  const right = b.children;
  if (left && right) {
    let pos = 0;
    for (let i = 0; i < left.length && i < right.length; i++) {
      const x = left[fromEnd ? left.length - 1 - i : i];
      const y = right[fromEnd ? right.length - 1 - i : i];
      if (x !== y) return pos + shared(x, y, fromEnd);
      pos += x.length + 1;
    }
    return Math.min(pos - 1, a.length, b.length);
  }
  if (a.length > COMPARE_LIMIT || b.length > COMPARE_LIMIT) return 0;
  const x = a.toString();
  const y = b.toString();
  const at = (text: string, n: number) => text.charCodeAt(fromEnd ? text.length - 1 - n : n);
  let n = 0;
  while (n < x.length && n < y.length && at(x, n) === at(y, n)) n++;
  return n;
}

/** A change that turns `before` into `after`: replace [from, to) of `before` with `insert`. Null when the two
 * are the same text object. */
export function changedRange(before: Text, after: Text): { from: number; to: number; insert: string } | null {
  if (before === after) return null;
  const from = shared(before, after, false);
  const end = Math.min(shared(before, after, true), before.length - from, after.length - from);
  return { from, to: before.length - end, insert: after.sliceString(from, after.length - end) };
}
