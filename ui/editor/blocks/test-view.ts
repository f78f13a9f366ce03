// A headless note editor for the block tests: the note's full extensions in live mode, parsed to the end.
import { forceParsing } from '@codemirror/language';
import { Compartment } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { noteExtensions } from '../extensions';
import type { DialectView, EditorMode } from '../store';
import { viewOf } from '../test-support';

/** A note view of `text` with the cursor at `at` (tables hold "|", so no "|" notation here). */
export function noteView(text: string, at = 0, mode: EditorMode = 'live', dialect: DialectView | null = null): EditorView {
  const view = viewOf(text, noteExtensions({ ref: { path: '/vault/a.md' }, live: new Compartment(), mode, dialect, onChange: () => {} }), false);
  forceParsing(view, view.state.doc.length, 5000);
  view.dispatch({ selection: { anchor: at } });
  return view;
}

/** The text a reader sees in the editor's content: lines and drawn blocks, one per row. */
export function shownRows(view: EditorView): string[] {
  return [...view.contentDOM.children].map((el) => (el.textContent ?? '').replace(/\u200b/g, ''));
}

export function moveTo(view: EditorView, pos: number): void {
  view.dispatch({ selection: { anchor: pos } });
}
