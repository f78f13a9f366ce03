// The stretch of a note whose drawn blocks the view is given: around the visible lines and around the
// cursor, with a wide margin. The view weighs every decoration that replaces text against the last ones,
// and walks its whole map of line heights, on every update; with the blocks of a whole long note that is
// tens of milliseconds a keystroke. Blocks far away are still found and drawn by their fields (the block
// registry, stepping and the atomic ranges read them there); the view only estimates those lines as text
// until they come near.
import { type ChangeDesc, type EditorState, type Range, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, type EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';

/** How far beyond the visible lines and the cursor the view gets drawn blocks, in characters. */
export const DRAW_MARGIN = 20_000;

export interface Stretch {
  from: number;
  to: number;
}

export interface DrawWindow {
  /** Around the visible lines, as last reported by the view; null before the view reports. */
  visible: Stretch | null;
  /** Around the main cursor. */
  cursor: Stretch;
}

const around = (state: EditorState, from: number, to: number): Stretch => ({
  from: Math.max(0, from - DRAW_MARGIN),
  to: Math.min(state.doc.length, to + DRAW_MARGIN),
});

/** Whether `from`..`to` lies within `s` at least half a margin from its ends (or at the text's ends). */
function wellInside(state: EditorState, s: Stretch | null, from: number, to: number): boolean {
  if (!s) return false;
  const head = s.from === 0 ? 0 : s.from + DRAW_MARGIN / 2;
  const tail = s.to === state.doc.length ? s.to : s.to - DRAW_MARGIN / 2;
  return from >= head && to <= tail;
}

const mapStretch = (s: Stretch, changes: ChangeDesc): Stretch => ({ from: changes.mapPos(s.from, -1), to: changes.mapPos(s.to, 1) });

/** The visible lines, as the view reports them. */
const setVisible = StateEffect.define<Stretch>();

export const drawWindow = StateField.define<DrawWindow>({
  create: (state) => {
    const head = state.selection.main.head;
    return { visible: null, cursor: around(state, head, head) };
  },
  update(value, tr) {
    let next = value;
    if (tr.docChanged) {
      next = { visible: next.visible && mapStretch(next.visible, tr.changes), cursor: mapStretch(next.cursor, tr.changes) };
    }
    for (const effect of tr.effects) {
      if (effect.is(setVisible)) next = { ...next, visible: around(tr.state, effect.value.from, effect.value.to) };
    }
    const head = tr.state.selection.main.head;
    if (!wellInside(tr.state, next.cursor, head, head)) next = { ...next, cursor: around(tr.state, head, head) };
    return next;
  },
});

/** Reports the visible lines once they near the edge of the stretch last reported, before the frame is
 * painted (an update may not dispatch, a microtask after it may). */
const visibleReporter = ViewPlugin.fromClass(
  class {
    private pending = false;
    private gone = false;

    constructor(view: EditorView) {
      this.check(view);
    }

    update(update: ViewUpdate) {
      if (update.viewportChanged || update.docChanged) this.check(update.view);
    }

    private check(view: EditorView) {
      const { from, to } = view.viewport;
      if (this.pending || wellInside(view.state, view.state.field(drawWindow).visible, from, to)) return;
      this.pending = true;
      queueMicrotask(() => {
        this.pending = false;
        if (this.gone) return;
        const { from, to } = view.viewport;
        if (!wellInside(view.state, view.state.field(drawWindow).visible, from, to)) view.dispatch({ effects: setVisible.of({ from, to }) });
      });
    }

    destroy() {
      this.gone = true;
    }
  },
);

/** The window and what keeps it around the visible lines. */
export const drawWindowExtension = [drawWindow, visibleReporter];

/** The stretches of a window in order, overlapping ones joined. */
function stretches(window: DrawWindow): Stretch[] {
  const all = [window.cursor, ...(window.visible ? [window.visible] : [])].sort((a, b) => a.from - b.from);
  const out: Stretch[] = [];
  for (const s of all) {
    const last = out[out.length - 1];
    if (last && s.from <= last.to) last.to = Math.max(last.to, s.to);
    else out.push({ ...s });
  }
  return out;
}

/** The decorations of `set` that touch the window. */
export function withinWindow(set: DecorationSet, window: DrawWindow): DecorationSet {
  if (set.size === 0) return set;
  const kept: Range<Decoration>[] = [];
  let before: Stretch | null = null;
  for (const s of stretches(window)) {
    const last: Stretch | null = before;
    set.between(s.from, s.to, (from, to, value) => {
      // One reaching into the stretch before as well was met there.
      if (!last || from > last.to) kept.push(value.range(from, to));
    });
    before = s;
  }
  return Decoration.set(kept, true);
}
