// Small helps while typing Markdown: closing partners for brackets, quotes and markers (but a lone marker in
// code), wrapping a selection in a typed marker, and a pasted address turning the selected text into a link.
import { closeBrackets, closeBracketsKeymap } from '@codemirror/autocomplete';
import { syntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState, type Extension, Prec } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';

const PAIRED = ['(', '[', '{', "'", '"', '*', '_', '`', '```'];

/** Places where a marker is code, not emphasis; inline code only counts for "*" and "_". */
const CODE_NODES = new Set(['FencedCode', 'CodeBlock', 'CodeText', 'HTMLBlock']);

function inCode(state: EditorState, pos: number, withInline: boolean): boolean {
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (CODE_NODES.has(node.name) || (withInline && node.name === 'InlineCode')) return true;
  }
  return false;
}

/** A "*", "_" or backtick typed with every cursor in code is typed alone, without a partner. */
const loneMarkerInCode = EditorView.inputHandler.of((view, from, to, text) => {
  if (text !== '*' && text !== '_' && text !== '`') return false;
  const { state } = view;
  const ranges = state.selection.ranges;
  if (ranges.some((r) => !r.empty)) return false;
  if (!ranges.every((r) => inCode(state, r.from, text !== '`'))) return false;
  view.dispatch(state.update(state.replaceSelection(text), { userEvent: 'input.type', scrollIntoView: true }));
  return true;
});

const WRAPPERS = new Set(['=', '~', '$', '%']);

/** "=", "~", "$" or "%" typed over selections puts the character around each of them, keeping them selected. */
const wrapSelection = EditorView.inputHandler.of((view, from, to, text) => {
  if (!WRAPPERS.has(text)) return false;
  const { state } = view;
  const main = state.selection.main;
  if (state.selection.ranges.some((r) => r.empty) || from !== main.from || to !== main.to) return false;
  view.dispatch(state.update(state.changeByRange((range) => ({
    changes: [{ from: range.from, insert: text }, { from: range.to, insert: text }],
    range: EditorSelection.range(range.anchor + 1, range.head + 1),
  })), { userEvent: 'input.type' }));
  return true;
});

/** Whether `text` is one absolute address without white space. */
export function isAddress(text: string): boolean {
  if (text === '' || /\s/.test(text)) return false;
  try {
    return URL.canParse(text) && /^[a-z][a-z0-9+.-]*:/i.test(text);
  } catch {
    return false;
  }
}

/** The addresses a paste gives the selection's ranges, one per range, or null when the paste is not ours. */
export function pastedAddresses(clipboard: string, ranges: readonly { from: number; to: number; empty: boolean }[], lineOf: (pos: number) => number): string[] | null {
  const text = clipboard.trim();
  if (text === '' || ranges.every((r) => r.empty)) return null;
  if (ranges.some((r) => !r.empty && lineOf(r.from) !== lineOf(r.to))) return null;
  const lines = text.split(/\r?\n/);
  if (lines.length === 1) return isAddress(text) ? ranges.map(() => text) : null;
  if (lines.length !== ranges.length) return null;
  const trimmed = lines.map((l) => l.trim());
  return trimmed.every(isAddress) ? trimmed : null;
}

/** Turns the selected texts into links to a pasted address; answers whether it handled the paste. */
export function pasteAddress(view: EditorView, clipboard: string): boolean {
  const { state } = view;
  if (state.readOnly || !view.state.facet(EditorView.editable)) return false;
  const ranges = state.selection.ranges;
  const addresses = pastedAddresses(clipboard, ranges, (pos) => state.doc.lineAt(pos).number);
  if (!addresses) return false;
  let index = 0;
  view.dispatch(state.update(state.changeByRange((range) => {
    const address = addresses[index++];
    const insert = range.empty ? address : `[${state.sliceDoc(range.from, range.to)}](${address})`;
    return { changes: { from: range.from, to: range.to, insert }, range: EditorSelection.cursor(range.from + insert.length) };
  }), { userEvent: 'input.paste', scrollIntoView: true }));
  return true;
}

const addressPaste = EditorView.domEventHandlers({
  paste(event, view) {
    const text = event.clipboardData?.getData('text/plain') ?? '';
    if (!pasteAddress(view, text)) return false;
    event.preventDefault();
    return true;
  },
});

/** The typing aids of a note. */
export function typingAids(): Extension {
  return [
    Prec.highest([loneMarkerInCode, wrapSelection, addressPaste]),
    EditorState.languageData.of(() => [{ closeBrackets: { brackets: PAIRED } }]),
    closeBrackets(),
    Prec.high(keymap.of(closeBracketsKeymap)),
  ];
}
