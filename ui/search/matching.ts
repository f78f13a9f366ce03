// Matching a find text over every loaded note, shared by the worker and the inline fallback.
import type { NoteText } from '../shell/records';
import { buildPattern, findMatches, type FindOptions } from './replace';
import type { FileMatches } from './replace-plan';

export function matchFiles(files: NoteText[], find: string, options: FindOptions): FileMatches[] {
  const { pattern } = buildPattern(find, options);
  if (!pattern) return [];
  const found: FileMatches[] = [];
  files.forEach((note, file) => {
    const matches = findMatches(note.text, pattern, options);
    if (matches.length > 0) found.push({ file, matches });
  });
  return found;
}

export type MatchRequest = { kind: 'files'; files: NoteText[] } | { kind: 'find'; id: number; find: string; options: FindOptions };
export interface MatchAnswer {
  id: number;
  found: FileMatches[];
}
