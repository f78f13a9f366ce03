// Parsing a note to its end in the background. The editor's own background parse stops a little past the
// visible lines and spends at most a few seconds in every half minute; in a long note opened at its end it
// then crawls along a few dozen milliseconds a keystroke, and every keystroke pays for parsing on and for
// redrawing what the grown tree changed. Here the parse goes on in slices short enough that a key pressed
// meanwhile waits little, until the tree covers the whole text; after that a keystroke reparses only
// around itself.
//
// Until the tree reaches the visible lines, the editor also parses on toward them for up to 20 ms in every
// change of the text, before the change is shown. Typing at the end of a long note just opened, at 50 keys a
// second, that is all of the page's time, and keys queue for seconds. So while the tree falls short of the
// visible lines, the parse is told it sees only what is parsed: a change then reparses only that far, and the
// slices here bring the tree to the visible lines.
//
// Keys typed in a quick run come first: a slice waits until the text has been still for a moment, so the
// parse takes only the pauses between keys. A change drops the parse in progress, and that is what keeps
// the keys cheap: each change reparses from the last whole tree up to what is parsed, and in a long note
// that grows with the tree, past the editor's 20 ms for it once the tree is a few megabytes long. A longer
// tree the state took would make every key pay for it.
import { ensureSyntaxTree, Language, type ParseContext, syntaxTree } from '@codemirror/language';
import { type EditorState, Prec, type StateField } from '@codemirror/state';
import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** The longest a slice of parsing holds the page, in milliseconds. */
export const PARSE_SLICE_MS = 8;

/** How long after a change of the text the next slice waits, in milliseconds. */
export const KEY_GAP_MS = 40;

/** The language package keeps each state's parse in a field of its own that it does not export. */
const languageField = (Language as unknown as { state: StateField<{ context: ParseContext }> }).state;

const parseOf = (state: EditorState): ParseContext | undefined => state.field(languageField, false)?.context;

const parsedToEnd = (view: EditorView) => syntaxTree(view.state).length >= view.state.doc.length;

/** Holds the visible range the parse of the view's state works toward to what is parsed, while the tree
 * falls short of it. The state's parse is the one the next change starts from; it is a new one whenever
 * the state takes a longer tree, so it is looked up anew each time. */
function holdToParsed(view: EditorView): void {
  const cx = parseOf(view.state);
  const parsed = syntaxTree(view.state).length;
  if (cx && parsed < cx.viewport.to) cx.viewport = { from: Math.min(cx.viewport.from, parsed), to: parsed };
}

class ParseAhead {
  private timer: ReturnType<typeof setTimeout> | null = null;
  /** When the text last changed, by the page's clock. */
  private changed = -Infinity;

  constructor(private readonly view: EditorView) {
    this.schedule();
  }

  update(update: ViewUpdate): void {
    holdToParsed(update.view);
    if (update.docChanged) this.changed = performance.now();
    if (update.docChanged || update.viewportChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) this.schedule();
  }

  private schedule(): void {
    if (this.timer === null && !parsedToEnd(this.view)) this.timer = setTimeout(() => this.slice(), 0);
  }

  private slice(): void {
    this.timer = null;
    // Keys coming fast have the page to themselves; the parse goes on in the gaps between them.
    const wait = this.changed + KEY_GAP_MS - performance.now();
    if (wait > 0) {
      this.timer = setTimeout(() => this.slice(), wait);
      return;
    }
    const { state } = this.view;
    // The parse goes on where the last slice left it; the state sees the tree once it is whole.
    const tree = ensureSyntaxTree(state, state.doc.length, PARSE_SLICE_MS);
    if (!tree) this.schedule();
    else if (tree !== syntaxTree(state)) this.view.dispatch({});
  }

  destroy(): void {
    if (this.timer !== null) clearTimeout(this.timer);
  }
}

/** Parses the note to its end in short slices. Its updates come after the editor's own parse worker's,
 * which sets the visible range anew in every update. */
export const parseAhead = Prec.lowest(ViewPlugin.fromClass(ParseAhead));
