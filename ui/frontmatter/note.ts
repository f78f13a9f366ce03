// Setting frontmatter keys in a whole note, and the document changes the editor applies.
import { frontmatterRange, type FrontmatterRange } from './block';
import type { Entry } from './entries';
import { setEntry, writeEntries, type WriteResult } from './writer';

/** Sets one frontmatter key in a whole note, keeping a byte-order mark, the line ends and everything outside
 * the block byte for byte; null when the note has no frontmatter block. A value set to itself changes no
 * byte; a rewritten block takes the line ends of its own opening line. */
export function setNoteEntry(noteText: string, key: string, value: unknown): WriteResult | null {
  const bom = noteText.startsWith('\uFEFF') ? '\uFEFF' : '';
  // Lines keep a "\r" of their own, so the closing line and the body pass through untouched.
  const lines = noteText.slice(bom.length).split('\n');
  if (lines.length < 2 || lines[0].trimEnd() !== '---' || /^\s/.test(lines[0])) return null;
  const close = lines.findIndex((line, i) => i > 0 && ['---', '...'].includes(line.trimEnd()));
  if (close < 0) return null;
  const body = lines.slice(1, close).map((line) => `${line.replace(/\r$/, '')}\n`).join('');
  const written = setEntry(body, key, value);
  if (!written.ok) return written;
  if (written.text === body) return { ok: true, text: noteText };
  const lineEnd = lines[0].endsWith('\r') ? '\r\n' : '\n';
  const block = written.text.replace(/\n/g, lineEnd);
  return { ok: true, text: `${bom}${lines[0]}\n${block}${lines.slice(close).join('\n')}` };
}

/** One change of an editor document: replace `from`..`to` by `insert`. */
export interface DocChange {
  from: number;
  to: number;
  insert: string;
}

/** The answer of an editor change: the change to apply (null when there is nothing to change), or why the
 * frontmatter could not be written. */
export type DocEdit = { ok: true; change: DocChange | null } | { ok: false; error: string };

const unchanged: DocEdit = { ok: true, change: null };

/** The edit that puts a rewritten block body in place of the document's block, or no change when the text
 * would stay the same. */
function blockEdit(doc: string, range: FrontmatterRange, written: WriteResult): DocEdit {
  if (!written.ok) return written;
  const insert = `---\n${written.text}${range.closer}`;
  return insert === doc.slice(range.from, range.to) ? unchanged : { ok: true, change: { from: range.from, to: range.to, insert } };
}

/** The edit that replaces a document's whole frontmatter by `entries` (with none, the block and one line
 * feed after it are removed); no change when there is no block or the text would stay the same. */
export function replaceEntries(doc: string, entries: Entry[]): DocEdit {
  const range = frontmatterRange(doc);
  if (!range) return unchanged;
  if (entries.length === 0) {
    const to = doc[range.to] === '\n' ? range.to + 1 : range.to;
    return { ok: true, change: { from: range.from, to, insert: '' } };
  }
  return blockEdit(doc, range, writeEntries(range.body, entries));
}

/** The edit that sets one frontmatter key of a document; no change for an empty key, a document without a
 * block, or when the text would stay the same. */
export function setDocEntry(doc: string, key: string, value: unknown): DocEdit {
  if (key.trim() === '') return unchanged;
  const range = frontmatterRange(doc);
  if (!range) return unchanged;
  return blockEdit(doc, range, setEntry(range.body, key, value));
}
