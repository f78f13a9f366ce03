// Inline formatting: wrapping the selection (or the word at the cursor) in a marker, or taking the marker
// away again, through the syntax tree when the construct has a node.
import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type EditorState, type SelectionRange } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';

type Change = { from: number; to: number; insert: string };

/** The node named `name` around `from`..`to`, looked for on both sides of `from`. */
function nodeAround(state: EditorState, name: string, from: number, to: number): SyntaxNode | null {
  const tree = syntaxTree(state);
  for (const side of [-1, 1] as const) {
    for (let node: SyntaxNode | null = tree.resolveInner(from, side); node; node = node.parent) {
      if (node.name === name && node.from <= from && node.to >= to) return node;
    }
  }
  return null;
}

/** How many characters of `marker` the node opens with: for inline code its backquote run (at most half its
 * length), else the marker's length. */
function openingWidth(state: EditorState, node: SyntaxNode, marker: string): number {
  if (node.name !== 'InlineCode') return marker.length;
  const text = state.doc.sliceString(node.from, node.to);
  const run = /^`*/.exec(text)![0].length;
  return run === 0 ? marker.length : Math.min(run, Math.floor(text.length / 2));
}

function wrapRange(state: EditorState, range: SelectionRange, marker: string, nodeName?: string) {
  const doc = state.doc;
  const m = marker.length;
  let from = range.from;
  let to = range.to;
  while (from < to && /\s/.test(doc.sliceString(from, from + 1))) from++;
  while (to > from && /\s/.test(doc.sliceString(to - 1, to))) to--;
  const backward = range.anchor > range.head;
  const select = (a: number, b: number) => (backward ? EditorSelection.range(b, a) : EditorSelection.range(a, b));

  if (nodeName) {
    const node = nodeAround(state, nodeName, from, to);
    if (node) {
      const w = openingWidth(state, node, marker);
      const changes: Change[] = [
        { from: node.from, to: node.from + w, insert: '' },
        { from: node.to - w, to: node.to, insert: '' },
      ];
      const hold = (pos: number) => Math.min(Math.max(pos - w, node.from), node.to - 2 * w);
      return { changes, range: EditorSelection.range(hold(range.anchor), hold(range.head)) };
    }
  }

  let spanFrom = from;
  let spanTo = to;
  const word = from === to ? state.wordAt(from) : null;
  if (word) {
    spanFrom = word.from;
    spanTo = word.to;
  }
  if (spanTo > spanFrom) {
    if (doc.sliceString(spanFrom - m, spanFrom) === marker && doc.sliceString(spanTo, spanTo + m) === marker) {
      const changes: Change[] = [
        { from: spanFrom - m, to: spanFrom, insert: '' },
        { from: spanTo, to: spanTo + m, insert: '' },
      ];
      const moved = state.changes(changes);
      return { changes, range: EditorSelection.range(moved.mapPos(range.anchor), moved.mapPos(range.head)) };
    }
    const span = doc.sliceString(spanFrom, spanTo);
    if (span.length >= 2 * m && span.startsWith(marker) && span.endsWith(marker)) {
      const changes: Change[] = [
        { from: spanFrom, to: spanFrom + m, insert: '' },
        { from: spanTo - m, to: spanTo, insert: '' },
      ];
      if (from === to) {
        const pos = Math.min(Math.max(range.head - m, spanFrom), spanTo - 2 * m);
        return { changes, range: EditorSelection.cursor(pos) };
      }
      return { changes, range: select(spanFrom, spanTo - 2 * m) };
    }
  }
  if (from === to) {
    if (!word) return { changes: [{ from, to, insert: marker + marker }], range: EditorSelection.cursor(from + m) };
    return {
      changes: [
        { from: word.from, to: word.from, insert: marker },
        { from: word.to, to: word.to, insert: marker },
      ],
      range: EditorSelection.cursor(range.head + m),
    };
  }
  return {
    changes: [
      { from, to: from, insert: marker },
      { from: to, to, insert: marker },
    ],
    range: select(from + m, to + m),
  };
}

/** Wraps every selection range in `marker`, or unwraps it (through the syntax node `nodeName` when given). */
export function toggleWrap(view: EditorView, marker: string, nodeName?: string): boolean {
  const { state } = view;
  if (state.readOnly) return false;
  const spec = state.changeByRange((range) => wrapRange(state, range, marker, nodeName));
  if (spec.changes.empty) return false;
  view.dispatch(state.update(spec, { userEvent: 'input.format', scrollIntoView: true }));
  return true;
}

export const toggleBold = (view: EditorView) => toggleWrap(view, '**', 'StrongEmphasis');
export const toggleItalic = (view: EditorView) => toggleWrap(view, '*', 'Emphasis');
export const toggleStrikethrough = (view: EditorView) => toggleWrap(view, '~~', 'Strikethrough');
export const toggleHighlight = (view: EditorView) => toggleWrap(view, '==');
export const toggleInlineCode = (view: EditorView) => toggleWrap(view, '`', 'InlineCode');
