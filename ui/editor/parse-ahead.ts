// Parsing a note to its end in the background. The editor's own background parse stops a little past the
// visible lines and spends at most a few seconds in every half minute; in a long note opened at its end it
// then crawls along a few dozen milliseconds a keystroke, and every keystroke pays for parsing on and for
// redrawing what the grown tree changed. Here the parse goes on in slices short enough that a key pressed
// meanwhile waits little, until the tree covers the whole text; after that a keystroke reparses only
// around itself.
import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** The longest a slice of parsing holds the page, in milliseconds. */
export const PARSE_SLICE_MS = 8;

const parsedToEnd = (view: EditorView) => syntaxTree(view.state).length >= view.state.doc.length;

class ParseAhead {
  private timer: ReturnType<typeof setTimeout> | null = null;

  constructor(private readonly view: EditorView) {
    this.schedule();
  }

  update(update: ViewUpdate): void {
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

/** Parses the note to its end in short slices. */
export const parseAhead = ViewPlugin.fromClass(ParseAhead);
