// The inputs of the selection's bulk actions read as values.
import type { DashboardEntry } from './entries';

/** Tags typed as "a, #b, c": split at ",", trimmed, one leading "#" removed, empty pieces dropped. */
export function parseTagsInput(text: string): string[] {
  return text.split(',').map((piece) => piece.trim().replace(/^#/, '').trim()).filter(Boolean);
}

/** A typed frontmatter value: "true" and "false" as booleans, a plain decimal as a number, anything else as
 * its trimmed text (blank stays ""). */
export function parseBulkValue(text: string): string | number | boolean {
  const value = text.trim();
  if (value === 'true') return true;
  if (value === 'false') return false;
  if (/^-?\d+(\.\d+)?$/.test(value)) return Number(value);
  return value;
}

/** The tags any selected entry carries, each once, in locale order. */
export function selectedTags(entries: readonly DashboardEntry[], selected: readonly string[]): string[] {
  const chosen = new Set(selected);
  const tags = new Set(entries.filter((entry) => chosen.has(entry.note.path)).flatMap((entry) => entry.tags));
  return [...tags].sort((a, b) => a.localeCompare(b));
}
