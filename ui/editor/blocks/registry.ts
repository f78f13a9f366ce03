// The one registry of drawn blocks: every block renderer publishes the ranges it replaces, so Up and Down
// step into a block (revealing its source) instead of jumping over it, and a press on a block puts the
// cursor there.
import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type EditorState, Facet, type Line, type Range, RangeSet, RangeValue, StateField, type Transaction } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, keymap, WidgetType } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { changedRegion } from './changed-region';
import { drawWindow, drawWindowExtension, withinWindow } from './draw-window';

export interface BlockRange {
  from: number;
  to: number;
}

/** The drawn blocks' ranges, one set per renderer. */
export const blockRegistry = Facet.define<RangeSet<RangeValue>, readonly RangeSet<RangeValue>[]>();

/** The nearest drawn block starting after `pos`, or ending before it when going back. */
function nearestBlock(state: EditorState, pos: number, forward: boolean): BlockRange | null {
  let best: BlockRange | null = null;
  for (const set of state.facet(blockRegistry)) {
    if (forward) {
      for (const iter = set.iter(pos + 1); iter.value; iter.next()) {
        if (iter.from <= pos) continue;
        if (!best || iter.from < best.from) best = { from: iter.from, to: iter.to };
        break;
      }
    } else {
      set.between(0, pos, (from, to) => {
        if (to < pos && (!best || from > best.from)) best = { from, to };
      });
    }
  }
  return best;
}

/** Every drawn block's range, in order. */
export function registeredBlocks(state: EditorState): BlockRange[] {
  const blocks: BlockRange[] = [];
  for (const set of state.facet(blockRegistry)) set.between(0, state.doc.length, (from, to) => void blocks.push({ from, to }));
  return blocks.sort((a, b) => a.from - b.from);
}

/** Whether `line` and the line a vertical move from it reaches are drawn. Off the drawn part, the view only
 * estimates heights, so a vertical move from there can land many lines away. */
function drawnAround(view: EditorView, line: Line, forward: boolean): boolean {
  const { doc } = view.state;
  const { from, to } = view.viewport;
  const number = Math.min(doc.lines, Math.max(1, line.number + (forward ? 1 : -1)));
  return line.from >= from && line.to <= to && doc.line(number).from >= from && doc.line(number).to <= to;
}

/** Where Up or Down lands from a single cursor: into the nearest drawn block when a plain move would reach
 * or pass it, else, when the cursor's line is not drawn, on the next or previous line of the note at the
 * same column. Null leaves the key to the plain move. */
export function blockStep(view: EditorView, forward: boolean): number | null {
  const { state } = view;
  if (state.selection.ranges.length !== 1 || !state.selection.main.empty) return null;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const column = head - line.from;
  const drawn = drawnAround(view, line, forward);
  let moved: number | null;
  if (drawn) moved = view.moveVertically(state.selection.main, forward).head;
  else {
    const number = line.number + (forward ? 1 : -1);
    if (number < 1 || number > state.doc.lines) return null;
    const next = state.doc.line(number);
    moved = next.from + Math.min(column, next.length);
  }
  const target = forward ? nearestBlock(state, line.to, true) : nearestBlock(state, line.from, false);
  if (!target || (forward ? moved < target.from : moved > target.to)) return drawn ? null : moved;
  const landing = state.doc.lineAt(forward ? target.from : target.to);
  if (column <= landing.length) return landing.from + column;
  return forward ? landing.from : landing.to;
}

function step(forward: boolean) {
  return (view: EditorView): boolean => {
    const pos = blockStep(view, forward);
    if (pos === null) return false;
    view.dispatch({ selection: { anchor: pos }, scrollIntoView: true, userEvent: 'select' });
    return true;
  };
}

/** Up and Down keys that step into drawn blocks. */
export const blockKeys = keymap.of([
  { key: 'ArrowDown', run: step(true) },
  { key: 'ArrowUp', run: step(false) },
]);

const INTERACTIVE = 'a, button, input, select, textarea, option, summary, label, audio, video, iframe, .vk-keep-press';

/** Moves the cursor to the block drawn by `dom` and reveals its source: a press on it as a whole. */
export function pressToSource(view: EditorView, dom: HTMLElement, event: MouseEvent): void {
  if (event.button !== 0) return;
  const target = event.target as Element | null;
  if (target?.closest?.(INTERACTIVE)) return;
  event.preventDefault();
  let pos: number;
  try {
    pos = view.posAtDOM(dom);
  } catch {
    return;
  }
  view.dispatch({ selection: EditorSelection.cursor(pos), scrollIntoView: true, userEvent: 'select.pointer' });
  view.focus();
}

/** A widget whose element is made once per equal value and which the editor leaves alone; a press on it
 * moves the cursor into its source. */
export abstract class BlockWidget extends WidgetType {
  constructor(readonly height = -1) {
    super();
  }
  abstract key(): string;
  abstract render(view: EditorView): HTMLElement;
  eq(other: WidgetType): boolean {
    return other instanceof BlockWidget && other.constructor === this.constructor && other.key() === this.key();
  }
  get estimatedHeight(): number {
    return this.height;
  }
  toDOM(view: EditorView): HTMLElement {
    const dom = this.render(view);
    dom.classList.add('vk-block');
    dom.addEventListener('mousedown', (event) => pressToSource(view, dom, event));
    return dom;
  }
  ignoreEvent(): boolean {
    return true;
  }
}

/** A candidate construct of a block renderer: its range. Candidates of one kind do not overlap. */
export interface Candidate {
  from: number;
  to: number;
}

export interface BlockKind<C extends Candidate> {
  /** The candidates starting within `from`..`to`, found from the syntax tree or an incremental index as a
   * pass over the whole text would find them when it reaches `from` with nothing open; a candidate starting
   * by `to` is found whole, however far it reaches. */
  find(state: EditorState, from: number, to: number): C[];
  /** The decorations of one candidate the selection does not touch; none start before the line ahead of
   * the candidate's first line, nor after the line break that ends its last line. */
  draw(state: EditorState, candidate: C): Range<Decoration>[];
  /** Decorations of a candidate the selection touches (line classes kept while editing). */
  drawTouched?(state: EditorState, candidate: C): Range<Decoration>[];
  /** Whether a drawn candidate goes into the block registry. */
  register?: boolean;
  /** Extra triggers for finding all the candidates again. */
  refind?(tr: Transaction): boolean;
  /** Marks pair up across the whole text, so a mark left open after the last candidate may pair with one
   * written anywhere after it. */
  pairs?: boolean;
  /** How far before an edit a candidate may start and still read the edited text. */
  reach?: number;
}

/** A found candidate, held in a range set so an edit elsewhere moves it without touching it. */
class Held<C extends Candidate> extends RangeValue {
  constructor(readonly candidate: C) {
    super();
  }
}

class Drawn extends RangeValue {}
const drawnMark = new Drawn();

export interface BlockValue<C> {
  candidates: RangeSet<Held<C & Candidate>>;
  /** The starts of the candidates the selection touches. */
  touched: readonly number[];
  /** Line classes, marks and widgets that replace nothing. */
  decorations: DecorationSet;
  /** What replaces text. Kept apart: the editor compares the decorations that change heights one by one
   * over the whole note on every change, except in runs that replace nothing and did not move, which it
   * skips whole; mixed with the many line classes, every run would be compared. */
  replacing: DecorationSet;
  /** The part of `replacing` the view is given: what lies in the draw window. */
  shown: DecorationSet;
  drawn: RangeSet<Drawn>;
}

/** Whether a decoration replaces text (so goes in a field's `replacing` set). */
const replaces = (r: Range<Decoration>): boolean => r.from < r.to && r.value.point;

/** `ranges` split into a field's two decoration sets. */
function splitDecorations(ranges: readonly Range<Decoration>[]): [Range<Decoration>[], Range<Decoration>[]] {
  const plain: Range<Decoration>[] = [];
  const replacing: Range<Decoration>[] = [];
  for (const r of ranges) (replaces(r) ? replacing : plain).push(r);
  return [plain, replacing];
}

const POSITIONS = ['from', 'to', 'markerFrom', 'markerTo', 'closeFrom'] as const;

/** The candidate held at `from`, moved there from where it was found. */
function placed<C extends Candidate>(held: Held<C>, from: number): C {
  const shift = from - held.candidate.from;
  if (shift === 0) return held.candidate;
  const moved = { ...held.candidate } as Record<string, unknown>;
  for (const key of POSITIONS) if (typeof moved[key] === 'number') moved[key] = (moved[key] as number) + shift;
  return moved as C;
}

/** The candidates of a block field's value that touch `from`..`to`, in order. */
export function candidatesBetween<C extends Candidate>(value: BlockValue<C>, from: number, to: number): C[] {
  const found: C[] = [];
  value.candidates.between(from, to, (start, _end, held) => void found.push(placed(held, start)));
  return found;
}

/** Every candidate of a block field's value, in order. */
export function allCandidates<C extends Candidate>(value: BlockValue<C>): C[] {
  return candidatesBetween(value, 0, 1e9);
}

function heldSet<C extends Candidate>(candidates: readonly C[]) {
  return RangeSet.of(candidates.map((c) => new Held(c).range(c.from, c.to)));
}

/** The range a candidate's decorations start in: from the end of the line before to the line break after. */
function span(state: EditorState, c: Candidate): BlockRange {
  return { from: Math.max(0, state.doc.lineAt(c.from).from - 1), to: Math.min(state.doc.length, state.doc.lineAt(c.to).to + 1) };
}

/** The starts of the candidates whose lines a selection range touches. */
function touchedBy<C extends Candidate>(state: EditorState, candidates: RangeSet<Held<C>>): number[] {
  const touched = new Set<number>();
  for (const range of state.selection.ranges) {
    candidates.between(state.doc.lineAt(range.from).from, state.doc.lineAt(range.to).to, (from) => void touched.add(from));
  }
  return [...touched].sort((a, b) => a - b);
}

/** Merges overlapping ranges, sorted. */
function merged(ranges: BlockRange[]): BlockRange[] {
  ranges.sort((a, b) => a.from - b.from);
  const out: BlockRange[] = [];
  for (const r of ranges) {
    const last = out[out.length - 1];
    if (last && r.from <= last.to + 1) last.to = Math.max(last.to, r.to);
    else out.push({ ...r });
  }
  return out;
}

/** The last candidate ending before `pos`, looked for in growing steps back from it. */
function lastBefore<C extends Candidate>(candidates: RangeSet<Held<C>>, pos: number): BlockRange | null {
  for (let reach = 4096; ; reach *= 8) {
    let last: BlockRange | null = null;
    const from = Math.max(0, pos - reach);
    candidates.between(from, pos, (start, end) => {
      if (end < pos) last = { from: start, to: end };
    });
    if (last || from === 0) return last;
  }
}

class BlockDrawing<C extends Candidate> {
  constructor(
    readonly kind: BlockKind<C>,
    readonly state: EditorState,
  ) {}

  /** All of a state's candidates drawn, as a field's first value. */
  whole(): BlockValue<C> {
    const { state } = this;
    const found = this.kind.find(state, 0, state.doc.length);
    const candidates = heldSet(found);
    const touched = touchedBy(state, candidates);
    const ranges: Range<Decoration>[] = [];
    const drawn: Range<Drawn>[] = [];
    const set = new Set(touched);
    for (const c of found) this.draw(c, set.has(c.from), ranges, drawn);
    const [plain, replacing] = splitDecorations(ranges);
    const replacingSet = Decoration.set(replacing, true);
    return {
      candidates,
      touched,
      decorations: Decoration.set(plain, true),
      replacing: replacingSet,
      shown: withinWindow(replacingSet, state.field(drawWindow)),
      drawn: RangeSet.of(drawn, true),
    };
  }

  draw(c: C, touched: boolean, ranges: Range<Decoration>[], drawn: Range<Drawn>[]): void {
    const { kind, state } = this;
    if (touched) {
      if (kind.drawTouched) ranges.push(...kind.drawTouched(state, c));
      return;
    }
    const decos = kind.draw(state, c);
    if (decos.length && kind.register !== false) drawn.push(drawnMark.range(c.from, c.to));
    ranges.push(...decos);
  }

  /** Draws `window` again: every decoration starting in it goes, and the candidates drawing there draw
   * their part of it anew. */
  redraw(value: BlockValue<C>, window: BlockRange, touched: ReadonlySet<number>): BlockValue<C> {
    const { state } = this;
    const ranges: Range<Decoration>[] = [];
    const drawn: Range<Drawn>[] = [];
    const near = { from: state.doc.lineAt(Math.max(0, window.from - 1)).from, to: state.doc.lineAt(Math.min(state.doc.length, window.to + 1)).to };
    for (const c of candidatesBetween(value, near.from, near.to)) {
      const s = span(state, c);
      if (s.from > window.to || s.to < window.from) continue;
      const own: Range<Decoration>[] = [];
      const ownDrawn: Range<Drawn>[] = [];
      this.draw(c, touched.has(c.from), own, ownDrawn);
      for (const r of own) if (r.from >= window.from && r.from <= window.to) ranges.push(r);
      if (c.from >= window.from && c.from <= window.to) drawn.push(...ownDrawn);
    }
    const outside = (from: number) => from < window.from || from > window.to;
    const [plain, replacing] = splitDecorations(ranges);
    const within = { filterFrom: window.from, filterTo: window.to, filter: outside, sort: true };
    return {
      ...value,
      decorations: value.decorations.update({ ...within, add: plain }),
      replacing: value.replacing.update({ ...within, add: replacing }),
      drawn: value.drawn.update({ filterFrom: window.from, filterTo: window.to, filter: outside, add: drawn, sort: true }),
    };
  }

  /** Finds the candidates again around `region` (of the new text; the value already mapped to it), keeping
   * those elsewhere; returns the new candidates and the range whose drawing changes. */
  refind(value: BlockValue<C>, region: BlockRange): { candidates: BlockValue<C>['candidates']; window: BlockRange } {
    const { kind, state } = this;
    const doc = state.doc;
    // The line before and the line after count: a line next to a construct can join it or end it.
    const first = doc.lineAt(Math.max(0, region.from - (kind.reach ?? 0)));
    const last = doc.lineAt(region.to);
    let from = first.number > 1 ? doc.line(first.number - 1).from : 0;
    const regionTo = last.number < doc.lines ? doc.line(last.number + 1).to : last.to;
    if (kind.pairs) {
      // A mark open after the last candidate pairs with the first one written after it.
      let after = false;
      value.candidates.between(from, doc.length, () => {
        after = true;
        return false;
      });
      if (!after) from = Math.min(from, (lastBefore(value.candidates, from)?.to ?? -1) + 1);
    }
    // Start where a pass over the whole text has nothing open: before any candidate the region touches.
    let to = regionTo;
    value.candidates.between(from, to, (start, end) => {
      from = Math.min(from, start);
      to = Math.max(to, end);
    });
    const found: C[] = [];
    let pos = from;
    for (;;) {
      const more = kind.find(state, pos, to);
      found.push(...more);
      const end = Math.max(to, more.length ? more[more.length - 1].to : to);
      // An old candidate reaching past what was looked at is found again too, up to its end.
      let beyond = end;
      value.candidates.between(to, end, (start, stop) => {
        if (start <= end && stop > end) beyond = Math.max(beyond, stop);
      });
      if (beyond === end) {
        to = end;
        break;
      }
      pos = end + 1;
      to = beyond;
    }
    let window: BlockRange = { from: Math.min(from, region.from), to: Math.max(to, region.to) };
    const widen = (c: BlockRange) => {
      const s = span(state, c);
      window = { from: Math.min(window.from, s.from), to: Math.max(window.to, s.to) };
    };
    value.candidates.between(from, to, (start, end) => widen({ from: start, to: end }));
    found.forEach(widen);
    const outside = (start: number, end: number) => end < from || start > to;
    const candidates = value.candidates.update({
      filterFrom: from,
      filterTo: to,
      filter: outside,
      add: found.map((c) => new Held(c).range(c.from, c.to)),
      sort: true,
    });
    return { candidates, window };
  }

  /** The value for a transaction, found and drawn again only where the text, the tree or the touched
   * candidates changed. */
  update(value: BlockValue<C>, tr: Transaction): BlockValue<C> {
    const treeChanged = syntaxTree(tr.startState) !== syntaxTree(tr.state);
    if (!tr.docChanged && !treeChanged && !tr.selection) {
      const window = tr.state.field(drawWindow);
      return window === tr.startState.field(drawWindow) ? value : { ...value, shown: withinWindow(value.replacing, window) };
    }
    let next: BlockValue<C> = value;
    const windows: BlockRange[] = [];
    if (tr.docChanged) {
      next = {
        candidates: value.candidates.map(tr.changes),
        touched: value.touched.map((pos) => tr.changes.mapPos(pos, -1)),
        decorations: value.decorations.map(tr.changes),
        replacing: value.replacing.map(tr.changes),
        shown: value.shown,
        drawn: value.drawn.map(tr.changes),
      };
    }
    const region = tr.docChanged || treeChanged ? changedRegion(tr) : null;
    if (region) {
      const { candidates, window } = this.refind(next, region);
      next = { ...next, candidates };
      windows.push(window);
    }
    const touched = touchedBy(this.state, next.candidates);
    // Candidates the selection touches, before or after, draw again: what they show depends on where in
    // them the selection is.
    for (const from of new Set([...next.touched, ...touched])) {
      next.candidates.between(from, from, (start, end) => {
        if (start === from) windows.push(span(this.state, { from: start, to: end }));
      });
    }
    const set = new Set(touched);
    for (const window of merged(windows)) next = this.redraw(next, window, set);
    const drawWindowNow = this.state.field(drawWindow);
    if (next.replacing !== value.replacing || drawWindowNow !== tr.startState.field(drawWindow)) {
      next = { ...next, shown: withinWindow(next.replacing, drawWindowNow) };
    }
    return { ...next, touched };
  }
}

/** A state field drawing block decorations (which may span lines) for candidates away from the selection.
 * Candidates are found again only where the text or the syntax tree changed, and drawn again only there
 * and where the selection comes or goes. */
export function blockField<C extends Candidate>(kind: BlockKind<C>) {
  const field = StateField.define<BlockValue<C>>({
    create: (state) => new BlockDrawing(kind, state).whole(),
    update(value, tr) {
      const drawing = new BlockDrawing(kind, tr.state);
      if (tr.reconfigured || kind.refind?.(tr)) return drawing.whole();
      return drawing.update(value, tr);
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.decorations),
      EditorView.decorations.from(f, (v) => v.shown),
      blockRegistry.from(f, (v) => v.drawn),
      drawWindowExtension,
      blockFields.of(f as StateField<BlockValue<Candidate>>),
    ],
  });
  return field;
}

/** Every block field of a state, so tests can compare one state's drawing with another's. */
export const blockFields = Facet.define<StateField<BlockValue<Candidate>>>();

const CONTAINERS = new Set(['Document', 'Blockquote', 'BulletList', 'OrderedList', 'ListItem']);

/** Every block node of the tree (descending only into quotes and lists), in document order. */
export function eachBlock(state: EditorState, visit: (node: SyntaxNode) => void): void {
  syntaxTree(state).iterate({
    enter: (ref) => {
      if (CONTAINERS.has(ref.name)) return undefined;
      visit(ref.node);
      return false;
    },
  });
}

/** The full lines of `from`..`to`. */
export function linesOf(state: EditorState, from: number, to: number): BlockRange {
  return { from: state.doc.lineAt(from).from, to: state.doc.lineAt(to).to };
}

/** A block decoration replacing whole lines with a widget. */
export function replaceLines(state: EditorState, from: number, to: number, widget: WidgetType): Range<Decoration> {
  const r = linesOf(state, from, to);
  return Decoration.replace({ widget, block: true }).range(r.from, r.to);
}
