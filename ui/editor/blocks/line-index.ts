// Incremental indexes of the lines a block renderer cares about: built once over the whole text, then kept
// up to date by rescanning only the lines a change touched, so a keystroke costs a few lines, not the note.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Range, RangeSet, RangeValue, StateField, type Text } from '@codemirror/state';

class LineMark extends RangeValue {}
const mark = new LineMark();

function scan(doc: Text, from: number, to: number, test: (text: string) => boolean): Range<LineMark>[] {
  const found: Range<LineMark>[] = [];
  let pos = from;
  while (pos <= to) {
    const line = doc.lineAt(pos);
    if (test(line.text)) found.push(mark.range(line.from));
    pos = line.to + 1;
  }
  return found;
}

/** A field holding the start of every line whose text passes `test`. */
export function lineIndex(test: (text: string) => boolean) {
  return StateField.define<RangeSet<LineMark>>({
    create: (state) => RangeSet.of(scan(state.doc, 0, state.doc.length, test)),
    update(set, tr) {
      if (!tr.docChanged) return set;
      let next = set.map(tr.changes);
      const doc = tr.state.doc;
      tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
        const from = doc.lineAt(fromB).from;
        const to = doc.lineAt(toB).to;
        next = next.update({
          filterFrom: from,
          filterTo: to,
          filter: (start) => start < from || start > to,
          add: scan(doc, from, to, test),
          sort: true,
        });
      });
      return next;
    },
  });
}

/** The line starts an index holds from `from` on, in order. */
export function* linesFrom(state: EditorState, index: StateField<RangeSet<LineMark>>, from = 0): Generator<number> {
  const iter = state.field(index).iter(from);
  for (; iter.value; iter.next()) {
    // Mapping can leave a mark off a line start when a change deletes the line's break; those lines were rescanned.
    if (iter.from >= from && state.doc.lineAt(iter.from).from === iter.from) yield iter.from;
  }
}

/** The line starts an index holds within `from`..`to`, in order. */
export function indexedLines(state: EditorState, index: StateField<RangeSet<LineMark>>, from = 0, to = state.doc.length): number[] {
  const starts: number[] = [];
  for (const start of linesFrom(state, index, from)) {
    if (start > to) break;
    starts.push(start);
  }
  return starts;
}

const CODE = new Set(['FencedCode', 'CodeBlock', 'InlineCode', 'Frontmatter', 'CodeText', 'CodeInfo']);

/** Whether `pos` lies in code or the frontmatter, by the syntax tree. */
export function inCode(state: EditorState, pos: number, side: -1 | 1 = 1): boolean {
  for (let node: { name: string; parent: unknown } | null = syntaxTree(state).resolveInner(pos, side); node; node = node.parent as typeof node) {
    if (CODE.has(node.name)) return true;
  }
  return false;
}

/** The fenced code node starting on the line at `lineStart`, if any. */
export function fenceAt(state: EditorState, lineStart: number) {
  const line = state.doc.lineAt(lineStart);
  const indent = line.text.length - line.text.trimStart().length;
  for (let node = syntaxTree(state).resolveInner(line.from + indent, 1); node; node = node.parent!) {
    if (node.name === 'FencedCode') return node.from >= line.from && node.from <= line.to ? node : null;
    if (!node.parent) break;
  }
  return null;
}

/** Lines that may open a fenced block. */
export const isFenceLine = (text: string) => /^\s*(?:>\s*)*(?:```|~~~)/.test(text);
export const fenceLines = lineIndex(isFenceLine);
