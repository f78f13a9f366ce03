// HTML written in notes: blocks drawn through the sanitiser, inline tag pairs drawn as styled text and
// entities shown as what they stand for, each giving way to the source where the selection touches it.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { Decoration, type EditorView, WidgetType } from '@codemirror/view';
import { commands } from '../../lib/commands';
import { isExternalAddress } from '../live/marks';
import { DecorationCollector, livePlugin, selectionTouches } from '../live/reveal';
import { frameAddress, frameHeight, makeFrame } from './frames';
import { indexedLines, inCode, lineIndex } from './line-index';
import { blockField, BlockWidget, type Candidate, candidatesBetween, replaceLines } from './registry';
import { INLINE_TAGS, sanitizeHtml } from './sanitize';

const VOID = new Set(['area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'link', 'meta', 'param', 'source', 'track', 'wbr']);
const TAG = /<(\/?)([a-zA-Z][\w-]*)\b[^>]*?(\/?)>/g;

/** Opening minus closing tags of `text` (void and self-closing tags not counted), and an unfinished tag to
 * carry to the next line. */
export function tagBalance(text: string): { count: number; carry: string } {
  const clean = text.replace(/<!--[\s\S]*?-->/g, '');
  let count = 0;
  for (const m of clean.matchAll(TAG)) {
    if (m[3] === '/' || VOID.has(m[2].toLowerCase())) continue;
    count += m[1] ? -1 : 1;
  }
  const lastOpen = clean.lastIndexOf('<');
  const carry = lastOpen >= 0 && clean.indexOf('>', lastOpen) < 0 ? clean.slice(lastOpen) : '';
  return { count, carry };
}

export interface HtmlRegion extends Candidate {
  source: string;
  lines: number;
  /** Left as text: it draws nothing, but lines inside it start no region of their own. */
  asText: boolean;
}

const MAX_LINES = 400;
const QUIET_LINES = 20;
const CARRY_LIMIT = 2000;

/** Whether a region is left as text: only a comment, only an iframe line (drawn as a frame elsewhere), an
 * embedded post, or only closing tags. */
export function leftAsText(source: string): boolean {
  const t = source.trim();
  if (/^<!--[\s\S]*-->$/.test(t)) return true;
  if (/^<iframe\b[^>]*>\s*(?:<\/iframe>)?$/i.test(t)) return true;
  if (/^<blockquote\b[^>]*class\s*=\s*["'][^"']*\btwitter-tweet\b/i.test(t)) return true;
  if (/^(?:<\/[a-zA-Z][\w-]*\s*>\s*)+$/.test(t)) return true;
  const frames = [...t.matchAll(/<iframe\b[^>]*\bsrc\s*=\s*["']([^"']*)["']/gi)];
  if (frames.length && frames.every((f) => frameAddress(f[1]) === null) && t.replace(/<[^>]*>/g, '').trim() === '') return true;
  return false;
}

const isTagLine = (text: string) => text.trimStart().startsWith('<');
const tagLines = lineIndex(isTagLine);

/** Grows a region from `firstLine` while its tags stay open. */
function growRegion(state: EditorState, firstLine: number, minLast: number): number {
  const doc = state.doc;
  let count = 0;
  let carry = '';
  let last = firstLine;
  let quiet = 0;
  for (let n = firstLine; n <= doc.lines && n - firstLine < MAX_LINES; n++) {
    const line = doc.line(n);
    if (n > firstLine && count <= 0 && n > minLast) break;
    if (n > firstLine && /^\s*(?:```|~~~)/.test(line.text)) break;
    const balance = tagBalance(carry + line.text);
    carry = balance.carry.length > CARRY_LIMIT ? '' : balance.carry;
    count += balance.count;
    quiet = line.text.includes('<') ? 0 : quiet + 1;
    last = n;
    if (quiet >= QUIET_LINES) break;
  }
  return last;
}

function findRegions(state: EditorState, from: number, to: number): HtmlRegion[] {
  const found: HtmlRegion[] = [];
  const tree = syntaxTree(state);
  let after = -1;
  for (const start of indexedLines(state, tagLines, from, to)) {
    if (start <= after || inCode(state, start)) continue;
    const line = state.doc.lineAt(start);
    let node = tree.resolveInner(line.from + (line.text.length - line.text.trimStart().length), 1);
    while (node.name !== 'HTMLBlock' && node.parent) node = node.parent;
    const block = node.name === 'HTMLBlock' && state.doc.lineAt(node.from).number === line.number ? node : null;
    if (!block && !/>\s*$/.test(line.text)) continue;
    const minLast = block ? state.doc.lineAt(block.to).number : line.number;
    const last = growRegion(state, line.number, minLast);
    const end = state.doc.line(last).to;
    after = end;
    const source = state.doc.sliceString(line.from, end);
    const asText = leftAsText(source) || (!block && !/<[a-zA-Z]/.test(source));
    found.push({ from: line.from, to: end, source, lines: last - line.number + 1, asText });
  }
  return found;
}

/** Opens a link pressed inside drawn HTML: web addresses in the browser, nothing else. */
function openPressed(anchor: HTMLAnchorElement): void {
  const href = anchor.getAttribute('href') ?? '';
  if (/^https?:/i.test(href)) void commands.openUrl(href).catch(() => window.open(href, '_blank', 'noopener'));
}

/** The sanitised HTML of `source` in a container, frames replaced by sandboxed ones and links opening in
 * the browser. */
export function drawHtml(source: string, view: EditorView | null): HTMLElement {
  const container = document.createElement('div');
  container.className = 'vk-html-block';
  container.appendChild(sanitizeHtml(source));
  for (const frame of container.querySelectorAll('iframe')) {
    const src = frameAddress(frame.getAttribute('src') ?? '');
    if (!src) {
      frame.remove();
      continue;
    }
    const parent = frame.parentElement;
    if (parent && parent !== container && /%/.test(parent.style.paddingTop + parent.style.paddingBottom)) {
      parent.style.paddingTop = '';
      parent.style.paddingBottom = '';
    }
    frame.replaceWith(makeFrame({ src, height: frameHeight(frame.getAttribute('height')), title: frame.getAttribute('title') ?? undefined }));
  }
  for (const a of container.querySelectorAll('a[href]')) {
    if (isExternalAddress(a.getAttribute('href') ?? '')) a.classList.add('vk-external');
  }
  container.addEventListener('click', (event) => {
    const anchor = (event.target as Element).closest?.('a');
    if (!anchor) return;
    event.preventDefault();
    if (event.button === 0) openPressed(anchor as HTMLAnchorElement);
  });
  container.addEventListener('auxclick', (event) => event.preventDefault());
  container.addEventListener('submit', (event) => event.preventDefault());
  if (view) container.addEventListener('toggle', () => view.requestMeasure(), true);
  return container;
}

class HtmlWidget extends BlockWidget {
  constructor(readonly region: HtmlRegion) {
    super(26 * region.lines + 8);
  }
  key() {
    return this.region.source;
  }
  render(view: EditorView) {
    return drawHtml(this.region.source, view);
  }
}

const ENTITY = /&(?:#\d{1,7}|#x[0-9a-f]{1,6}|[a-z][a-z0-9]{1,31});/gi;

/** The text an entity stands for, or null when it does not decode to 1 to 4 characters. */
export function decodeEntity(entity: string): string | null {
  const el = document.createElement('textarea');
  el.innerHTML = entity;
  const text = el.value;
  return text !== entity && [...text].length >= 1 && [...text].length <= 4 ? text : null;
}

const INLINE_PAIR = /<([a-z][a-z0-9]*(?:-[a-z0-9-]+)*)((?:\s+[a-z-]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))?)*)\s*>([^<]*)<\/\1\s*>/gi;
const EMPTY_ANCHOR = /<a\s+(?:name|id)\s*=\s*(?:"[^"]*"|'[^']*')\s*>\s*<\/a>/gi;

function inlineMark(tag: string, attrs: string): Decoration {
  const attributes: Record<string, string> = { class: `vk-ihtml vk-ihtml-${tag}` };
  const title = /\btitle\s*=\s*"([^"]*)"/i.exec(attrs);
  if (tag === 'abbr' && title) attributes.title = title[1];
  return Decoration.mark({ attributes });
}

/** Inline tag pairs, empty named anchors and entities on the visible lines outside drawn HTML blocks. */
export function inlineHtml(regions: (state: EditorState, from: number, to: number) => readonly { from: number; to: number }[]) {
  return livePlugin((view) => {
    const out = new DecorationCollector();
    const { state } = view;
    const tree = syntaxTree(state);
    for (const { from, to } of view.visibleRanges) {
      const blocks = regions(state, from, to);
      let pos = from;
      while (pos <= to) {
        const line = state.doc.lineAt(pos);
        pos = line.to + 1;
        if (!line.text.includes('<') && !line.text.includes('&')) continue;
        if (blocks.some((b) => b.from <= line.from && b.to >= line.to)) continue;
        const node = tree.resolveInner(line.from, 1);
        if (/^(?:FencedCode|CodeBlock|Frontmatter|CodeText)$/.test(node.name) || inCode(state, line.from)) continue;
        if (selectionTouches(state, line.from, line.to)) continue;
        for (const m of line.text.matchAll(EMPTY_ANCHOR)) out.hide(line.from + m.index!, line.from + m.index! + m[0].length);
        // Innermost pairs first: a pair holds no "<", so nested pairs are found as the outer ones lose their inner tags.
        for (const m of line.text.matchAll(INLINE_PAIR)) {
          const tag = m[1].toLowerCase();
          if (!INLINE_TAGS.has(tag) && !tag.includes('-')) continue;
          const start = line.from + m.index!;
          const open = m[0].indexOf('>') + 1;
          const close = m[0].lastIndexOf('</');
          if (inCode(state, start)) continue;
          out.hide(start, start + open);
          if (close > open) out.add(start + open, start + close, inlineMark(tag, m[2]));
          out.hide(start + close, start + m[0].length);
        }
        for (const m of line.text.matchAll(ENTITY)) {
          const text = decodeEntity(m[0]);
          const start = line.from + m.index!;
          if (text === null || inCode(state, start)) continue;
          out.add(start, start + m[0].length, Decoration.replace({ widget: new EntityWidget(text) }));
        }
      }
    }
    return out.finish();
  });
}

class EntityWidget extends WidgetType {
  constructor(readonly text: string) {
    super();
  }
  eq(other: EntityWidget) {
    return other.text === this.text;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'vk-html-entity';
    span.textContent = this.text;
    return span;
  }
}

/** HTML blocks and inline HTML. */
export function html() {
  const field = blockField<HtmlRegion>({
    find: findRegions,
    draw: (state, r) => (r.asText ? [] : [replaceLines(state, r.from, r.to, new HtmlWidget(r))]),
  });
  const drawnRegions = (state: EditorState, from: number, to: number) => candidatesBetween(state.field(field), from, to).filter((r) => !r.asText);
  return [tagLines, field, inlineHtml(drawnRegions)];
}
