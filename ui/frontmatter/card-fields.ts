// Card fields of a collection's entries: which frontmatter fields the user may add to the dashboard's cards,
// the cleaned list to store, and the small typed values a card draws and the dashboard searches.
import type { ContentType } from './content-types/content-type';
import type { CollectionSchema, SchemaField } from './schema-types';
import { assignedType, effectiveType, heuristicType, type PropertyType } from './properties/types';

/** A value a card field draws on a card. */
export type CardFieldValue =
  | { kind: 'text'; text: string }
  | { kind: 'date'; text: string }
  | { kind: 'check'; checked: boolean }
  | { kind: 'pills'; items: string[]; dangling: string[] }
  | { kind: 'images'; paths: string[]; flagMissing: boolean }
  | { kind: 'fields'; entries: CardObjectEntry[]; more: number };

/** One flattened entry of an object value: a dotted key and a text or check. */
export interface CardObjectEntry {
  key: string;
  value: Extract<CardFieldValue, { kind: 'text' } | { kind: 'check' }>;
}

export interface CardField {
  key: string;
  value: CardFieldValue;
}

/** What the values of one collection's cards are worked out from. */
export interface CardFieldContext {
  /** The collection's card fields as the user chose them. */
  fields: readonly string[];
  /** The collection's schema, when known. */
  schema: CollectionSchema | null;
  /** The site's chosen property types. */
  registry: Readonly<Record<string, PropertyType>>;
  /** The items of a reference field's value that name no entry of the referenced collection. */
  dangling?: (key: string, items: string[]) => string[];
}

/** Object entries shown on a card; the rest are counted. */
export const CARD_OBJECT_ENTRIES = 4;
/** Levels of keys a card shows of an object value: `a` and `a.b`, never `a.b.c`. */
const OBJECT_KEY_LEVELS = 2;

/** The lower-cased keys a card already shows on its own (title, date, description, tags, image, draft). */
export function fieldsShownElsewhere(type: ContentType): Set<string> {
  const image = type.imageField || 'image';
  const keys = [
    type.useFilenameAsTitle ? '' : type.titleField,
    type.dateField,
    type.descriptionField,
    type.tagsField,
    image.includes('.') ? '' : image,
    type.hasDraftStatus ? type.draftField : '',
  ];
  return new Set(keys.filter((key) => key && key.trim() !== '').map((key) => key.toLowerCase()));
}

/** The user's card fields as stored: trimmed, without empty, reserved or repeated names (the first spelling
 * kept), in their order. */
export function cleanCardFields(fields: readonly string[], type: ContentType): string[] {
  return uniqueFields(fields, fieldsShownElsewhere(type));
}

/** The fields offered when adding a card field: the schema's in its order, then every key the collection's
 * entries use, sorted; reserved and repeated names left out. */
export function cardFieldCandidates(
  type: ContentType,
  schema: CollectionSchema | null,
  frontmatters: readonly (Readonly<Record<string, unknown>> | null | undefined)[],
): string[] {
  const fromSchema = (schema?.order ?? []).map((name) => schema?.fields[name.toLowerCase()]?.name ?? name);
  const used = new Set<string>();
  for (const frontmatter of frontmatters) for (const key of Object.keys(frontmatter ?? {})) used.add(key);
  const fromEntries = [...used].sort((a, b) => a.localeCompare(b));
  return uniqueFields([...fromSchema, ...fromEntries], fieldsShownElsewhere(type));
}

function uniqueFields(fields: readonly string[], reserved: ReadonlySet<string>): string[] {
  const seen = new Set<string>();
  const out: string[] = [];
  for (const raw of fields) {
    const field = raw.trim();
    const lower = field.toLowerCase();
    if (field === '' || reserved.has(lower) || seen.has(lower)) continue;
    seen.add(lower);
    out.push(field);
  }
  return out;
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Date);

function isEmpty(value: unknown): boolean {
  return value === undefined || value === null || (typeof value === 'string' && value.trim() === '')
    || (Array.isArray(value) && value.length === 0);
}

function asText(value: unknown): string {
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? '' : value.toISOString();
  return String(value);
}

function countText(n: number): string {
  return `${n} ${n === 1 ? 'item' : 'items'}`;
}

const MARKDOWN_IMAGE = /^!\[[^\]]*\]\(\s*(?:<([^>]*)>|([^\s)]+))(?:\s+(?:"[^"]*"|'[^']*'))?\s*\)$/;
const IMAGE_ADDRESS = /\.(?:png|jpe?g|gif|webp|avif|bmp|svg)(?:\?.*)?$/i;

/** The image's address: the target of a text that is one whole Markdown image, else the trimmed text. */
export function unwrapImage(text: string): string {
  const trimmed = text.trim();
  const md = MARKDOWN_IMAGE.exec(trimmed);
  return md ? (md[1] ?? md[2]).trim() : trimmed;
}

/** Whether a text names an image file by its extension (an optional query after it). */
export function looksLikeImage(text: string): boolean {
  return IMAGE_ADDRESS.test(unwrapImage(text));
}

function findValue(frontmatter: Readonly<Record<string, unknown>>, key: string): unknown {
  if (Object.hasOwn(frontmatter, key)) return frontmatter[key];
  const lower = key.toLowerCase();
  const other = Object.keys(frontmatter).find((k) => k.toLowerCase() === lower);
  return other === undefined ? undefined : frontmatter[other];
}

const isReference = (field: SchemaField | null): boolean =>
  !!field && (!!field.reference || field.kind === 'reference' || field.itemKind === 'reference');

/** The values of a collection's card fields for one entry, in the order of the type's card field list. */
export function cardFieldValues(
  frontmatter: Readonly<Record<string, unknown>> | null | undefined,
  type: ContentType,
  context: CardFieldContext,
): CardField[] {
  const reserved = fieldsShownElsewhere(type);
  const out: CardField[] = [];
  for (const key of context.fields) {
    if (reserved.has(key.toLowerCase())) continue;
    const raw = findValue(frontmatter ?? {}, key);
    if (isEmpty(raw)) continue;
    const field = context.schema?.fields[key.toLowerCase()] ?? null;
    const value = cardValue(key, raw, field, context);
    if (value) out.push({ key, value });
  }
  return out;
}
export { cardFieldValues as cardValues };

function cardValue(key: string, raw: unknown, field: SchemaField | null, context: CardFieldContext): CardFieldValue | null {
  const dangling = (items: string[]) => (isReference(field) ? (context.dangling?.(key, items) ?? []) : []);
  if (isObject(raw)) {
    const entries = flatten(raw, '', 1);
    if (entries.length === 0) return null;
    return { kind: 'fields', entries: entries.slice(0, CARD_OBJECT_ENTRIES), more: Math.max(0, entries.length - CARD_OBJECT_ENTRIES) };
  }
  if (Array.isArray(raw)) {
    if (raw.some((item) => isObject(item) || Array.isArray(item))) return { kind: 'text', text: countText(raw.length) };
    const items = raw.filter((item) => !isEmpty(item)).map(asText);
    if (items.length === 0) return null;
    const imageList = field?.kind === 'array' && field.itemKind === 'image';
    if (imageList || items.every(looksLikeImage)) {
      return { kind: 'images', paths: items.map(unwrapImage), flagMissing: imageList && !field?.union };
    }
    return { kind: 'pills', items, dangling: dangling(items) };
  }
  const type = effectiveType(raw, {
    assigned: assignedType(key, context.registry, field),
    heuristic: heuristicType(key, field),
  }).type;
  if (typeof raw === 'boolean' && type === 'checkbox') return { kind: 'check', checked: raw };
  if (typeof raw === 'string' && (type === 'date' || type === 'datetime')) {
    const ms = parseDateValue(raw);
    if (Number.isFinite(ms)) return { kind: 'date', text: formatDateLabel(ms, hasTimeOfDay(raw)) };
  }
  const text = asText(raw);
  if (field?.kind === 'image') return { kind: 'images', paths: [unwrapImage(text)], flagMissing: !field.union };
  if (isReference(field)) return { kind: 'pills', items: [text], dangling: dangling([text]) };
  if (typeof raw === 'string' && looksLikeImage(text)) return { kind: 'images', paths: [unwrapImage(text)], flagMissing: false };
  return { kind: 'text', text };
}

/** The entries of an object whose keys sit at `level` (1 for the field's own keys); nested objects are
 * followed while their keys stay within `OBJECT_KEY_LEVELS`, and dropped below that. */
function flatten(object: Record<string, unknown>, prefix: string, level: number): CardObjectEntry[] {
  const out: CardObjectEntry[] = [];
  for (const [name, value] of Object.entries(object)) {
    const key = prefix ? `${prefix}.${name}` : name;
    if (isEmpty(value)) continue;
    if (isObject(value)) {
      if (level < OBJECT_KEY_LEVELS) out.push(...flatten(value, key, level + 1));
    } else if (Array.isArray(value)) {
      if (value.some((item) => isObject(item) || Array.isArray(item))) out.push({ key, value: { kind: 'text', text: countText(value.length) } });
      else {
        const text = value.filter((item) => item !== null && item !== undefined).map(asText).join(', ');
        if (text !== '') out.push({ key, value: { kind: 'text', text } });
      }
    } else if (typeof value === 'boolean') out.push({ key, value: { kind: 'check', checked: value } });
    else out.push({ key, value: { kind: 'text', text: asText(value) } });
  }
  return out;
}

/** A value's plain text for the dashboard's search. */
export function cardValueText(value: CardFieldValue): string {
  switch (value.kind) {
    case 'text':
    case 'date':
      return value.text;
    case 'check':
      return '';
    case 'pills':
      return value.items.join(' ');
    case 'images':
      return value.paths.join(' ');
    case 'fields':
      return value.entries.map((entry) => cardValueText(entry.value)).filter((text) => text !== '').join(' ');
  }
}
export { cardValueText as cardFieldSearchText };

const DAY = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_TIME = /^(\d{4})-(\d{2})-(\d{2})[T ](\d{2}):(\d{2})(?::(\d{2}))?$/;
const TIME_PART = /^\d{4}-\d{2}-\d{2}[T ]\d{1,2}:\d{2}/;

/** Whether a date text carries a time of day. */
export function hasTimeOfDay(text: string): boolean {
  return TIME_PART.test(text.trim());
}

/** A date value in milliseconds, NaN when it is blank or does not parse. A bare day or a day and time without a
 * zone is local time, so a day never moves with the time zone. */
export function parseDateValue(value: unknown): number {
  if (value instanceof Date) return value.getTime();
  if (typeof value !== 'string') return Number.NaN;
  const text = value.trim();
  if (text === '') return Number.NaN;
  const day = DAY.exec(text) ?? DAY_TIME.exec(text);
  if (day) {
    const [, y, mo, d, h = '0', mi = '0', s = '0'] = day;
    const date = new Date(Number(y), Number(mo) - 1, Number(d), Number(h), Number(mi), Number(s));
    // Years below 100 would be read as 19xx by the constructor.
    date.setFullYear(Number(y));
    return date.getTime();
  }
  return Date.parse(text);
}

const DAY_LABEL = new Intl.DateTimeFormat('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
const TIME_LABEL = new Intl.DateTimeFormat('en-US', {
  month: 'short', day: 'numeric', year: 'numeric', hour: 'numeric', minute: '2-digit',
});

/** A date's label, as "Mar 5, 2025", with the time of day ("Mar 5, 2025, 2:07 PM") when asked. */
export function formatDateLabel(ms: number, time = false): string {
  if (!Number.isFinite(ms)) return '';
  return (time ? TIME_LABEL : DAY_LABEL).format(ms);
}
export { formatDateLabel as formatDateValue };
