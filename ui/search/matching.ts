// Matching a find text over every loaded note, shared by the worker and the inline fallback.
import type { NoteText } from '../shell/records';
import { buildPattern, findMatches, type FindOptions } from './replace';
import { MATCH_ROW_LIMIT, rowBudget, type FileMatches } from './replace-plan';

/** The matches of `find` in every file that has any. Only the matches the dialog draws as rows keep their
 * line's text: the rest are counted and replaced, never shown, and copying tens of thousands of lines back
 * from the matching thread would hold the window up. */
export function matchFiles(files: NoteText[], find: string, options: FindOptions): FileMatches[] {
  const { pattern } = buildPattern(find, options);
  if (!pattern) return [];
  const found: FileMatches[] = [];
  files.forEach((note, file) => {
    const matches = findMatches(note.text, pattern, options);
    if (matches.length > 0) found.push({ file, matches });
  });
  rowBudget(found, MATCH_ROW_LIMIT).forEach((shown, i) => {
    for (const match of found[i].matches.slice(shown)) match.lineText = '';
  });
  return found;
}

export type MatchRequest = { kind: 'files'; files: NoteText[] } | { kind: 'find'; id: number; find: string; options: FindOptions };
export interface MatchAnswer {
  id: number;
  found: FileMatches[];
}
