// Naming and filling in a new entry: slugs and file titles from a title, the template's placeholders, date
// values in the form a schema wants, and a frontmatter template built from a collection's schema.
import { formatDate } from '../../settings/date-format';
import { YAML_TIMESTAMP, patternMatches } from '../checks';
import type { CollectionSchema, SchemaField } from '../schema-types';
import type { ContentType, TypedNote } from './content-type';
import { draftValue, entriesOf } from './entries';

const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])$/i;
const MAX_NAME = 120;

/** A file slug from a title: accents dropped, lower-cased, apostrophes removed, other runs of non-letters
 * and non-digits as "-", at most 120 characters; reserved device names get "-1"; empty gives "untitled". */
export function slugForTitle(title: string): string {
  let slug = title
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .normalize('NFC')
    .toLowerCase()
    .replace(/['‘’]/g, '')
    .replace(/[^\p{L}\p{Nd}]+/gu, '-')
    .replace(/^-+|-+$/g, '');
  slug = [...slug].slice(0, MAX_NAME).join('').replace(/^-+|-+$/g, '');
  if (RESERVED.test(slug)) slug = `${slug}-1`;
  return slug === '' ? 'untitled' : slug;
}

/** A file name that keeps the title: characters no file name may hold removed, white space collapsed, at
 * most 120 characters, no trailing dots or spaces; reserved names get " 1"; empty gives "Untitled". */
export function fileTitleForTitle(title: string): string {
  // eslint-disable-next-line no-control-regex
  let name = title.replace(/[\\/:*?"<>|\u0000-\u001f\u007f]/g, '').replace(/\s+/g, ' ').trim();
  name = [...name].slice(0, MAX_NAME).join('').replace(/[. ]+$/, '');
  if (RESERVED.test(name)) name = `${name} 1`;
  return name === '' ? 'Untitled' : name;
}

const DATE_WITH_TIME = /^\d{4}-\d{2}-\d{2}(?:T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?)?$/;

/** A date as a frontmatter value: quoted unless it is a year-month-day date with an optional ISO time. */
export function plainDateValue(text: string): string {
  return DATE_WITH_TIME.test(text) ? text : JSON.stringify(text);
}

const two = (n: number) => String(n).padStart(2, '0');

function localOffset(now: Date): string {
  const minutes = -now.getTimezoneOffset();
  const sign = minutes < 0 ? '-' : '+';
  const abs = Math.abs(minutes);
  return `${sign}${two(Math.floor(abs / 60))}:${two(abs % 60)}`;
}

function localDate(now: Date): string {
  return `${now.getFullYear()}-${two(now.getMonth() + 1)}-${two(now.getDate())}`;
}

function localTime(now: Date, seconds = true): string {
  return `${two(now.getHours())}:${two(now.getMinutes())}${seconds ? `:${two(now.getSeconds())}` : ''}`;
}

/** The candidates a text date may take, the given text first. */
function dateCandidates(field: SchemaField, given: string, now: Date): string[] {
  const iso = now.toISOString();
  const list = [given, localDate(now)];
  if (field.kind === 'datetime') {
    list.push(
      `${localDate(now)}T${localTime(now)}${localOffset(now)}`,
      iso.replace(/\.\d{3}Z$/, 'Z'),
      iso,
      `${localDate(now)}T${localTime(now)}`,
      `${localDate(now)}T${localTime(now, false)}${localOffset(now)}`,
      `${iso.slice(0, 16)}Z`,
    );
  }
  return list;
}

function fitsTextDate(field: SchemaField, text: string): boolean {
  if (field.pattern) return patternMatches(field.pattern, text);
  if (field.kind === 'datetime') return /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(?:\.\d+)?Z$/.test(text);
  return /^\d{4}-\d{2}-\d{2}$/.test(text);
}

/** A date value as YAML text in the form `field` wants, from a formatted date text and the moment it
 * stands for. */
export function dateForText(field: SchemaField | null, text: string, now: Date = new Date()): string {
  if (!field || field.union || field.loose) return plainDateValue(text);
  if (field.dateText) {
    const candidates = dateCandidates(field, text, now);
    return JSON.stringify(candidates.find((c) => fitsTextDate(field, c)) ?? candidates[1]);
  }
  if (field.strictDate) {
    if (YAML_TIMESTAMP.test(text)) return text;
    const minute = /^(\d{4}-\d{2}-\d{2}[T ]\d{2}:\d{2})(Z|[+-]\d{2}:?\d{2})?$/.exec(text);
    if (minute) return `${minute[1]}:00${minute[2] ?? ''}`;
    return localDate(now);
  }
  if (field.kind === 'string') {
    if (field.pattern && !patternMatches(field.pattern, text) && patternMatches(field.pattern, localDate(now))) return localDate(now);
    return JSON.stringify(text);
  }
  return plainDateValue(text);
}

/** Today's date as YAML text for `field`, shaped by the date-format setting. */
export function dateFor(field: SchemaField | null, dateFormat: string, now: Date = new Date()): string {
  return dateForText(field, formatDate(now, dateFormat), now);
}

function frontmatterBounds(lines: string[]): { open: number; close: number } | null {
  if ((lines[0] ?? '').replace(/^\uFEFF/, '').trim() !== '---') return null;
  const close = lines.findIndex((line, i) => i > 0 && line.trim() === '---');
  return close > 0 ? { open: 0, close } : null;
}

/** The text of a new entry of `type` titled `title`: the template with its placeholders filled, or a plain
 * frontmatter of the title, date and draft fields; the draft field is set to the draft state. */
export function newEntry(type: ContentType, title: string, dateFormat: string, draft: boolean, now: Date = new Date()): { slug: string; content: string } {
  const slug = slugForTitle(title);
  const date = formatDate(now, dateFormat);
  const oneLine = title.replace(/\r?\n/g, ' ');
  let content: string;
  if (type.template.trim() !== '') {
    const lines = type.template.split('\n');
    const bounds = frontmatterBounds(lines);
    if (bounds) {
      for (let i = bounds.open + 1; i < bounds.close; i++) {
        const line = lines[i];
        const value = /^([^:#\s][^:]*:\s*)(.*)$/.exec(line);
        if (!value) continue;
        const [, head, rest] = value;
        if (rest.trim() === '{{date}}') lines[i] = `${head}${plainDateValue(date)}`;
        else if (rest.trim() === '{{title}}') lines[i] = `${head}${JSON.stringify(oneLine)}`;
        else if (/^".*"$/.test(rest.trim())) lines[i] = `${head}${rest.replace(/\{\{title\}\}/g, JSON.stringify(oneLine).slice(1, -1))}`;
        else if (/^'.*'$/.test(rest.trim())) lines[i] = `${head}${rest.replace(/\{\{title\}\}/g, oneLine.replace(/'/g, "''"))}`;
        else lines[i] = `${head}${rest.replace(/\{\{title\}\}/g, oneLine)}`;
      }
    }
    content = lines.join('\n').replace(/\{\{date\}\}/g, date).replace(/\{\{slug\}\}/g, slug);
  } else {
    const lines = ['---', `${type.titleField || 'title'}: ${JSON.stringify(oneLine)}`];
    if (type.dateField) lines.push(`${type.dateField}: ${plainDateValue(date)}`);
    if (type.hasDraftStatus && type.draftField) lines.push(`${type.draftField}: ${String(draftValue(type, draft))}`);
    lines.push('---', '');
    content = lines.join('\n');
  }
  if (type.hasDraftStatus && type.draftField) content = setDraftLines(content, type, draft);
  return { slug, content };
}

function setDraftLines(content: string, type: ContentType, draft: boolean): string {
  const lines = content.split('\n');
  const bounds = frontmatterBounds(lines);
  if (!bounds) return content;
  const key = type.draftField.toLowerCase();
  const value = draftValue(type, draft);
  for (let i = bounds.open + 1; i < bounds.close; i++) {
    const match = /^([^:\s][^:]*):/.exec(lines[i]);
    if (match && match[1].trim().toLowerCase() === key) lines[i] = `${match[1]}: ${typeof value === 'string' ? JSON.stringify(value) : value}`;
  }
  return lines.join('\n');
}

/** Removes a key's line (and the indented lines under it) from a text's frontmatter. */
export function removeTemplateKey(text: string, key: string): string {
  const lines = text.split('\n');
  const bounds = frontmatterBounds(lines);
  if (!bounds) return text;
  const lower = key.toLowerCase();
  for (let i = bounds.open + 1; i < bounds.close; i++) {
    const match = /^([^:\s][^:]*?)\s*:/.exec(lines[i]);
    if (!match || match[1].toLowerCase() !== lower) continue;
    let end = i + 1;
    while (end < bounds.close && /^\s+\S/.test(lines[end])) end++;
    lines.splice(i, end - i);
    return lines.join('\n');
  }
  return text;
}

/** The starting value of a schema field in a new entry, as YAML text, or null for none. */
function startingValue(field: SchemaField): string | null {
  switch (field.kind) {
    case 'boolean': return 'false';
    case 'array': return (field.minItems ?? 0) > 0 ? null : '[]';
    case 'number': case 'integer': {
      let n = 0;
      if (field.minimum !== undefined && field.minimum > 0) n = field.minimum;
      else if (field.maximum !== undefined && field.maximum < 0) n = field.maximum;
      return String(field.kind === 'integer' ? Math.round(n) : n);
    }
    case 'enum': {
      const first = field.enumValues?.find((v) => v !== '');
      return first === undefined ? null : JSON.stringify(first);
    }
    case 'string': {
      if ((field.minLength ?? 0) > 0 || field.format || (field.pattern && !patternMatches(field.pattern, ''))) return null;
      return '""';
    }
    case 'object': return field.requiredKeys?.length ? null : '{}';
    default: return null;
  }
}

/** The frontmatter template of a new entry built from the collection's schema, in schema order. */
export function schemaTemplate(type: ContentType, schema: CollectionSchema | null, dateFormat: string, now: Date = new Date()): string {
  const fieldNames = schema ? schema.order : [];
  if (fieldNames.length === 0) {
    const extra = (type.newEntryFields ?? []).filter((key) => type.startingValues?.[key] !== undefined && !new RegExp(`^${key}\\s*:`, 'mi').test(type.template));
    if (extra.length === 0) return type.template;
    const lines = type.template.split('\n');
    const bounds = frontmatterBounds(lines);
    if (!bounds) return type.template;
    lines.splice(bounds.close, 0, ...extra.map((key) => `${key}: ${type.startingValues![key]}`));
    return lines.join('\n');
  }
  const lines = type.template.split('\n');
  const bounds = frontmatterBounds(lines);
  const own = new Map<string, string>();
  let body = '';
  if (bounds) {
    for (const line of lines.slice(1, bounds.close)) {
      const match = /^([A-Za-z_][\w-]*)\s*:(.*)$/.exec(line);
      if (!match) return type.template;
      own.set(match[1], match[2].trim());
    }
    body = lines.slice(bounds.close + 1).join('\n');
  }
  const roles = new Set(
    [type.titleField, type.dateField, type.descriptionField, type.tagsField, type.hasDraftStatus ? type.draftField : '',
      type.orderField ?? '', type.imageField].filter(Boolean).map((f) => f.toLowerCase()),
  );
  const listed = new Set((type.newEntryFields ?? []).map((f) => f.toLowerCase()));
  const unwritten = new Set((type.unwrittenFields ?? []).map((f) => f.toLowerCase()));
  const out = ['---'];
  const written = new Set<string>();
  for (const name of fieldNames) {
    const field = schema!.fields[name.toLowerCase()];
    if (!field) continue;
    const lower = name.toLowerCase();
    const role = roles.has(lower) && !(lower === type.imageField.toLowerCase() && field.kind !== 'string');
    if (!role && !listed.has(lower) && !field.required) continue;
    if ((field.builtin || unwritten.has(lower)) && !role && !listed.has(lower)) continue;
    let value: string | null;
    if (lower === type.titleField.toLowerCase()) value = '"{{title}}"';
    else if (lower === type.dateField.toLowerCase() || field.kind === 'date' || field.kind === 'datetime') value = dateFor(field, dateFormat, now);
    else if (type.hasDraftStatus && lower === type.draftField.toLowerCase()) value = String(draftValue(type, false));
    else if ((field.required && field.kind === 'string' && lower === (type.slugField ?? 'slug').toLowerCase()) || type.slugEchoes?.includes(name)) value = '"{{slug}}"';
    else if (field.required && field.kind === 'reference' && type.referenceStarts?.[name] !== undefined) {
      const start = type.referenceStarts[name];
      value = Array.isArray(start) ? JSON.stringify(start) : typeof start === 'string' && /^[\w-]+$/.test(start) ? start : JSON.stringify(start);
    } else if (listed.has(lower) && field.default !== undefined) value = defaultValue(field);
    else value = startingValue(field);
    out.push(value === null ? `${name}:` : `${name}: ${value}`);
    written.add(lower);
  }
  for (const [key, value] of own) if (!written.has(key.toLowerCase())) out.push(`${key}: ${value}`);
  out.push('---', '');
  return `${out.join('\n')}\n${body.replace(/^\n+/, '')}`;
}

function defaultValue(field: SchemaField): string | null {
  const value = field.default;
  if (value === '') return '""';
  if (typeof value === 'boolean') return String(value);
  if (field.kind === 'enum' && typeof value === 'string') return JSON.stringify(value);
  if (Array.isArray(value) && value.length === 0) return '[]';
  if (value === null && field.nullable) return null;
  return value === undefined ? null : JSON.stringify(value);
}

/** Whether the type's files are named by their titles ("My Trip.md") rather than by slugs ("my-trip.md"):
 * never for entries that are folders; otherwise title-style names must outnumber slug-style ones. */
export function usesTitleFileNames(type: ContentType, notes: readonly TypedNote[], types: readonly ContentType[]): boolean {
  if (type.fileOrganization === 'folder') return false;
  let slugNamed = 0;
  let titleNamed = 0;
  for (const note of entriesOf(notes, type, types)) {
    const name = (note.relPath.split('/').pop() ?? '').replace(/\.(md|mdx|markdown)$/i, '').replace(/^_/, '');
    if (name === '' || name.toLowerCase() === type.indexFileName.toLowerCase()) continue;
    if (name === slugForTitle(name)) slugNamed += 1;
    else if (/\s|\p{Lu}/u.test(name)) titleNamed += 1;
  }
  return titleNamed > slugNamed;
}
