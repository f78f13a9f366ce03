// "Fold more" and "Fold less": folding by nesting level across the whole note. Fold more closes the deepest
// level still open on screen; fold less opens the outermost level still closed, so the two undo each other.
import { foldable, foldedRanges, foldEffect, unfoldEffect } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

/** A foldable or folded stretch of the document. */
export interface FoldRange {
  from: number;
  to: number;
}

const same = (a: FoldRange, b: FoldRange) => a.from === b.from && a.to === b.to;
const inside = (inner: FoldRange, outer: FoldRange) => !same(inner, outer) && outer.from <= inner.from && inner.to <= outer.to;

/** How many of `ranges` hold `range`. */
function depth(range: FoldRange, ranges: readonly FoldRange[]): number {
  return ranges.filter((other) => inside(range, other)).length;
}

/** The ranges that fold more: of those neither folded nor hidden in a fold, the most deeply nested. */
export function foldMoreRanges(foldables: readonly FoldRange[], folded: readonly FoldRange[]): FoldRange[] {
  const open = foldables.filter((r) => !folded.some((f) => same(r, f) || inside(r, f)));
  if (open.length === 0) return [];
  const levels = open.map((r) => depth(r, foldables));
  const deepest = Math.max(...levels);
  return open.filter((_, i) => levels[i] === deepest);
}

/** The ranges that fold less: of the folds not hidden in another fold, the least deeply nested. */
export function foldLessRanges(foldables: readonly FoldRange[], folded: readonly FoldRange[]): FoldRange[] {
  const shown = folded.filter((f) => !folded.some((other) => inside(f, other)));
  if (shown.length === 0) return [];
  const levels = shown.map((f) => depth(f, foldables));
  const outermost = Math.min(...levels);
  return shown.filter((_, i) => levels[i] === outermost);
}

function foldablesOf(state: EditorState): FoldRange[] {
  const ranges: FoldRange[] = [];
  for (let n = 1; n <= state.doc.lines; n++) {
    const line = state.doc.line(n);
    const range = foldable(state, line.from, line.to);
    if (range) ranges.push(range);
  }
  return ranges;
}

function foldedOf(state: EditorState): FoldRange[] {
  const ranges: FoldRange[] = [];
  foldedRanges(state).between(0, state.doc.length, (from, to) => {
    ranges.push({ from, to });
  });
  return ranges;
}

/** Folds the deepest level still open; false when everything is folded already. */
export function foldMore(view: EditorView): boolean {
  const ranges = foldMoreRanges(foldablesOf(view.state), foldedOf(view.state));
  if (ranges.length) view.dispatch({ effects: ranges.map((r) => foldEffect.of(r)) });
  return ranges.length > 0;
}

/** Unfolds the outermost level still folded; false when nothing is folded. */
export function foldLess(view: EditorView): boolean {
  const ranges = foldLessRanges(foldablesOf(view.state), foldedOf(view.state));
  if (ranges.length) view.dispatch({ effects: ranges.map((r) => unfoldEffect.of(r)) });
  return ranges.length > 0;
}
