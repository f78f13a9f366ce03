// Setting frontmatter keys in a whole note, and the document changes the editor applies.
import { frontmatterRange } from './block';
import type { Entry } from './entries';
import { setEntry, writeEntries } from './writer';

/** Sets one frontmatter key in a whole note, keeping a byte-order mark, the line ends and everything outside
 * the block; null when the note has no frontmatter block. */
export function setNoteEntry(noteText: string, key: string, value: unknown): string | null {
  const crlf = noteText.includes('\r\n');
  const text = crlf ? noteText.replace(/\r\n/g, '\n') : noteText;
  const bom = text.startsWith('\uFEFF') ? '\uFEFF' : '';
  const lines = text.slice(bom.length).split('\n');
  if (lines.length < 2 || lines[0].trimEnd() !== '---' || /^\s/.test(lines[0])) return null;
  const close = lines.findIndex((line, i) => i > 0 && ['---', '...'].includes(line.trimEnd()));
  if (close < 0) return null;
  const body = lines.slice(1, close).map((line) => `${line}\n`).join('');
  const result = `${bom}${lines[0]}\n${setEntry(body, key, value)}${lines.slice(close).join('\n')}`;
  return crlf ? result.replace(/\n/g, '\r\n') : result;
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
