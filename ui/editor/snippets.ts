// Text snippets: a body with placeholders replaces each selection range; the caret lands where the first
// "{{cursor}}" stood, else after the inserted text.
import { EditorSelection } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

/** What the placeholders other than "{{selection}}" and "{{cursor}}" stand for. */
export interface SnippetValues {
  date: string;
  time: string;
  title: string;
}

const PLACEHOLDER = /\{\{(selection|date|time|title|cursor)\}\}/g;

/** The body with its placeholders filled in, and where the caret goes (null: after the text). Every
 * placeholder is read from the body alone, so a selection holding "{{date}}" stays as written. */
export function expandSnippet(body: string, selection: string, values: SnippetValues): { text: string; cursor: number | null } {
  let text = '';
  let cursor: number | null = null;
  let last = 0;
  for (const match of body.matchAll(PLACEHOLDER)) {
    text += body.slice(last, match.index);
    last = match.index + match[0].length;
    const name = match[1];
    if (name === 'cursor') {
      if (cursor === null) cursor = text.length;
      else text += match[0];
    } else {
      text += name === 'selection' ? selection : values[name as keyof SnippetValues];
    }
  }
  return { text: text + body.slice(last), cursor };
}

/** Inserts a snippet over every selection range as one undoable edit. */
export function insertSnippet(view: EditorView, body: string, values: SnippetValues): boolean {
  const { state } = view;
  if (state.readOnly) return false;
  const change = state.changeByRange((range) => {
    const { text, cursor } = expandSnippet(body, state.sliceDoc(range.from, range.to), values);
    return {
      changes: { from: range.from, to: range.to, insert: text },
      range: EditorSelection.cursor(range.from + (cursor ?? text.length)),
    };
  });
  view.dispatch(state.update(change, { scrollIntoView: true, userEvent: 'input' }));
  view.focus();
  return true;
}
