// Pure text helpers of the editor: line endings and byte-order marks of files, the smallest change between
// two texts, where the cursor starts and the word count.

const BOM = '\uFEFF';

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
  body = body.replace(/^(?:import|export)\b.*$/gm, ' ').replace(/```[\s\S]*?```/g, ' ');
  // Counted in one pass, punctuation read as space: a note of a megabyte holds some 150,000 words, too many
  // to gather into strings just to count them.
  let words = 0;
  let inWord = false;
  for (let i = 0; i < body.length; i++) {
    const code = body.charCodeAt(i);
    const space = code < 128 ? ASCII_BREAK[code] === 1 : UNICODE_SPACE.test(body[i]);
    if (!space && !inWord) words++;
    inWord = !space;
  }
  return words;
}

/** ASCII characters that end a word: white space and the Markdown punctuation left out of counts. */
const ASCII_BREAK = (() => {
  const table = new Uint8Array(128);
  for (const ch of ' \t\n\v\f\r#>*_`[]()|=-') table[ch.charCodeAt(0)] = 1;
  return table;
})();
const UNICODE_SPACE = /\s/;
