// Pure text helpers of the editor: line endings and byte-order marks of files, the smallest change between
// two texts, where the cursor starts and the word count.

import type { Text } from '@codemirror/state';

export const BOM = '\uFEFF';

/** What a file's text looks like on disk, beyond what the editor shows. */
export interface FileForm {
  crlf: boolean;
  bom: boolean;
}

/** The file form of `disk`: the first line break decides "\r\n" (a text without one keeps `previous`), and
 * a leading byte-order mark is remembered. */
export function detectForm(disk: string, previous: FileForm = { crlf: false, bom: false }): FileForm {
  const lf = disk.indexOf('\n');
  const crlf = lf < 0 ? previous.crlf : lf > 0 && disk[lf - 1] === '\r';
  return { crlf, bom: disk.startsWith(BOM) };
}

/** The text as the editor holds it: "\n" line breaks and no byte-order mark. */
export function editorText(disk: string): string {
  const text = disk.startsWith(BOM) ? disk.slice(1) : disk;
  return text.replace(/\r\n?/g, '\n');
}

/** The text to write for a file of form `form`: line breaks as the file had them and its byte-order mark. */
export function diskText(text: string, form: FileForm): string {
  let out = text.startsWith(BOM) ? text.slice(1) : text;
  if (form.crlf) out = out.replace(/\r?\n/g, '\r\n');
  return form.bom ? BOM + out : out;
}

/** The smallest single change that turns `before` into `after`: the longest common prefix, then the longest
 * common suffix of the rest. Equal texts give nothing. */
export function minimalChange(before: string, after: string): { from: number; to: number; insert: string } | null {
  if (before === after) return null;
  const max = Math.min(before.length, after.length);
  let start = 0;
  while (start < max && before.charCodeAt(start) === after.charCodeAt(start)) start++;
  let end = 0;
  while (
    end < max - start &&
    before.charCodeAt(before.length - 1 - end) === after.charCodeAt(after.length - 1 - end)
  )
    end++;
  return { from: start, to: before.length - end, insert: after.slice(start, after.length - end) };
}

const FRONTMATTER_BLOCK = /^---\n[\s\S]*?\n(?:---|\.\.\.)(?:\n|$)/;

/** Where the cursor starts in a newly opened document: after a leading frontmatter block of a note, else 0. */
export function initialCursor(text: string, markdown: boolean): number {
  if (!markdown) return 0;
  const match = FRONTMATTER_BLOCK.exec(text.replace(/\r/g, ''));
  return match ? match[0].length : 0;
}

/** The number of words of a note's body: frontmatter, import and export lines, fenced code and Markdown
 * punctuation left out. */
export function countWords(text: string): number {
  let body = text;
  if (/^---\r?\n/.test(body)) {
    const close = body.indexOf('\n---', 3);
    if (close >= 0) {
      const lineEnd = body.indexOf('\n', close + 4);
      body = lineEnd < 0 ? '' : body.slice(lineEnd + 1);
    }
  }
  return scanWords(body.replace(IMPORT_LINE, ' ').replace(/```[\s\S]*?```/g, ' '), 0, Infinity);
}

const IMPORT_LINE = /^(?:import|export)\b.*$/gm;

/** The words between `from` and `to`. Counted in one pass, punctuation read as space: a note of a megabyte
 * holds some 150,000 words, too many to gather into strings just to count them. */
function scanWords(body: string, from: number, to: number): number {
  let words = 0;
  let inWord = false;
  for (let i = from, end = Math.min(to, body.length); i < end; i++) {
    const code = body.charCodeAt(i);
    const space = code < 128 ? ASCII_BREAK[code] === 1 : UNICODE_SPACE.test(body[i]);
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

/** The words of some whole lines read from inside a code fence or from outside one, and where they end. */
interface Stretch {
  words: number;
  inside: boolean;
}

function stretchOf(lines: string, inside: boolean): Stretch {
  const body = lines.replace(IMPORT_LINE, ' ');
  let words = 0;
  for (let at = 0; ; inside = !inside) {
    const mark = body.indexOf('```', at);
    if (!inside) words += scanWords(body, at, mark < 0 ? body.length : mark);
    if (mark < 0) return { words, inside };
    at = mark + 3;
  }
}

/** Each leaf's stretch from outside and from inside a fence: typing changes one leaf, the others keep theirs. */
const stretches = new WeakMap<Text, { outside?: Stretch; inside?: Stretch }>();

function leafStretch(leaf: Text, inside: boolean): Stretch {
  let known = stretches.get(leaf);
  if (!known) stretches.set(leaf, (known = {}));
  const key = inside ? 'inside' : 'outside';
  return (known[key] ??= stretchOf(leaf.toString(), inside));
}

/** `countWords` of an editor document, counting only the leaves an edit replaced: a long note is recounted
 * after every pause in typing. */
export function countDocWords(doc: Text): number {
  const bodyFrom = frontmatterEnd(doc);
  let words = 0;
  let inside = false;
  let pos = 0;
  const walk = (node: Text) => {
    const end = pos + node.length;
    if (end >= bodyFrom) {
      if (node.children) {
        for (const child of node.children) walk(child);
        return;
      }
      const stretch = pos >= bodyFrom ? leafStretch(node, inside) : stretchOf(node.sliceString(bodyFrom - pos), inside);
      words += stretch.words;
      inside = stretch.inside;
    }
    pos = end + 1;
  };
  walk(doc);
  // A fence left open is no fence: the whole text decides what its marks pair with.
  return inside ? countWords(doc.toString()) : words;
}

/** Where the body after a leading frontmatter block starts, as `countWords` finds it. */
function frontmatterEnd(doc: Text): number {
  if (doc.lines < 2 || doc.line(1).text !== '---') return 0;
  let n = 2;
  for (const lines = doc.iterLines(2); !lines.next().done; n++) {
    if (lines.value.startsWith('---')) return n < doc.lines ? doc.line(n + 1).from : doc.length;
  }
  return 0;
}

/** ASCII characters that end a word: white space and the Markdown punctuation left out of counts. */
const ASCII_BREAK = (() => {
  const table = new Uint8Array(128);
  for (const ch of ' \t\n\v\f\r#>*_`[]()|=-') table[ch.charCodeAt(0)] = 1;
  return table;
})();
const UNICODE_SPACE = /\s/;
