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

/** The entries of the selection's Copy menu: relative and absolute paths, then the addresses of the selected
 * entries that have one, then their public addresses when the site has an address. One line per entry. */
export function copyChoices(
  entries: readonly Pick<DashboardEntry, 'note' | 'url'>[], absolute: (path: string) => string, live: (url: string) => string | null,
): { label: string; text: string }[] {
  const urls = entries.map((entry) => entry.url).filter(Boolean);
  const lives = urls.map(live).filter((url): url is string => !!url);
  return [
    { label: 'Copy relative paths', text: entries.map((entry) => entry.note.relPath).join('\n') },
    { label: 'Copy absolute paths', text: entries.map((entry) => absolute(entry.note.path)).join('\n') },
    ...(urls.length > 0 ? [{ label: urls.length === 1 ? 'Copy URL' : 'Copy URLs', text: urls.join('\n') }] : []),
    ...(lives.length > 0 ? [{ label: lives.length === 1 ? 'Copy live URL' : 'Copy live URLs', text: lives.join('\n') }] : []),
  ];
}
