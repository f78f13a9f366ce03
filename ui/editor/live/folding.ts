// Folding of headings (to the next heading of the same or a higher level) and list items (their more
// indented lines), with a fold mark on each foldable line and the fold commands and keys.
import { foldEffect, foldGutter, foldKeymap, foldService, foldedRanges, syntaxTree, unfoldEffect } from '@codemirror/language';
import { type EditorState, Prec } from '@codemirror/state';
import { type Command, keymap } from '@codemirror/view';

type FoldRange = { from: number; to: number };

function indentColumns(text: string): number {
  let col = 0;
  for (const ch of text) {
    if (ch === ' ') col++;
    else if (ch === '\t') col += 4;
    else break;
  }
  return col;
}

function headingFold(state: EditorState, lineFrom: number, lineTo: number): FoldRange | null {
  const node = syntaxTree(state).resolveInner(lineFrom, 1);
  let heading = node;
  while (heading.parent && !/^ATXHeading[1-6]$/.test(heading.name)) heading = heading.parent;
  if (!/^ATXHeading[1-6]$/.test(heading.name) || state.doc.lineAt(heading.from).from !== lineFrom) return null;
  const level = Number(heading.name.slice(-1));
  // Headings sit at the top of the document or inside quotes and lists; the next one at this level or
  // above among the following siblings of its ancestors ends the range.
  let end = state.doc.length;
  for (let n = heading.nextSibling; n; n = n.nextSibling) {
    const m = /^(?:ATX|Setext)Heading([1-6])$/.exec(n.name);
    if (m && Number(m[1]) <= level) {
      end = state.doc.lineAt(n.from).from - 1;
      break;
    }
  }
  return end > lineTo ? { from: lineTo, to: end } : null;
}

function listFold(state: EditorState, lineFrom: number, lineTo: number): FoldRange | null {
  const line = state.doc.lineAt(lineFrom);
  if (!/^\s*(?:[-*+]|\d+[.)])(?:\s|$)/.test(line.text)) return null;
  const inner = syntaxTree(state).resolveInner(lineFrom + indentColumns(line.text), 1);
  let item: typeof inner | null = inner;
  while (item && item.name !== 'ListItem') item = item.parent;
  if (!item || state.doc.lineAt(item.from).from !== lineFrom) return null;
  const base = indentColumns(line.text);
  let end = lineTo;
  for (let n = line.number + 1; n <= state.doc.lines; n++) {
    const next = state.doc.line(n);
    if (/^\s*$/.test(next.text)) continue;
    if (indentColumns(next.text) <= base) break;
    end = next.to;
  }
  return end > lineTo ? { from: lineTo, to: end } : null;
}

/** The fold range of the line at `lineFrom`..`lineTo`, if any. */
export function markdownFold(state: EditorState, lineFrom: number, lineTo: number): FoldRange | null {
  return headingFold(state, lineFrom, lineTo) ?? listFold(state, lineFrom, lineTo);
}

/** Folds the nearest foldable line at or above the cursor whose range reaches the cursor. */
export const foldAtCursor: Command = (view) => {
  const { state } = view;
  const effects = [];
  for (const range of state.selection.ranges) {
    for (let n = state.doc.lineAt(range.head).number; n >= 1; n--) {
      const line = state.doc.line(n);
      const fold = markdownFold(state, line.from, line.to);
      if (fold && (fold.to >= range.head || n === state.doc.lineAt(range.head).number)) {
        effects.push(foldEffect.of(fold));
        break;
      }
    }
  }
  if (effects.length) view.dispatch({ effects });
  return effects.length > 0;
};

/** Unfolds the smallest folded range on the cursor's line. */
export const unfoldAtCursor: Command = (view) => {
  const { state } = view;
  const effects = [];
  for (const range of state.selection.ranges) {
    const line = state.doc.lineAt(range.head);
    let smallest: FoldRange | null = null;
    foldedRanges(state).between(line.from, line.to, (from, to) => {
      if (!smallest || to - from < smallest.to - smallest.from) smallest = { from, to };
    });
    if (smallest) effects.push(unfoldEffect.of(smallest));
  }
  if (effects.length) view.dispatch({ effects });
  return effects.length > 0;
};

/** The fold mark of a foldable line, titled by what pressing it does. */
export function foldMark(open: boolean): HTMLElement {
  const mark = document.createElement('span');
  mark.className = open ? 'vk-fold' : 'vk-fold vk-folded';
  mark.title = open ? 'Collapse' : 'Expand';
  mark.textContent = open ? '▾' : '▸';
  return mark;
}

/** Folding for notes: the fold ranges, the fold marks and the keys. */
export function markdownFolding() {
  return [
    Prec.high(foldService.of(markdownFold)),
    foldGutter({ markerDOM: foldMark }),
    keymap.of([
      { key: 'Ctrl-Shift-[', mac: 'Cmd-Alt-[', run: foldAtCursor },
      { key: 'Ctrl-Shift-]', mac: 'Cmd-Alt-]', run: unfoldAtCursor },
      ...foldKeymap.filter((b) => b.key !== 'Ctrl-Shift-[' && b.key !== 'Ctrl-Shift-]'),
    ]),
  ];
}
