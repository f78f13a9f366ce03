// Math drawn with KaTeX ("trust" off, errors shown as source): "$$" blocks as display blocks from an
// incremental index of the lines holding "$$", inline "$…$" over the visible lines.
import type { EditorState } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import type Katex from 'katex';
import { DecorationCollector, livePlugin, selectionTouches } from '../live/reveal';
import { inCode, lineIndex, linesFrom } from './line-index';
import { blockField, BlockWidget, type Candidate, candidatesBetween, replaceLines } from './registry';

let katex: typeof Katex | null = null;
let katexLoad: Promise<void> | null = null;

/** Loads KaTeX, once: the interface starts without it (it is a tenth of its script), and the first formula
 * shown asks for it. */
export function loadKatex(): Promise<void> {
  katexLoad ??= import('./katex-module').then((module) => {
    katex = module.katex;
  });
  return katexLoad;
}

/** The formula as KaTeX markup, or null when it does not parse. KaTeX must be loaded. */
export function renderMath(code: string, display: boolean): string | null {
  try {
    return katex!.renderToString(code, { displayMode: display, throwOnError: true, trust: false, strict: 'ignore', output: 'htmlAndMathml' });
  } catch {
    return null;
  }
}

function fill(el: HTMLElement, code: string, display: boolean): void {
  if (!katex) {
    // The source stands in until KaTeX is there; a widget still shown then is drawn in place.
    el.classList.add('vk-math-pending');
    el.textContent = code;
    void loadKatex().then(() => {
      if (!el.isConnected || !el.classList.contains('vk-math-pending')) return;
      el.classList.remove('vk-math-pending');
      fill(el, code, display);
      // The formula's height is not the source's: the editor measures its lines again.
      EditorView.findFromDOM(el)?.requestMeasure();
    });
    return;
  }
  const markup = renderMath(code, display);
  if (markup === null) {
    el.classList.add('vk-math-error');
    el.textContent = code;
  } else {
    // KaTeX's own output, built with trust off: it holds no script, handler or link of the note's making.
    el.innerHTML = markup;
  }
}

export interface MathBlock extends Candidate {
  code: string;
  whole: boolean;
}

const dollarLines = lineIndex((text) => text.includes('$$'));

/** The "$$" marks outside code from `from` on, in order. */
export function* mathMarks(state: EditorState, from: number): Generator<number> {
  for (const start of linesFrom(state, dollarLines, state.doc.lineAt(from).from)) {
    const text = state.doc.lineAt(start).text;
    for (let i = text.indexOf('$$'); i >= 0; i = text.indexOf('$$', i + 2)) {
      if (i > 0 && text[i - 1] === '\\') continue;
      if (start + i >= from && !inCode(state, start + i + 2, -1)) yield start + i;
    }
  }
}

/** The "$$" pairs opening within `from`..`to` that lie outside code, in order; a pair holding only blank
 * text is kept (it draws nothing) so that the pairs after it are known to start where they do. */
export function findDisplayMath(state: EditorState, from = 0, to = state.doc.length): MathBlock[] {
  const blocks: MathBlock[] = [];
  const marks = mathMarks(state, from);
  for (let open = marks.next(); !open.done && open.value <= to; open = marks.next()) {
    const close = marks.next();
    if (close.done) break;
    const start = open.value;
    const end = close.value + 2;
    const code = state.doc.sliceString(start + 2, end - 2).trim();
    const first = state.doc.lineAt(start);
    const last = state.doc.lineAt(end);
    const whole = state.doc.sliceString(first.from, start).trim() === '' && state.doc.sliceString(end, last.to).trim() === '';
    blocks.push({ from: start, to: end, code, whole });
  }
  return blocks;
}

class DisplayMath extends BlockWidget {
  constructor(readonly code: string) {
    super(56);
  }
  key() {
    return this.code;
  }
  render() {
    const el = document.createElement('div');
    el.className = 'vk-math vk-math-block';
    fill(el, this.code, true);
    return el;
  }
}

class InlineMath extends WidgetType {
  constructor(readonly code: string, readonly display: boolean) {
    super();
  }
  eq(other: InlineMath) {
    return other.code === this.code && other.display === this.display;
  }
  toDOM() {
    const el = document.createElement('span');
    el.className = 'vk-math vk-math-inline';
    fill(el, this.code, this.display);
    return el;
  }
  ignoreEvent() {
    return false;
  }
}

const INLINE = /(?<![\\$])\$(?![\s$])((?:\\.|[^$\\\n])+?)(?<![\s\\])\$(?!\$)/g;

/** Display math: whole-line pairs are blocks; the field also hands the pairs to the inline pass. */
const displayField = blockField<MathBlock>({
  find: findDisplayMath,
  pairs: true,
  draw: (state, b) => (b.whole && b.code ? [replaceLines(state, b.from, b.to, new DisplayMath(b.code))] : []),
});

const inlineMath = livePlugin((view: EditorView) => {
  const out = new DecorationCollector();
  const { state } = view;
  for (const { from, to } of view.visibleRanges) {
    const blocks = candidatesBetween(state.field(displayField), from, to);
    const inBlock = (pos: number) => blocks.some((b) => b.from <= pos && b.to >= pos);
    for (const b of blocks) {
      // A pair sharing its lines with text draws inline, so only within one line: a view plugin may not
      // replace a line break.
      if (b.whole || !b.code || state.doc.lineAt(b.from).to < b.to || selectionTouches(state, b.from, b.to)) continue;
      out.add(b.from, b.to, Decoration.replace({ widget: new InlineMath(b.code, true) }));
    }
    let pos = from;
    while (pos <= to) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (!line.text.includes('$')) continue;
      for (const m of line.text.matchAll(INLINE)) {
        const start = line.from + m.index!;
        const end = start + m[0].length;
        if (inBlock(start) || inCode(state, start + 1) || selectionTouches(state, start, end)) continue;
        out.add(start, end, Decoration.replace({ widget: new InlineMath(m[1], false) }));
      }
    }
  }
  return out.finish();
});

/** Math blocks and inline math. */
export function math() {
  return [dollarLines, displayField, inlineMath];
}
