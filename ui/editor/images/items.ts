// The images written in a note: Markdown images and, where the site renders them, "![[...]]" embeds, read
// from the syntax tree line by line, with the size written in their alt text; and the text changes that
// resize or remove one.
import { syntaxTree } from '@codemirror/language';
import type { ChangeSpec, EditorState, Line } from '@codemirror/state';

export interface ImageSize {
  width: number;
  height?: number;
}

export interface ImageItem {
  from: number;
  to: number;
  /** The reference as written. */
  src: string;
  /** The alt text without its size. */
  label: string;
  size: ImageSize | null;
  wiki: boolean;
  /** Where the alt text (Markdown) or the reference and size (embed) lie. */
  textFrom: number;
  textTo: number;
}

const SIZE = /^(\d{1,5})(?:x(\d{1,5}))?$/;

/** A size written as W or WxH, or null. */
export function parseSize(text: string): ImageSize | null {
  const m = SIZE.exec(text.trim());
  if (!m) return null;
  return m[2] ? { width: Number(m[1]), height: Number(m[2]) } : { width: Number(m[1]) };
}

export const sizeText = (size: ImageSize) => `|${size.width}${size.height ? `x${size.height}` : ''}`;

/** An alt text split into its label and size: the whole text, or the part after its last "|", may be a size. */
export function splitAlt(alt: string): { label: string; size: ImageSize | null; sizeAt: number } {
  const bar = alt.lastIndexOf('|');
  const tail = parseSize(alt.slice(bar + 1));
  if (bar >= 0 && tail) return { label: alt.slice(0, bar).trim(), size: tail, sizeAt: bar };
  const whole = parseSize(alt);
  if (whole) return { label: '', size: whole, sizeAt: 0 };
  return { label: alt.trim(), size: null, sizeAt: alt.length };
}

function markdownImage(state: EditorState, from: number, to: number, marks: { from: number; to: number }[], url: { from: number; to: number } | null): ImageItem | null {
  const close = marks.find((m) => state.doc.sliceString(m.from, m.to) === ']');
  if (!url || !close) return null;
  const textFrom = from + 2;
  const alt = state.doc.sliceString(textFrom, close.from);
  const { label, size } = splitAlt(alt);
  const src = state.doc.sliceString(url.from, url.to).replace(/^<(.*)>$/, '$1');
  return { from, to, src, label, size, wiki: false, textFrom, textTo: close.from };
}

function wikiEmbed(state: EditorState, from: number, to: number): ImageItem | null {
  const inner = state.doc.sliceString(from + 3, to - 2);
  const bar = inner.lastIndexOf('|');
  const size = bar >= 0 ? parseSize(inner.slice(bar + 1)) : null;
  const src = (size ? inner.slice(0, bar) : inner).split('|')[0].trim();
  if (!src) return null;
  return { from, to, src, label: '', size, wiki: true, textFrom: from + 3, textTo: to - 2 };
}

/** The images written on `line`, in order; one reaching past the line is left out. */
export function lineItems(state: EditorState, line: Line, wikiEmbeds: boolean): ImageItem[] {
  const items: ImageItem[] = [];
  syntaxTree(state).iterate({
    from: line.from,
    to: line.to,
    enter: (ref) => {
      if (ref.name === 'Image') {
        if (ref.from >= line.from && ref.to <= line.to) {
          const node = ref.node;
          const item = markdownImage(state, ref.from, ref.to, node.getChildren('LinkMark'), node.getChild('URL'));
          if (item) items.push(item);
        }
        return false;
      }
      if (ref.name === 'WikiEmbed') {
        if (wikiEmbeds && ref.from >= line.from && ref.to <= line.to) {
          const item = wikiEmbed(state, ref.from, ref.to);
          if (item) items.push(item);
        }
        return false;
      }
      return undefined;
    },
  });
  return items;
}

/** The change that writes `size` into an image's text: an embed written anew with it, a Markdown image's alt
 * text with it appended (replacing one already there). */
export function resizeChange(state: EditorState, item: ImageItem, size: ImageSize): ChangeSpec {
  if (item.wiki) return { from: item.from, to: item.to, insert: `![[${item.src}${sizeText(size)}]]` };
  const alt = state.doc.sliceString(item.textFrom, item.textTo);
  const { sizeAt, size: old } = splitAlt(alt);
  if (!old) return { from: item.textTo, insert: sizeText(size) };
  return { from: item.textFrom + sizeAt, to: item.textTo, insert: sizeText(size) };
}

const blank = (text: string) => text.trim() === '';

/** The range removing an image takes: a lone image takes its line (and a blank line after it when it stood
 * between blank lines; on the last line, the line break before it); one sharing its line takes a space or
 * tab after it, or else one before it. */
export function removalRange(state: EditorState, item: { from: number; to: number }): { from: number; to: number } {
  const doc = state.doc;
  const line = doc.lineAt(item.from);
  const alone = blank(line.text.slice(0, item.from - line.from)) && blank(line.text.slice(item.to - line.from));
  if (!alone) {
    const after = doc.sliceString(item.to, item.to + 1);
    if (after === ' ' || after === '\t') return { from: item.from, to: item.to + 1 };
    const before = doc.sliceString(item.from - 1, item.from);
    if (item.from > line.from && (before === ' ' || before === '\t')) return { from: item.from - 1, to: item.to };
    return item;
  }
  if (line.number === doc.lines) return { from: Math.max(0, line.from - 1), to: line.to };
  const next = doc.line(line.number + 1);
  const prevBlank = line.number === 1 || blank(doc.line(line.number - 1).text);
  if (prevBlank && blank(next.text) && next.number < doc.lines) return { from: line.from, to: next.to + 1 };
  return { from: line.from, to: line.to + 1 };
}
