// The link picker's rows and the link it writes: the entry's page address, or its file path in the site's
// file form (from the content folder for "vault" sites, else relative to the linking note's folder).
import { escapeLinkText } from '../editor/link-completion';
import { linkDestination, type LinkForm } from './link-forms';

/** An entry the picker offers. */
export interface PickerEntry {
  title: string;
  relPath: string;
  path: string;
  /** Its page address, "" when its collection has no pages. */
  url: string;
}

/** What the inserted link points at: the page address, or the file path. */
export type PickerFormat = 'url' | 'markdown';

export const LINK_PICKER_LIMIT = 50;

/** The format a picker opens with on a site whose links are written in `form`. */
export const initialFormat = (form: LinkForm): PickerFormat => (form === 'url' ? 'url' : 'markdown');

/** The first 50 entries whose title or path contains the trimmed query, ignoring case. */
export function filterEntries(entries: readonly PickerEntry[], query: string): PickerEntry[] {
  const needle = query.trim().toLowerCase();
  const shown: PickerEntry[] = [];
  for (const entry of entries) {
    if (shown.length >= LINK_PICKER_LIMIT) break;
    if (entry.title.toLowerCase().includes(needle) || entry.relPath.toLowerCase().includes(needle)) shown.push(entry);
  }
  return shown;
}

/** Where a link to `entry` from a note in `fromFolder` points in `format`; an entry without a page address
 * gets its file path. */
export function pickerTarget(entry: PickerEntry, format: PickerFormat, form: LinkForm, fromFolder: string): string {
  if (format === 'url' && entry.url) return entry.url;
  return linkDestination(form === 'vault' ? 'vault' : 'relative', entry, fromFolder);
}

/** The Markdown link the picker inserts: the selected text, or else the entry's title, as its text. */
export function pickerLink(entry: PickerEntry, selectedText: string, target: string): string {
  return `[${escapeLinkText(selectedText || entry.title)}](${target})`;
}

/** The hint under the format buttons. */
export function formatHint(format: PickerFormat, form: LinkForm): string {
  if (format === 'url') return "A link to the page's address, such as /blog/my-post/. Works on every Astro site.";
  return form === 'vault'
    ? 'A path to the file from the content folder, such as posts/my-post/index.md. Needs a plugin on most Astro sites.'
    : 'A relative path to the file, such as ../posts/my-post.md. Needs a plugin on most Astro sites.';
}
