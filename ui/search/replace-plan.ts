// From the matches of the loaded notes to what the replace dialog shows and writes: the planned changes, the
// row previews and the count texts.
import type { NoteText } from '../shell/records';
import type { PlannedChange } from './replace-files';
import { applyEdits, expandReplacement, type TextMatch } from './replace';

/** The matches of one loaded note; `file` indexes the loaded notes. */
export interface FileMatches {
  file: number;
  matches: TextMatch[];
}

/** The key of a match in the set of excluded matches. */
export const matchKey = (path: string, match: TextMatch) => `${path}:${match.from}`;

/** "1 match", "2 matches". */
export function counted(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** The changed texts of the files with at least one included match, and how many matches were included. */
export function planChanges(
  files: NoteText[], found: FileMatches[], excluded: ReadonlySet<string>, replace: string, regex: boolean,
): { changes: PlannedChange[]; count: number } {
  const changes: PlannedChange[] = [];
  let count = 0;
  for (const { file, matches } of found) {
    const note = files[file];
    const chosen = matches.filter((m) => !excluded.has(matchKey(note.path, m)));
    if (chosen.length === 0) continue;
    count += chosen.length;
    const after = applyEdits(note.text, chosen.map((m) => ({ from: m.from, to: m.to, insert: expandReplacement(replace, m.groups, regex) })));
    if (after !== note.text) changes.push({ path: note.path, relPath: note.relPath, before: note.text, after });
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

/** How many rows each file may show so that at most `limit` rows are shown in all, in file order. */
/** How many match rows the replace dialog draws in all. */
export const MATCH_ROW_LIMIT = 600;

export function rowBudget(found: FileMatches[], limit: number): number[] {
  let left = limit;
  return found.map(({ matches }) => {
    const shown = Math.min(left, matches.length);
    left -= shown;
    return shown;
  });
}
