// Math drawn with KaTeX ("trust" off, errors shown as source): "$$" blocks as display blocks from an
// incremental index of the lines holding "$$", inline "$…$" over the visible lines.
import type { EditorState } from '@codemirror/state';
import { Decoration, type EditorView, WidgetType } from '@codemirror/view';
import katex from 'katex';
import 'katex/dist/katex.min.css';
import { DecorationCollector, livePlugin, selectionTouches } from '../live/reveal';
import { indexedLines, inCode, lineIndex } from './line-index';
import { blockField, BlockWidget, type Candidate, replaceLines } from './registry';

/** The formula as KaTeX markup, or null when it does not parse. */
export function renderMath(code: string, display: boolean): string | null {
  try {
    return katex.renderToString(code, { displayMode: display, throwOnError: true, trust: false, strict: 'ignore', output: 'htmlAndMathml' });
  } catch {
    return null;
  }
}

function fill(el: HTMLElement, code: string, display: boolean): void {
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

/** The "$$" pairs of the text that lie outside code, in order. */
export function findDisplayMath(state: EditorState): MathBlock[] {
  const marks: number[] = [];
  for (const start of indexedLines(state, dollarLines)) {
    const text = state.doc.lineAt(start).text;
    for (let i = text.indexOf('$$'); i >= 0; i = text.indexOf('$$', i + 2)) {
      if (i > 0 && text[i - 1] === '\\') continue;
      if (!inCode(state, start + i + 2, -1)) marks.push(start + i);
    }
  }
  const blocks: MathBlock[] = [];
  for (let i = 0; i + 1 < marks.length; i += 2) {
    const from = marks[i];
    const to = marks[i + 1] + 2;
    const code = state.doc.sliceString(from + 2, to - 2).trim();
    if (!code) continue;
    const first = state.doc.lineAt(from);
    const last = state.doc.lineAt(to);
    const whole = state.doc.sliceString(first.from, from).trim() === '' && state.doc.sliceString(to, last.to).trim() === '';
    blocks.push({ from, to, code, whole });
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
  find: (state) => findDisplayMath(state),
  lines: (text) => text.includes('$$'),
  draw: (state, b) => (b.whole ? [replaceLines(state, b.from, b.to, new DisplayMath(b.code))] : []),
});

const inlineMath = livePlugin((view: EditorView) => {
  const out = new DecorationCollector();
  const { state } = view;
  const blocks = state.field(displayField).candidates;
  for (const { from, to } of view.visibleRanges) {
    const inBlock = (pos: number) => blocks.some((b) => b.from <= pos && b.to >= pos);
    for (const b of blocks) {
      if (b.whole || b.to < from || b.from > to || selectionTouches(state, b.from, b.to)) continue;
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
