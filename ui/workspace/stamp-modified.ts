// "Stamp modified on save": before an entry is written, its collection's modified-date field is set to today,
// in the entry's text (one edit the user can undo) and in the notes index.
import { parseDocument } from 'yaml';
import { checkFieldValue, frontmatterRange, readEntries, setDocEntry, type SchemaField } from '../frontmatter';
import { dateFor } from '../frontmatter/content-types';
import { contentTypeOf, schemaOfType } from '../frontmatter/site-model.svelte';
import { formatDate } from '../settings/date-format';
import { settingsStore } from '../settings/settings.svelte';
import * as editor from '../editor';
import { editParkedDocument } from '../editor/documents';
import { workspace } from './workspace.svelte';
import { setIndexValue } from './buffer-mirror';

const two = (n: number) => String(n).padStart(2, '0');
const isoDay = (day: Date) => `${day.getFullYear()}-${two(day.getMonth() + 1)}-${two(day.getDate())}`;

/** Whether a frontmatter value names the day of `now`: written in the date format, or starting with that day as
 * year-month-day (a date and time), or a date object of that day. */
function holdsDay(value: unknown, now: Date, dateFormat: string): boolean {
  if (value instanceof Date) return isoDay(value) === isoDay(now);
  if (typeof value !== 'string') return false;
  const text = value.trim();
  return text === formatDate(now, dateFormat) || text.slice(0, 10) === isoDay(now);
}

/** A note's text with `key` set to the day of `now` in the form `field` wants (the date format's when the schema
 * says nothing), with the key as the note spells it and the value as the index holds it; null when the note has no readable frontmatter or the
 * field already holds that day in a form the field takes. */
export function stampedText(text: string, key: string, field: SchemaField | null, dateFormat: string, now: Date): { text: string; key: string; value: unknown } | null {
  const range = frontmatterRange(text);
  if (!range) return null;
  const read = readEntries(range.body);
  if (!read.ok) return null;
  const current = read.entries.find((entry) => entry.key.trim().toLowerCase() === key.toLowerCase());
  if (current && holdsDay(current.value, now, dateFormat) && (!field || checkFieldValue(field, current.value) === null)) return null;
  const node = parseDocument(dateFor(field, dateFormat, now)).contents;
  const edit = setDocEntry(text, key, node);
  if (!edit.ok || !edit.change) return null;
  const { from, to, insert } = edit.change;
  return { text: text.slice(0, from) + insert + text.slice(to), key: current?.key.trim() ?? key, value: node?.toJSON() };
}

/** Stamps today into the modified-date field of the Markdown entry at `path` when the setting is on and its
 * content type names such a field: in its open text, as one edit that can be undone, and in the notes index.
 * Answers whether the text changed. */
export function stampModified(path: string): boolean {
  const values = settingsStore.values;
  const tab = workspace.findTab(path);
  if (!values.stampModifiedOnSave || tab?.kind !== 'markdown') return false;
  const type = contentTypeOf(workspace.vaultRelative(path));
  const key = type?.modifiedField?.trim();
  const text = editor.currentText(path);
  if (!type || !key || text === undefined) return false;
  const field = schemaOfType(type)?.fields[key.toLowerCase()] ?? null;
  const stamp = stampedText(text, key, field, values.dateFormat, new Date());
  if (!stamp) return false;
  // The caller is saving this entry: the edit must not start a save of its own.
  editParkedDocument(path, () => stamp.text, { save: false });
  setIndexValue(path, stamp.key, stamp.value);
  return true;
}
