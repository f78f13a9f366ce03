// The reveal rule shared by every live renderer: a construct is drawn rendered only while no selection range
// touches it. Renderers build their decorations over the visible ranges only, and rebuild them when the
// text, the viewport, the selection, the configuration or the syntax tree changes.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, Range } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import { Decoration, type DecorationSet, type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** Whether any selection range touches `from`..`to` (ends included). */
export function selectionTouches(state: EditorState, from: number, to: number): boolean {
  return state.selection.ranges.some((r) => r.from <= to && r.to >= from);
}

/** Whether any selection range touches the line(s) of `from`..`to`. */
export function selectionTouchesLine(state: EditorState, from: number, to = from): boolean {
  return selectionTouches(state, state.doc.lineAt(from).from, state.doc.lineAt(to).to);
}

/** Whether the update asks a renderer to rebuild; one that does not follow the selection ignores it. */
export function needsRebuild(update: ViewUpdate, followsSelection = true): boolean {
  return (
    update.docChanged ||
    update.viewportChanged ||
    (followsSelection && update.selectionSet) ||
    update.transactions.some((tr) => tr.reconfigured) ||
    syntaxTree(update.startState) !== syntaxTree(update.state)
  );
}

/** Collects decorations in any order and turns them into a set in document order, skipping an empty
 * replacement and any range that starts inside an earlier replacement. */
export class DecorationCollector {
  #ranges: Range<Decoration>[] = [];

  add(from: number, to: number, decoration: Decoration): void {
    this.#ranges.push(decoration.range(from, to));
  }

  hide(from: number, to: number): void {
    if (to > from) this.add(from, to, hidden);
  }

  finish(): DecorationSet {
    const sorted = this.#ranges.sort((a, b) => a.from - b.from || a.value.startSide - b.value.startSide);
    const kept: Range<Decoration>[] = [];
    let replacedTo = -1;
    for (const range of sorted) {
      if (range.value.point) {
        if (range.from < replacedTo) continue;
        replacedTo = Math.max(replacedTo, range.to);
      }
      kept.push(range);
    }
    return Decoration.set(kept, true);
  }
}

const hidden = Decoration.replace({});

const SKIPPED_BLOCKS = new Set(['FencedCode', 'CodeBlock', 'Frontmatter', 'HTMLBlock', 'InlineCode']);

/** Walks the named nodes in view, outside code and frontmatter. */
export function eachInView(view: EditorView, names: Set<string>, visit: (node: SyntaxNode) => void): void {
  const tree = syntaxTree(view.state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (SKIPPED_BLOCKS.has(ref.name)) return false;
        if (names.has(ref.name)) visit(ref.node);
        return undefined;
      },
    });
  }
}

/** A view plugin whose decorations `build` makes over the visible ranges; `followsSelection` false for a
 * renderer that draws the same whatever is selected. */
export function livePlugin(build: (view: EditorView) => DecorationSet, followsSelection = true, also?: (update: ViewUpdate) => boolean) {
  return ViewPlugin.fromClass(
    class {
      decorations: DecorationSet;
      constructor(view: EditorView) {
        this.decorations = build(view);
      }
      update(update: ViewUpdate) {
        if (needsRebuild(update, followsSelection) || also?.(update)) this.decorations = build(update.view);
      }
    },
    { decorations: (plugin) => plugin.decorations },
  );
}
