// The one range in which a later version of a document's text differs from an earlier one, found without
// reading the texts whole. CodeMirror keeps a text as a tree of line blocks, and an edit makes a new tree that
// shares every block it did not touch: blocks that are the same object hold the same text, so only the path
// down to the edits is looked at.
import type { Text } from '@codemirror/state';

/** Below this many characters, blocks that are not shared are compared as strings. */
const COMPARE_LIMIT = 64 * 1024;

/** The length of the start two texts surely share: exact, or short of it where blocks of the two were built
 * differently. */
function sharedStart(a: Text, b: Text): number {
  if (a === b) return a.length;
  const left = a.children;
  const right = b.children;
  if (left && right) {
    let pos = 0;
    for (let i = 0; i < left.length && i < right.length; i++) {
      if (left[i] !== right[i]) return pos + sharedStart(left[i], right[i]);
      pos += left[i].length + 1;
    }
    return Math.min(pos - 1, a.length, b.length);
  }
  if (a.length > COMPARE_LIMIT || b.length > COMPARE_LIMIT) return 0;
  const x = a.toString();
  const y = b.toString();
  let n = 0;
  while (n < x.length && n < y.length && x.charCodeAt(n) === y.charCodeAt(n)) n++;
  return n;
}

/** The length of the end two texts surely share, as `sharedStart` counts it from the other side. */
function sharedEnd(a: Text, b: Text): number {
  if (a === b) return a.length;
  const left = a.children;
  const right = b.children;
  if (left && right) {
    let pos = 0;
    for (let i = 1; i <= left.length && i <= right.length; i++) {
      const x = left[left.length - i];
      const y = right[right.length - i];
      if (x !== y) return pos + sharedEnd(x, y);
      pos += x.length + 1;
    }
    return Math.min(pos - 1, a.length, b.length);
  }
  if (a.length > COMPARE_LIMIT || b.length > COMPARE_LIMIT) return 0;
  const x = a.toString();
  const y = b.toString();
  let n = 0;
  while (n < x.length && n < y.length && x.charCodeAt(x.length - 1 - n) === y.charCodeAt(y.length - 1 - n)) n++;
  return n;
}

/** A change that turns `before` into `after`: replace [from, to) of `before` with `insert`. Null when the two
 * are the same text object. */
export function changedRange(before: Text, after: Text): { from: number; to: number; insert: string } | null {
  if (before === after) return null;
  const from = sharedStart(before, after);
  const end = Math.min(sharedEnd(before, after), before.length - from, after.length - from);
  return { from, to: before.length - end, insert: after.sliceString(from, after.length - end) };
}
