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
import { ensureSyntaxTree, ParseContext, syntaxTree } from '@codemirror/language';
import { Prec, type Text } from '@codemirror/state';
import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import type { MarkdownConfig } from '@lezer/markdown';

/** The longest a slice of parsing holds the page, in milliseconds. */
export const PARSE_SLICE_MS = 8;

const parsedToEnd = (view: EditorView) => syntaxTree(view.state).length >= view.state.doc.length;

/** The parse of each text, as its parses start. */
const parses = new WeakMap<Text, ParseContext>();

/** Notes which parse belongs to which text; changes nothing in the parse. */
export const KnownParses: MarkdownConfig = {
  wrap: (inner) => {
    const cx = ParseContext.get();
    if (cx) parses.set(cx.state.doc, cx);
    return inner;
  },
};

/** Holds the visible range the parse works toward to what is parsed, while the tree falls short of it. */
function holdToParsed(view: EditorView): void {
  const cx = parses.get(view.state.doc);
  const parsed = syntaxTree(view.state).length;
  if (cx && parsed < cx.viewport.to) cx.viewport = { from: Math.min(cx.viewport.from, parsed), to: parsed };
}

class ParseAhead {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly view: EditorView) {
    this.schedule();
  }

  update(update: ViewUpdate): void {
    holdToParsed(update.view);
    if (update.docChanged || update.viewportChanged || syntaxTree(update.startState) !== syntaxTree(update.state)) this.schedule();
  }

  private schedule(): void {
    if (this.timer === null && !parsedToEnd(this.view)) this.timer = setTimeout(() => this.slice(), 0);
  }

  private slice(): void {
    this.timer = null;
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
