// Setting frontmatter keys in a whole note, and the document changes the editor applies.
import { frontmatterRange } from './block';
import type { Entry } from './entries';
import { setEntry, writeEntries } from './writer';

/** Sets one frontmatter key in a whole note, keeping a byte-order mark, the line ends and everything outside
 * the block byte for byte; null when the note has no frontmatter block. The rewritten block takes "\r\n"
 * when the note holds any. */
export function setNoteEntry(noteText: string, key: string, value: unknown): string | null {
  const bom = noteText.startsWith('\uFEFF') ? '\uFEFF' : '';
  // Lines keep a "\r" of their own, so the closing line and the body pass through untouched.
  const lines = noteText.slice(bom.length).split('\n');
  if (lines.length < 2 || lines[0].trimEnd() !== '---' || /^\s/.test(lines[0])) return null;
  const close = lines.findIndex((line, i) => i > 0 && ['---', '...'].includes(line.trimEnd()));
  if (close < 0) return null;
  const body = lines.slice(1, close).map((line) => `${line.replace(/\r$/, '')}\n`).join('');
  const lineEnd = noteText.includes('\r\n') ? '\r\n' : '\n';
  const block = setEntry(body, key, value).replace(/\n/g, lineEnd);
  return `${bom}${lines[0]}\n${block}${lines.slice(close).join('\n')}`;
}

/** One change of an editor document: replace `from`..`to` by `insert`. */
export interface DocChange {
  from: number;
  to: number;
  insert: string;
}

/** The change that replaces a document's whole frontmatter by `entries` (with none, the block and one line
 * feed after it are removed); null when there is no block or the text would stay the same. */
export function replaceEntries(doc: string, entries: Entry[]): DocChange | null {
  const range = frontmatterRange(doc);
  if (!range) return null;
  if (entries.length === 0) {
    const to = doc[range.to] === '\n' ? range.to + 1 : range.to;
    return { from: range.from, to, insert: '' };
  }
  const insert = `---\n${writeEntries(range.body, entries)}${range.closer}`;
  return insert === doc.slice(range.from, range.to) ? null : { from: range.from, to: range.to, insert };
}

/** The change that sets one frontmatter key of a document; null for an empty key, a document without a
 * block, or when the text would stay the same. */
export function setDocEntry(doc: string, key: string, value: unknown): DocChange | null {
  if (key.trim() === '') return null;
  const range = frontmatterRange(doc);
  if (!range) return null;
  const insert = `---\n${setEntry(range.body, key, value)}${range.closer}`;
  return insert === doc.slice(range.from, range.to) ? null : { from: range.from, to: range.to, insert };
}
