// The one registry of drawn blocks: every block renderer publishes the ranges it replaces, so Up and Down
// step into a block (revealing its source) instead of jumping over it, and a press on a block puts the
// cursor there.
import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type EditorState, Facet, type Range, StateField, type Transaction } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, keymap, WidgetType } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { selectionTouches } from '../live/reveal';

export interface BlockRange {
  from: number;
  to: number;
}

/** The drawn blocks' ranges, each renderer's list one value. */
export const blockRegistry = Facet.define<readonly BlockRange[], readonly BlockRange[]>({
  combine: (lists) => lists.flat().sort((a, b) => a.from - b.from),
});

/** The block Up or Down would step over from a single cursor, or null when the plain move does not reach one. */
export function blockStep(view: EditorView, forward: boolean): number | null {
  const { state } = view;
  if (state.selection.ranges.length !== 1 || !state.selection.main.empty) return null;
  const head = state.selection.main.head;
  const line = state.doc.lineAt(head);
  const blocks = state.facet(blockRegistry);
  const target = forward
    ? blocks.find((b) => b.from > line.to)
    : [...blocks].reverse().find((b) => b.to < line.from);
  if (!target) return null;
  const moved = view.moveVertically(state.selection.main, forward).head;
  if (forward ? moved < target.from : moved > target.to) return null;
  const column = head - line.from;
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

/** A candidate construct of a block renderer: its range, and whether a selection touching it shows source. */
export interface Candidate {
  from: number;
  to: number;
  /** The range whose touching reveals the source; the candidate's own range when absent. */
  reveal?: BlockRange;
}

export interface BlockKind<C extends Candidate> {
  /** All candidates of the state, found from the syntax tree or an incremental index. */
  find(state: EditorState): C[];
  /** The decorations of one candidate the selection does not touch. */
  draw(state: EditorState, candidate: C): Range<Decoration>[];
  /** Decorations of a candidate the selection touches (line classes kept while editing). */
  drawTouched?(state: EditorState, candidate: C): Range<Decoration>[];
  /** Whether a drawn candidate goes into the block registry. */
  register?: boolean;
  /** Extra triggers for finding the candidates again. */
  refind?(tr: Transaction): boolean;
  /** The lines that can make or change a candidate: an edit elsewhere that touches no candidate (nor the line
   * next to one) only moves the candidates along, without finding them again. */
  lines?(text: string): boolean;
}

interface BlockValue<C> {
  candidates: C[];
  touched: string;
  decorations: DecorationSet;
  drawn: BlockRange[];
}

/** The indexes of the candidates (sorted by start) whose lines a selection range touches, as a key. */
function touchedKey(state: EditorState, candidates: readonly Candidate[]): string {
  const touched = new Set<number>();
  for (const range of state.selection.ranges) {
    const from = state.doc.lineAt(range.from).from;
    const to = state.doc.lineAt(range.to).to;
    // Candidates are in document order and do not nest, so only those near the range need a look.
    let lo = 0;
    let hi = candidates.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (candidates[mid].to < from) lo = mid + 1;
      else hi = mid;
    }
    for (let i = Math.max(0, lo - 1); i < candidates.length; i++) {
      const r = candidates[i].reveal ?? candidates[i];
      if (r.from > to) break;
      if (state.doc.lineAt(r.from).from <= to && state.doc.lineAt(r.to).to >= from) touched.add(i);
    }
  }
  return [...touched].sort((a, b) => a - b).join(',');
}

const POSITIONS = ['from', 'to', 'markerFrom', 'markerTo', 'closeFrom'] as const;

// Lines that can move code, frontmatter or inline code boundaries, and so what counts as code elsewhere.
const CODE_BOUNDARY = /`|^\s*(?:>\s*)*~~~|^---|^\.\.\./;

/** Whether `tr` changes only lines that `lines` rejects, before and after, away from every candidate. */
function quietEdit(tr: Transaction, candidates: readonly Candidate[], test: (text: string) => boolean): boolean {
  const lines = (text: string) => test(text) || CODE_BOUNDARY.test(text);
  let quiet = true;
  const startDoc = tr.startState.doc;
  tr.changes.iterChangedRanges((fromA, toA, fromB, toB) => {
    if (!quiet) return;
    const a = startDoc.lineAt(fromA);
    const b = startDoc.lineAt(toA);
    // The line before and after count: a line added next to a table or quote joins it.
    const near = { from: a.number > 1 ? startDoc.line(a.number - 1).from : 0, to: b.number < startDoc.lines ? startDoc.line(b.number + 1).to : b.to };
    if (candidates.some((c) => c.from <= near.to && c.to >= near.from)) quiet = false;
    for (let n = a.number; quiet && n <= b.number; n++) if (lines(startDoc.line(n).text)) quiet = false;
    const doc = tr.state.doc;
    for (let n = doc.lineAt(fromB).number, end = doc.lineAt(toB).number; quiet && n <= end; n++) if (lines(doc.line(n).text)) quiet = false;
  });
  return quiet;
}

/** The candidates moved along with a change that touched none of them. */
function mapCandidates<C extends Candidate>(candidates: readonly C[], tr: Transaction): C[] {
  return candidates.map((c) => {
    const moved = { ...c } as Record<string, unknown>;
    for (const key of POSITIONS) {
      const value = moved[key];
      if (typeof value === 'number') moved[key] = tr.changes.mapPos(value, key === 'to' ? 1 : -1);
    }
    return moved as C;
  });
}

function decorate<C extends Candidate>(kind: BlockKind<C>, state: EditorState, candidates: C[], touched: string): BlockValue<C> {
  const set = new Set(touched.split(',').filter(Boolean).map(Number));
  const ranges: Range<Decoration>[] = [];
  const drawn: BlockRange[] = [];
  candidates.forEach((c, i) => {
    if (set.has(i)) {
      if (kind.drawTouched) ranges.push(...kind.drawTouched(state, c));
      return;
    }
    const decos = kind.draw(state, c);
    if (decos.length && kind.register !== false) drawn.push({ from: c.from, to: c.to });
    ranges.push(...decos);
  });
  return { candidates, touched, decorations: Decoration.set(ranges, true), drawn };
}

/** A state field drawing block decorations (which may span lines) for candidates away from the selection.
 * Candidates are found again only when the text, the syntax tree or the configuration changes; a selection
 * change redraws only when the set of touched candidates changes. */
export function blockField<C extends Candidate>(kind: BlockKind<C>) {
  const field = StateField.define<BlockValue<C>>({
    create(state) {
      const candidates = kind.find(state);
      return decorate(kind, state, candidates, touchedKey(state, candidates));
    },
    update(value, tr) {
      const extra = tr.reconfigured || (kind.refind?.(tr) ?? false);
      if (tr.docChanged && !extra && kind.lines && quietEdit(tr, value.candidates, kind.lines)) {
        const candidates = mapCandidates(value.candidates, tr);
        const touched = touchedKey(tr.state, candidates);
        if (touched !== value.touched) return decorate(kind, tr.state, candidates, touched);
        // Nothing drawn changes: the drawing moves along with the text.
        const drawn = value.drawn.map((r) => ({ from: tr.changes.mapPos(r.from, -1), to: tr.changes.mapPos(r.to, 1) }));
        return { candidates, touched, decorations: value.decorations.map(tr.changes), drawn };
      }
      const refind = tr.docChanged || extra || syntaxTree(tr.startState) !== syntaxTree(tr.state);
      const candidates = refind ? kind.find(tr.state) : value.candidates;
      if (!refind && !tr.selection) return value;
      const touched = touchedKey(tr.state, candidates);
      if (!refind && touched === value.touched) return value;
      return decorate(kind, tr.state, candidates, touched);
    },
    provide: (f) => [
      EditorView.decorations.from(f, (v) => v.decorations),
      blockRegistry.from(f, (v) => v.drawn),
    ],
  });
  return field;
}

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
