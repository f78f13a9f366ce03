// Telling whether an edit can leave the chips and diagnostics where they are (moved with the text) instead
// of drawing them again over the whole note: typing in prose away from any MDX construct.
import { syntaxTree } from '@codemirror/language';
import type { Transaction } from '@codemirror/state';
import type { DecorationSet } from '@codemirror/view';

const MDX_CHARS = /[<>{}`~\n]|\b(?:import|export)\b/;
const STARTS_MDX = /^\s*(?:import|export|<|\{|```|~~~)/;

/** Whether every change of `tr` is plain text inside prose, touching none of `drawn`. */
export function isProseEdit(tr: Transaction, drawn: DecorationSet): boolean {
  if (!tr.docChanged) return true;
  let safe = true;
  tr.changes.iterChanges((fromA, toA, fromB, toB, inserted) => {
    if (!safe) return;
    const removed = tr.startState.sliceDoc(fromA, toA);
    if (MDX_CHARS.test(removed) || MDX_CHARS.test(inserted.toString())) safe = false;
    else if (STARTS_MDX.test(tr.startState.doc.lineAt(fromA).text) || STARTS_MDX.test(tr.state.doc.lineAt(fromB).text)) safe = false;
    else drawn.between(fromA, toA, () => {
      safe = false;
      return false;
    });
    void toB;
  });
  return safe;
}

/** How far the syntax tree reaches: drawing again is due when parsing has caught up further. */
export const parsedTo = (tr: Transaction) => syntaxTree(tr.state).length;
