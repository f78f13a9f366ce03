// Helpers for the editor's tests: jsdom lacks the layout calls CodeMirror measures with, and texts are
// written with "|" marking the cursor (one "|") or the selection's anchor and head (two).
import { EditorSelection, EditorState, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';

/** Gives jsdom's ranges and elements the geometry calls CodeMirror uses. */
export function installLayoutShims(): void {
  const rect = { x: 0, y: 0, left: 0, top: 0, right: 0, bottom: 0, width: 0, height: 0, toJSON: () => ({}) };
  const list = Object.assign([] as DOMRect[], { item: () => null }) as unknown as DOMRectList;
  Range.prototype.getClientRects ??= () => list;
  Range.prototype.getBoundingClientRect ??= () => rect as DOMRect;
}

/** Splits "a|b" or "a|b|c" into the text and its selection. */
export function parseSelection(marked: string): { doc: string; selection: EditorSelection } {
  const parts = marked.split('|');
  if (parts.length === 1) return { doc: marked, selection: EditorSelection.single(0) };
  const doc = parts.join('');
  const anchor = parts[0].length;
  const head = parts.length > 2 ? anchor + parts[1].length : anchor;
  return { doc, selection: EditorSelection.single(anchor, head) };
}

/** The text with its main selection marked as `parseSelection` reads it. */
export function markSelection(state: EditorState): string {
  const { anchor, head } = state.selection.main;
  const doc = state.doc.toString();
  if (anchor === head) return `${doc.slice(0, head)}|${doc.slice(head)}`;
  const [a, b] = anchor < head ? [anchor, head] : [head, anchor];
  return `${doc.slice(0, a)}|${doc.slice(a, b)}|${doc.slice(b)}`;
}

/** A view in the document, its text and selection given in "|" notation (or a plain text, `marked` false). */
export function viewOf(text: string, extensions: Extension, marked = true): EditorView {
  installLayoutShims();
  const { doc, selection } = marked ? parseSelection(text) : { doc: text, selection: EditorSelection.single(0) };
  const parent = document.createElement('div');
  document.body.appendChild(parent);
  return new EditorView({ parent, state: EditorState.create({ doc, selection, extensions }) });
}
