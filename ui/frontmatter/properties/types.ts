// Property types of the properties editor: which type a row shows, whether a value fits a type, how a value
// is adapted to a newly chosen type, and the icons fields get by default.
import { widgetFor } from '../checks';
import type { SchemaField } from '../schema-types';

/** The ids of the property types a row can show. */
export type PropertyType = 'text' | 'multitext' | 'number' | 'checkbox' | 'date' | 'datetime' | 'tags' | 'aliases';

/** Each property type with its label and icon name. */
export const PROPERTY_TYPES: readonly { id: PropertyType; label: string; icon: string }[] = [
  { id: 'text', label: 'Text', icon: 'textAlignLeft' },
  { id: 'multitext', label: 'List', icon: 'list' },
  { id: 'number', label: 'Number', icon: 'binary' },
  { id: 'checkbox', label: 'Checkbox', icon: 'checkSquare' },
  { id: 'date', label: 'Date', icon: 'calendarBlank' },
  { id: 'datetime', label: 'Date & time', icon: 'clock' },
  { id: 'tags', label: 'Tags', icon: 'tag' },
  { id: 'aliases', label: 'Aliases', icon: 'arrowBendUpRight' },
];

export function typeLabel(type: PropertyType): string {
  return PROPERTY_TYPES.find((t) => t.id === type)?.label ?? type;
}

export function isPropertyType(value: unknown): value is PropertyType {
  return PROPERTY_TYPES.some((t) => t.id === value);
}

/** Keys whose type is fixed and cannot be chosen. */
export const FIXED_TYPES: Readonly<Record<string, PropertyType>> = { tags: 'tags', aliases: 'aliases', cssclasses: 'multitext' };

export function fixedType(key: string): PropertyType | null {
  return FIXED_TYPES[key.toLowerCase()] ?? null;
}

/** Keys the heuristics treat as dates. */
export const DATE_LIKE_KEYS: ReadonlySet<string> = new Set([
  'date', 'pubdate', 'pubdatetime', 'publishdate', 'published', 'updated', 'updateddate', 'moddatetime', 'created',
  'createdat', 'lastmod', 'lastmodified', 'lastupdated',
]);

export function isDateLikeKey(key: string): boolean {
  return DATE_LIKE_KEYS.has(key.toLowerCase());
}

const FIELD_ICONS: Readonly<Record<string, string>> = {
  title: 'textAa', targetkeyword: 'magnifyingGlass', status: 'warningOctagon', description: 'textAlignLeft',
  featured: 'star', hidecoverimage: 'imageBroken', hidetoc: 'eyeSlash', image: 'image', imagealt: 'images',
  imageog: 'images', date: 'calendarBlank', published: 'calendarBlank', publisheddate: 'calendarBlank',
  publishdate: 'calendarBlank', pubdate: 'calendarBlank', pubdatetime: 'calendarBlank', updated: 'calendarBlank',
  updateddate: 'calendarBlank', modified: 'calendarBlank', lastmodified: 'history', noindex: 'prohibit',
  projecturl: 'cursor', repositoryurl: 'githubLogo', version: 'tag', category: 'list', categories: 'list',
  cssclasses: 'palette', tags: 'tag', aliases: 'arrowBendUpRight',
};

/** The icon a field shows: the user's choice for the key, else the built-in one, else null (the type's). */
export function fieldIcon(key: string, chosen: Readonly<Record<string, string>> = {}): string | null {
  const lower = key.toLowerCase();
  return chosen[lower] ?? FIELD_ICONS[lower] ?? null;
}

const MONTHS = '(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\\.?';
const DATE_FORMS = [
  /^\d{4}-\d{1,2}-\d{1,2}(?:[T ]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?)?$/i,
  /^\d{4}$/,
  /^\d{1,2}[/.\- ]\d{1,2}[/.\- ]\d{2,4}$/,
  new RegExp(`^\\d{1,2}(?:st|nd|rd|th)?\\s+${MONTHS}\\s+\\d{4}$`, 'i'),
  new RegExp(`^${MONTHS}\\s+\\d{1,2}(?:st|nd|rd|th)?,?\\s+\\d{4}$`, 'i'),
];

/** Whether a text reads as a date: one of the usual written forms, or anything the platform's parser takes. */
export function readsAsDate(text: string): boolean {
  const trimmed = text.trim();
  if (trimmed === '') return false;
  if (DATE_FORMS.some((form) => form.test(trimmed))) return true;
  // The platform's parser reads a bare number as a year or a timestamp; only forms with a separator count.
  return /\D/.test(trimmed) && /\d/.test(trimmed) && !Number.isNaN(Date.parse(trimmed));
}

const YMD_TIME = /^\d{4}-\d{1,2}-\d{1,2}(?:[T ]\d{1,2}:\d{2}(?::\d{2}(?:\.\d+)?)?\s*(?:Z|[+-]\d{2}:?\d{2})?)?$/i;

function isScalar(value: unknown): boolean {
  return value === null || ['string', 'number', 'boolean'].includes(typeof value);
}

function isDateValue(value: unknown): value is Date {
  return value instanceof Date && !Number.isNaN(value.getTime());
}

/** Whether `value` fits a property type. Null and absent fit every type. */
export function fits(type: PropertyType, value: unknown): boolean {
  if (value === null || value === undefined) return true;
  switch (type) {
    case 'text':
      return ['string', 'number', 'boolean'].includes(typeof value);
    case 'multitext':
    case 'tags':
    case 'aliases':
      return Array.isArray(value) && value.every(isScalar);
    case 'number':
      return typeof value === 'number';
    case 'checkbox':
      return typeof value === 'boolean';
    case 'date':
      return isDateValue(value) || (typeof value === 'string' && readsAsDate(value));
    case 'datetime':
      return isDateValue(value) || (typeof value === 'string' && (YMD_TIME.test(value.trim()) || readsAsDate(value)));
  }
}

/** The type a value has by itself. */
export function valueType(value: unknown): PropertyType {
  if (Array.isArray(value)) return 'multitext';
  if (typeof value === 'boolean') return 'checkbox';
  if (typeof value === 'number') return 'number';
  return 'text';
}

function isMapping(value: unknown): boolean {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Date);
}

/** What the type rules need to know about a key. */
export interface TypeSources {
  /** The assigned type: fixed, from the registry, or from the schema. */
  assigned: PropertyType | null;
  /** The heuristic's type for the key (the remembered mismatch type first). */
  heuristic: PropertyType | null;
}

/** The type a row shows and whether its value fits neither that type nor its own. */
export interface RowType {
  type: PropertyType;
  mismatch: boolean;
  /** The value's own type, to be remembered for the key, when the assigned type gave way to it. */
  remember?: PropertyType;
}

/** The type a key is given before its value is looked at: its fixed type, the type chosen for it in the site's
 * registry, or its schema field's (a text field with a date-like name is left to the heuristic). */
export function assignedType(
  key: string,
  registry: Readonly<Record<string, PropertyType>>,
  field: SchemaField | null,
): PropertyType | null {
  const fixed = fixedType(key);
  if (fixed) return fixed;
  const chosen = registryType(registry, key);
  if (chosen) return chosen;
  if (field && (field.kind !== 'string' || !isDateLikeKey(key))) return widgetFor(field);
  return null;
}

/** The heuristic's type for a key: dates for date-like names, else its schema field's. */
export function heuristicType(key: string, field: SchemaField | null): PropertyType | null {
  return isDateLikeKey(key) ? 'date' : field ? widgetFor(field) : null;
}

/** The type a row shows for `value`, given the key's assigned and heuristic types. */
export function effectiveType(value: unknown, { assigned, heuristic }: TypeSources): RowType {
  const own = valueType(value);
  const collection = isMapping(value) || (Array.isArray(value) && value.some(isMapping));
  if (assigned) {
    if (fits(assigned, value)) return { type: assigned, mismatch: false };
    if (fits(own, value)) return { type: own, mismatch: false, remember: own };
    return { type: assigned, mismatch: !collection };
  }
  if (typeof value === 'boolean' || typeof value === 'number' || Array.isArray(value)) return { type: own, mismatch: false };
  if (heuristic && fits(heuristic, value)) return { type: heuristic, mismatch: false };
  return { type: own, mismatch: false };
}

const LEADING_DATE = /^(\d{4}-\d{2}-\d{2})/;
const LEADING_DATETIME = /^(\d{4}-\d{2}-\d{2})[T ](\d{2}:\d{2}(?::\d{2})?)/;

function dateText(value: unknown): string | null {
  if (isDateValue(value)) return value.toISOString();
  return typeof value === 'string' ? value.trim() : null;
}

/** `value` adapted to `type` when the user chooses a type it does not fit; null where nothing of it fits. */
export function convertValue(value: unknown, type: PropertyType): unknown {
  if (value === null || value === undefined) return null;
  switch (type) {
    case 'text':
      if (Array.isArray(value)) return value.map((item) => (typeof item === 'string' ? item : JSON.stringify(item))).join(', ');
      return typeof value === 'object' ? JSON.stringify(value) : value;
    case 'multitext':
    case 'tags':
    case 'aliases':
      if (Array.isArray(value)) return value.filter(isScalar);
      return isScalar(value) ? [value] : null;
    case 'number': {
      if (typeof value === 'number') return Number.isFinite(value) ? value : null;
      if (typeof value !== 'string' || value.trim() === '') return null;
      const n = Number(value.trim());
      return Number.isFinite(n) ? n : null;
    }
    case 'checkbox':
      if (value === true || value === 'true') return true;
      if (value === false || value === 'false') return false;
      return null;
    case 'date': {
      const match = LEADING_DATE.exec(dateText(value) ?? '');
      return match ? match[1] : null;
    }
    case 'datetime': {
      const match = LEADING_DATETIME.exec(dateText(value) ?? '');
      return match ? `${match[1]}T${match[2]}` : null;
    }
  }
}

const OLD_FORM = /^\d{4}-\d{1,2}-\d{1,2}(?:([T ])\d{1,2}:\d{2}(:\d{2}(?:\.\d+)?)?(.*))?$/;
const PICKED = /^(\d{4}-\d{2}-\d{2})(?:T(\d{2}:\d{2})(:\d{2})?)?/;

/** A date picked in the date input, written in the old value's form: its date-time separator, seconds (as
 * ":00") when it had them, and whatever followed the seconds or minutes (such as a zone). */
export function keepDateForm(old: string, picked: string): string {
  const chosen = PICKED.exec(picked);
  if (!chosen) return picked;
  const [, date, time, seconds] = chosen;
  if (!time) return date;
  const form = OLD_FORM.exec(old.trim());
  const separator = form?.[1] ?? 'T';
  const hadSeconds = !!form?.[2];
  const rest = form?.[3] ?? '';
  return `${date}${separator}${time}${seconds ?? (hadSeconds ? ':00' : '')}${rest}`;
}

/** Whether a text is a year-month-day date, with an optional time and zone: a date input can edit it. */
export function isPickableDate(text: string): boolean {
  return YMD_TIME.test(text.trim()) && /^\d{4}-\d{2}-\d{2}/.test(text.trim());
}

/** Whether a date text holds a time of day. */
export function hasTime(text: string): boolean {
  return /^\d{4}-\d{1,2}-\d{1,2}[T ]\d/.test(text.trim());
}

/** What committing a typed key does. */
export type KeyCommit =
  | { kind: 'unchanged' }
  | { kind: 'empty' }
  | { kind: 'exists'; other: number }
  | { kind: 'set'; key: string };

/** Decides a key typed into row `index` among the rows' `keys`: unchanged, empty (the old key stays, with
 * "Field name cannot be empty."), another row's key in any letter case (the old key stays, with "Field
 * already exists"), or the new key. */
export function commitKey(keys: readonly string[], index: number, typed: string): KeyCommit {
  const key = typed.trim();
  if (key === keys[index]) return { kind: 'unchanged' };
  if (key === '') return { kind: 'empty' };
  const lower = key.toLowerCase();
  const other = keys.findIndex((k, i) => i !== index && k.toLowerCase() === lower);
  if (other >= 0) return { kind: 'exists', other };
  return { kind: 'set', key };
}

/** A registry of chosen types with `key` set to `type` (null for "Automatic"): other spellings of the key
 * go; fixed keys are never recorded. */
export function withRegistryType(
  registry: Readonly<Record<string, PropertyType>>,
  key: string,
  type: PropertyType | null,
): Record<string, PropertyType> {
  const lower = key.toLowerCase();
  const next = Object.fromEntries(Object.entries(registry).filter(([k]) => k.toLowerCase() !== lower));
  if (type && !fixedType(key)) next[key] = type;
  return next;
}

/** The registry's type for a key, compared without letter case. */
export function registryType(registry: Readonly<Record<string, PropertyType>>, key: string): PropertyType | null {
  const lower = key.toLowerCase();
  for (const [k, type] of Object.entries(registry)) if (k.toLowerCase() === lower) return type;
  return null;
}

/** A registry read from the site's types file: only known type ids are kept. */
export function registryFromFile(data: unknown): Record<string, PropertyType> {
  const types = (data as { types?: unknown } | null)?.types;
  if (typeof types !== 'object' || types === null || Array.isArray(types)) return {};
  return Object.fromEntries(Object.entries(types).filter((entry): entry is [string, PropertyType] => isPropertyType(entry[1])));
}

/** Whether an item equals one of a list's items, compared without letter case. */
export function listHas(items: readonly unknown[], item: string): number {
  const lower = item.toLowerCase();
  return items.findIndex((i) => String(i).toLowerCase() === lower);
}

/** A typed tag: a leading "#" dropped; null when nothing is left that could name a page. */
export function cleanTag(text: string): string | null {
  const tag = text.trim().replace(/^#/, '').trim();
  if (tag === '' || /^[\s./\\]*$/.test(tag)) return null;
  return tag;
}
