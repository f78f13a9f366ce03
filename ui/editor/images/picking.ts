// Working with a picked image: pressing a frame picks it, a double click or "Edit source" opens its text,
// the grip writes its size; with one picked, Backspace and Delete remove it, Escape lets go, Enter and typing
// start a new line after it, and copy or cut take its text.
import { forceParsing } from '@codemirror/language';
import { type EditorState, Prec } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { type ImageItem, removalRange, resizeChange } from './items';
import type { RowActions } from './row-widget';
import { pickedImage, pickImage, type Row } from './rows';

/** The image a row element shows at `index`, and whether its row sits below its visible source. */
function itemAt(view: EditorView, rows: (state: EditorState) => Row[], dom: HTMLElement, index: number): { item: ImageItem; below: boolean } | null {
  let pos: number;
  try {
    pos = view.posAtDOM(dom);
  } catch {
    return null;
  }
  // Right after an edit the parse may not have reached the pictures drawn there yet; their rows are found
  // in the parsed text, so finish it first.
  forceParsing(view, Math.max(view.viewport.to, view.state.doc.lineAt(pos).to));
  const row = rows(view.state).find((r) => r.from <= pos && pos <= r.to);
  const picture = row?.pictures[index];
  return picture ? { item: picture.item, below: !row!.replaces } : null;
}

export function rowActions(rows: (state: EditorState) => Row[]): RowActions {
  return {
    pick(view, dom, index) {
      const found = itemAt(view, rows, dom, index);
      if (!found) return;
      const { item, below } = found;
      view.dispatch({
        selection: { anchor: item.to },
        effects: pickImage.of({ from: item.from, to: item.to, keepSource: below }),
        userEvent: 'select.pointer',
      });
      view.focus();
    },
    editSource(view, dom, index) {
      const found = itemAt(view, rows, dom, index);
      if (!found) return;
      view.dispatch({ selection: { anchor: found.item.to }, scrollIntoView: true, userEvent: 'select.pointer' });
      view.focus();
    },
    resize(view, dom, index, size) {
      const found = itemAt(view, rows, dom, index);
      if (!found) return;
      const { item, below } = found;
      const changes = view.state.changes(resizeChange(view.state, item, size));
      const from = changes.mapPos(item.from, -1);
      const to = changes.mapPos(item.to, 1);
      view.dispatch({
        changes,
        selection: { anchor: to },
        effects: pickImage.of({ from, to, keepSource: below }),
        userEvent: 'input.resize',
      });
    },
  };
}

function removePicked(view: EditorView, userEvent: string): boolean {
  const picked = view.state.field(pickedImage);
  if (!picked) return false;
  const range = removalRange(view.state, picked);
  view.dispatch({ changes: range, selection: { anchor: range.from }, effects: pickImage.of(null), scrollIntoView: true, userEvent });
  return true;
}

/** Adds a line holding `text` after the picked image's line and puts the cursor at its end. */
function lineAfterPicked(view: EditorView, text: string): boolean {
  const picked = view.state.field(pickedImage);
  if (!picked) return false;
  const end = view.state.doc.lineAt(picked.to).to;
  view.dispatch({ changes: { from: end, insert: `\n${text}` }, selection: { anchor: end + 1 + text.length }, effects: pickImage.of(null), scrollIntoView: true, userEvent: 'input' });
  return true;
}

function clipboard(view: EditorView, event: ClipboardEvent, cut: boolean): boolean {
  const picked = view.state.field(pickedImage);
  if (!picked || !event.clipboardData) return false;
  event.preventDefault();
  event.clipboardData.setData('text/plain', view.state.sliceDoc(picked.from, picked.to));
  if (cut) removePicked(view, 'delete.cut');
  return true;
}

/** The keys, typing and clipboard of a picked image; they come before the editor's own. */
export const pickedImageInput = [
  Prec.highest(
    keymap.of([
      { key: 'Backspace', run: (view) => removePicked(view, 'delete.backward') },
      { key: 'Delete', run: (view) => removePicked(view, 'delete.forward') },
      { key: 'Enter', run: (view) => lineAfterPicked(view, '') },
      {
        key: 'Escape',
        run: (view) => {
          if (!view.state.field(pickedImage)) return false;
          view.dispatch({ effects: pickImage.of(null) });
          return true;
        },
      },
    ]),
  ),
  EditorView.inputHandler.of((view, _from, _to, text) => (text ? lineAfterPicked(view, text) : false)),
  EditorView.domEventHandlers({
    copy: (event, view) => clipboard(view, event, false),
    cut: (event, view) => clipboard(view, event, true),
  }),
];
