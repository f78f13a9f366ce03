// From the matches of the loaded notes to what the replace dialog shows and writes: the planned changes, the
// row previews and the count texts.
import type { NoteText } from '../lib/records';
import { applyEdits, expandReplacement, type TextMatch } from './replace';

/** One file's text before and after a replace. */
export interface PlannedChange {
  path: string;
  relPath: string;
  before: string;
  after: string;
}

/** The key of a match in the set of excluded matches. */
export const matchKey = (path: string, from: number) => `${path}:${from}`;

/** "1 match", "2 matches". */
export function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** A planned file change and how many of its matches it replaces. */
export interface PlannedFile extends PlannedChange {
  matches: number;
}

/** The changed texts of the files with at least one included match, and how many matches were included. */
export function planChanges(
  found: { note: NoteText; matches: TextMatch[] }[], excluded: ReadonlySet<string>, replace: string, regex: boolean,
): { changes: PlannedFile[]; count: number } {
  const changes: PlannedFile[] = [];
  let count = 0;
  for (const { note, matches } of found) {
    const chosen = matches.filter((m) => !excluded.has(matchKey(note.path, m.from)));
    if (chosen.length === 0) continue;
    count += chosen.length;
    const after = applyEdits(note.text, chosen.map((m) => ({ from: m.from, to: m.to, insert: expandReplacement(replace, m.groups, regex) })));
    if (after !== note.text) changes.push({ path: note.path, relPath: note.relPath, before: note.text, after, matches: chosen.length });
  }
  return { changes, count };
}

const BEFORE_CHARS = 48;
const AFTER_CHARS = 72;

/** A row's preview within the match's line: the text before (cut to 48 characters with an ellipsis in front),
 * the old text, the new text, and the text after (cut to 72 with an ellipsis behind). */
export function previewParts(match: TextMatch, replacement: string): { before: string; old: string; added: string; after: string } {
  const line = match.lineText;
  const end = Math.min(line.length, match.col + (match.to - match.from));
  const start = Math.max(0, match.col - BEFORE_CHARS);
  const before = (start > 0 ? '…' : '') + line.slice(start, match.col);
  const tail = line.slice(end);
  const after = tail.length > AFTER_CHARS ? `${tail.slice(0, AFTER_CHARS)}…` : tail;
  return { before, old: line.slice(match.col, end), added: replacement, after };
}

/** How many match rows the replace dialog draws in all. */
export const MATCH_ROW_LIMIT = 600;
