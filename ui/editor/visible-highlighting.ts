// Syntax highlighting for the lines on screen, found without walking the whole note. Lezer's
// `highlightTree` steps through the top node's children one by one until it reaches the range it is asked
// for; in a long note that is tens of thousands of blocks on every keystroke at the end. Here the blocks
// that overlap the visible range are picked out first, by bisecting the grouping nodes the parser
// balances them into, and only those are highlighted: the same classes, a few blocks' work.
import { syntaxTree, type HighlightStyle } from '@codemirror/language';
import { Prec, RangeSetBuilder, type Extension } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { NodeProp, Tree, type TreeBuffer } from '@lezer/common';
import { type Highlighter, highlightTree } from '@lezer/highlight';

/** A copy of `tree`'s top node holding only the children that overlap `from`..`to`, at their places;
 * anonymous grouping nodes are looked through, as a cursor looks through them. */
export function visibleSlice(tree: Tree, from: number, to: number): Tree {
  const children: (Tree | TreeBuffer)[] = [];
  const positions: number[] = [];
  const collect = (node: Tree, offset: number): void => {
    const count = node.children.length;
    // The first child that ends after `from`: children lie in order, so their ends do too.
    let low = 0;
    let high = count;
    while (low < high) {
      const mid = (low + high) >> 1;
      if (offset + node.positions[mid] + node.children[mid].length <= from) low = mid + 1;
      else high = mid;
    }
    for (let i = low; i < count; i++) {
      const start = offset + node.positions[i];
      if (start >= to) break;
      const child = node.children[i];
      if (child instanceof Tree && child.type.isAnonymous && !child.prop(NodeProp.mounted)) {
        collect(child, start);
      } else {
        children.push(child);
        positions.push(start);
      }
    }
  };
  collect(tree, 0);
  return new Tree(tree.type, children, positions, tree.length, tree.propValues);
}

class VisibleHighlighter {
  decorations: DecorationSet;
  private tree: Tree;
  private decoratedTo: number;
  private readonly marks = new Map<string, Decoration>();

  constructor(
    view: EditorView,
    private readonly highlighters: readonly Highlighter[],
  ) {
    this.tree = syntaxTree(view.state);
    this.decorations = this.build(view);
    this.decoratedTo = view.viewport.to;
  }

  update(update: ViewUpdate): void {
    const tree = syntaxTree(update.state);
    const { viewport } = update.view;
    const decoratedToMapped = update.changes.mapPos(this.decoratedTo, 1);
    // While the parse has not reached the end of the screen, keep what was drawn rather than flicker.
    if (tree.length < viewport.to && tree.type === this.tree.type && decoratedToMapped >= viewport.to) {
      this.decorations = this.decorations.map(update.changes);
      this.decoratedTo = decoratedToMapped;
    } else if (tree !== this.tree || update.viewportChanged) {
      this.tree = tree;
      this.decorations = this.build(update.view);
      this.decoratedTo = viewport.to;
    }
  }

  private build(view: EditorView): DecorationSet {
    if (!this.tree.length) return Decoration.none;
    const builder = new RangeSetBuilder<Decoration>();
    for (const { from, to } of view.visibleRanges) {
      highlightTree(
        visibleSlice(this.tree, from, to),
        this.highlighters,
        (start, end, style) => {
          let mark = this.marks.get(style);
          if (!mark) this.marks.set(style, (mark = Decoration.mark({ class: style })));
          builder.add(start, end, mark);
        },
        from,
        to,
      );
    }
    return builder.finish();
  }
}

/** Highlights the visible lines with `styles`, in place of one `syntaxHighlighting` per style. */
export function visibleHighlighting(styles: readonly HighlightStyle[]): Extension {
  // High precedence, as the stock highlighter has, so its marks nest as they did.
  const plugin = Prec.high(ViewPlugin.define((view) => new VisibleHighlighter(view, styles), { decorations: (v) => v.decorations }));
  return [...styles.flatMap((style) => (style.module ? [EditorView.styleModule.of(style.module)] : [])), plugin];
}
