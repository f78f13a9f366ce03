// Typewriter mode: the writing line stays at one height of the editor, optionally with the text around it
// dimmed and the line banded or underlined.
import { type EditorState, type Extension, StateEffect } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { settingsStore } from '../../settings/settings.svelte';
import { editorHost } from '../host';
import { DecorationCollector } from '../live/reveal';

export interface TypewriterSettings {
  typewriterMode: boolean;
  typewriterZenOnly: boolean;
  typewriterPosition: number;
  typewriterFocus: 'none' | 'line' | 'sentence' | 'paragraph';
  typewriterLine: 'none' | 'band' | 'underline';
  typewriterFade: number;
  typewriterOnClick: boolean;
}

/** Sent when the typewriter settings change: the view re-centres and redraws at once. */
export const refreshTypewriter = StateEffect.define<null>();

const current = (): TypewriterSettings => settingsStore.values as unknown as TypewriterSettings;
const active = (s: TypewriterSettings) => s.typewriterMode && (!s.typewriterZenOnly || editorHost.panels.zen);
const clampPosition = (p: number) => Math.min(0.8, Math.max(0.2, (Number(p) || 50) / 100));

const PARAGRAPH_REACH = 400;

/** The line numbers of the paragraph around line `n`: non-blank lines, at most 400 each way. */
export function paragraphAround(state: EditorState, n: number): [number, number] {
  const blank = (k: number) => state.doc.line(k).text.trim() === '';
  if (blank(n)) return [n, n];
  let first = n;
  let last = n;
  while (first > 1 && n - first < PARAGRAPH_REACH && !blank(first - 1)) first--;
  while (last < state.doc.lines && last - n < PARAGRAPH_REACH && !blank(last + 1)) last++;
  return [first, last];
}

const SENTENCE_END = /[.!?]["'”’)\]]*\s+/g;

/** The sentence of `text` holding offset `at`, as [start, end). */
export function sentenceAround(text: string, at: number): [number, number] {
  const Segmenter = (Intl as unknown as { Segmenter?: typeof Intl.Segmenter }).Segmenter;
  if (Segmenter) {
    for (const s of new Segmenter(undefined, { granularity: 'sentence' }).segment(text)) {
      const end = s.index + s.segment.length;
      if (at < end || end === text.length) return [s.index, end];
    }
    return [0, text.length];
  }
  let start = 0;
  for (const m of text.matchAll(SENTENCE_END)) {
    const end = m.index! + m[0].length;
    if (at < end) return [start, end];
    start = end;
  }
  return [start, text.length];
}

const dim = Decoration.line({ class: 'vk-typewriter-dim' });
const dimText = Decoration.mark({ class: 'vk-typewriter-dim' });
const band = Decoration.line({ class: 'vk-typewriter-band' });
const underline = Decoration.line({ class: 'vk-typewriter-underline' });

/** The focus decorations of the visible lines for the settings. */
export function focusDecorations(view: EditorView, s: TypewriterSettings): DecorationSet {
  const out = new DecorationCollector();
  const { state } = view;
  const head = state.selection.main.head;
  const cursorLine = state.doc.lineAt(head);
  if (s.typewriterFocus !== 'none') {
    const [first, last] = s.typewriterFocus === 'line' ? [cursorLine.number, cursorLine.number] : paragraphAround(state, cursorLine.number);
    for (const { from, to } of view.visibleRanges) {
      for (let pos = from; pos <= to; ) {
        const line = state.doc.lineAt(pos);
        if (line.number < first || line.number > last) out.add(line.from, line.from, dim);
        pos = line.to + 1;
      }
    }
    if (s.typewriterFocus === 'sentence') {
      const from = state.doc.line(first).from;
      const to = state.doc.line(last).to;
      const text = state.doc.sliceString(from, to);
      const [a, b] = sentenceAround(text, head - from);
      if (a > 0) out.add(from, from + a, dimText);
      if (b < text.length) out.add(from + b, to, dimText);
    }
  }
  if (s.typewriterLine === 'band') out.add(cursorLine.from, cursorLine.from, band);
  if (s.typewriterLine === 'underline') out.add(cursorLine.from, cursorLine.from, underline);
  return out.finish();
}

const MOVES = ['input', 'delete', 'undo', 'redo', 'select', 'move'];

function follows(update: ViewUpdate, s: TypewriterSettings): boolean {
  return update.transactions.some((tr) => {
    if (tr.effects.some((e) => e.is(refreshTypewriter))) return true;
    if (!tr.docChanged && !tr.selection) return false;
    if (tr.isUserEvent('select.pointer')) return s.typewriterOnClick;
    return tr.selection !== undefined || MOVES.some((m) => tr.isUserEvent(m));
  });
}

/** Typewriter mode, reading its settings as they stand. */
export const typewriter: Extension = ViewPlugin.fromClass(
  class {
    decorations: DecorationSet = Decoration.none;
    constructor(readonly view: EditorView) {
      this.apply(false);
    }
    update(update: ViewUpdate) {
      const s = current();
      const refreshed = update.transactions.some((tr) => tr.effects.some((e) => e.is(refreshTypewriter)));
      if (update.docChanged || update.selectionSet || update.viewportChanged || refreshed) this.apply(active(s) && follows(update, s));
    }
    apply(centre: boolean) {
      const view = this.view;
      const s = current();
      const on = active(s);
      this.decorations = on ? focusDecorations(view, s) : Decoration.none;
      view.dom.style.setProperty('--vk-typewriter-fade', String(Math.min(0.7, Math.max(0.1, Number(s.typewriterFade) || 0.3))));
      const height = view.scrollDOM.clientHeight;
      const position = clampPosition(s.typewriterPosition);
      view.contentDOM.style.paddingBottom = on && height ? `${Math.round(height * (1 - position))}px` : '';
      if (!centre || !height) return;
      const margin = Math.max(0, height * position - view.defaultLineHeight / 2);
      const head = view.state.selection.main.head;
      // Scrolling is a request to the view, made after this update has finished.
      queueMicrotask(() => view.dispatch({ effects: EditorView.scrollIntoView(head, { y: 'start', yMargin: margin }) }));
    }
  },
  { decorations: (p) => p.decorations },
);
