import { describe, expect, it } from 'vitest';
import { foldLessRanges, foldMoreRanges, type FoldRange } from './fold-levels';

// A note with two sections; the first holds a subsection with a list item that folds.
const h1a: FoldRange = { from: 0, to: 100 };
const h2: FoldRange = { from: 10, to: 60 };
const item: FoldRange = { from: 20, to: 40 };
const h1b: FoldRange = { from: 101, to: 200 };
const all = [h1a, h2, item, h1b];

describe('folding by level', () => {
  it.each<[string, FoldRange[], FoldRange[]]>([
    ['nothing folded: the deepest level goes first', [], [item]],
    ['then the next level up', [item], [h2]],
    ['then the outermost, every section at once', [item, h2], [h1a, h1b]],
    ['what a closed fold hides is left alone', [h1a], [h1b]],
    ['all folded: nothing more', [h1a, h1b], []],
  ])('fold more, %s', (_name, folded, expected) => {
    expect(foldMoreRanges(all, folded)).toEqual(expected);
  });

  it.each<[string, FoldRange[], FoldRange[]]>([
    ['opens the outermost folds on screen', [item, h2, h1a, h1b], [h1a, h1b]],
    ['folds hidden inside another are not opened', [item, h1a], [h1a]],
    ['then the next level down', [item, h2], [h2]],
    ['nothing folded: nothing to open', [], []],
  ])('fold less %s', (_name, folded, expected) => {
    expect(foldLessRanges(all, folded)).toEqual(expected);
  });

  it('fold less undoes fold more, step by step', () => {
    let folded: FoldRange[] = [];
    const steps: FoldRange[][] = [];
    for (let more = foldMoreRanges(all, folded); more.length; more = foldMoreRanges(all, folded)) {
      steps.push(more);
      folded = [...folded, ...more];
    }
    for (const step of steps.reverse()) {
      expect(foldLessRanges(all, folded)).toEqual(step);
      folded = folded.filter((f) => !step.includes(f));
    }
    expect(folded).toEqual([]);
  });
});
