// Checking frontmatter values against a collection schema, in the plain sentences the properties editor
// and the site audit show.
import type { CollectionSchema, FieldProblem, SchemaField } from './schema-types';

/** Whether `text` matches a schema pattern, trying the flags "u", none, "ui" and "i"; a pattern no flags can
 * build never fails a value. */
export function patternMatches(pattern: string, text: string): boolean {
  let built = false;
  for (const flags of ['u', '', 'ui', 'i']) {
    let re: RegExp;
    try {
      re = new RegExp(pattern, flags);
    } catch {
      continue;
    }
    built = true;
    if (re.test(text)) return true;
  }
  return !built;
}

/** The property type the editor shows for a field, or null when it has no simple editor. */
export function widgetFor(field: SchemaField): 'checkbox' | 'number' | 'date' | 'datetime' | 'multitext' | 'text' | null {
  switch (field.kind) {
    case 'boolean': return 'checkbox';
    case 'number': case 'integer': return 'number';
    case 'date': return 'date';
    case 'datetime': return 'datetime';
    case 'array': return field.itemKind === 'object' || field.itemKind === 'unknown' ? null : 'multitext';
    case 'image': case 'reference': case 'enum': case 'string': return 'text';
    default: return null;
  }
}

const DATE_START = /^\d{4}-\d{1,2}-\d{1,2}/;
const YMD = /^\d{4}-\d{2}-\d{2}$/;
const ISO_DATETIME = /^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}(?::\d{2}(?:\.\d+)?)?(?:Z|[+-]\d{2}:?\d{2})?$/;
/** A YAML timestamp: a year-month-day date, or the long form with time and optional zone. */
export const YAML_TIMESTAMP =
  /^(?:\d{4}-\d{2}-\d{2}|\d{4}-\d{1,2}-\d{1,2}(?:[Tt]|[ \t]+)\d{1,2}:\d{2}:\d{2}(?:\.\d*)?(?:[ \t]*(?:Z|[-+]\d{1,2}(?::?\d{2})?))?)$/;

const isMapping = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && !(v instanceof Date);

const describeValue = (v: unknown): string =>
  Array.isArray(v) ? 'a list' : typeof v === 'string' ? `"${v}"` : typeof v === 'number' ? 'a number' : String(v);

function isAbsoluteUrl(text: string): boolean {
  try {
    new URL(text);
    return true;
  } catch {
    return false;
  }
}

const REJECTS_NULL = new Set(['string', 'boolean', 'enum', 'array', 'object', 'image', 'reference']);

function nullProblem(field: SchemaField): string | null {
  if (field.nullable || field.loose) return null;
  const rejects = field.union || REJECTS_NULL.has(field.kind) ||
    ((field.kind === 'date' || field.kind === 'datetime') && (field.strictDate || field.dateText));
  return rejects
    ? `${field.name} is empty, which Astro reads as null, and the schema does not take null. Remove the line, or fill it in.`
    : null;
}

function textDateProblem(field: SchemaField, value: unknown): string | null {
  const wanted = field.kind === 'datetime'
    ? 'a date with a time and an offset, like "2026-10-03T09:30:00Z", in quotes'
    : 'a date like "2026-10-03", in quotes';
  if (value instanceof Date) return `${field.name} is a date to Astro's YAML reader, and the schema wants text: ${wanted}.`;
  if (typeof value !== 'string') return `${field.name} is ${describeValue(value)} here, and the schema wants ${wanted}.`;
  const text = field.trims ? value.trim() : value;
  const ok = field.pattern ? patternMatches(field.pattern, text) : (field.kind === 'datetime' ? ISO_DATETIME : YMD).test(text);
  return ok ? null : `${field.name} is "${value}", and the schema wants ${wanted}.`;
}

function kindProblem(field: SchemaField, value: unknown): string | null {
  const { name } = field;
  switch (field.kind) {
    case 'string':
      if (typeof value === 'number' || typeof value === 'boolean') {
        return `${name} is ${typeof value === 'number' ? 'a number' : 'true or false'} here, and the schema wants text. Put it in quotes.`;
      }
      if (typeof value !== 'string') return null;
      if ((field.format === 'uri' || field.format === 'url') && !isAbsoluteUrl(value)) {
        return value.trim() === ''
          ? `${name} is empty, and the schema wants a URL. Fill it in, or remove the field.`
          : `${name} is "${value}", and the schema wants a full URL, like https://example.com/page.`;
      }
      if (field.format === 'email' && !/^[^\s@]+@[^\s@]*\.[^\s@]+$/.test(value.trim())) {
        return `${name} is "${value}", and the schema wants an email address.`;
      }
      if (field.pattern && !patternMatches(field.pattern, value)) {
        return `${name} is "${value}", which does not match the pattern the schema asks for: ${field.pattern}`;
      }
      return null;
    case 'enum':
      if ((typeof value === 'string' || typeof value === 'number') && field.enumValues && !field.enumValues.includes(String(value))) {
        return `${name} is "${value}", which is not one of the values the schema allows: ${field.enumValues.join(', ')}.`;
      }
      return null;
    case 'number':
    case 'integer':
      if (typeof value === 'string' && value.trim() !== '' && !Number.isFinite(Number(value))) {
        return `${name} is "${value}", and the schema wants a number.`;
      }
      if (field.kind === 'integer' && typeof value === 'number' && !Number.isInteger(value)) {
        return `${name} is ${value}, and the schema wants a whole number.`;
      }
      return null;
    case 'boolean':
      if (typeof value === 'string' && /^(yes|no|on|off|y|n|true|false)$/i.test(value.trim())) {
        return `${name} holds the text "${value}". Write true or false, without quotes.`;
      }
      return null;
    case 'date':
    case 'datetime':
      if (field.dateText) return textDateProblem(field, value);
      if (typeof value === 'string' && value.trim() !== '' && !DATE_START.test(value) && Number.isNaN(Date.parse(value))) {
        return `${name} is "${value}", which is not a date Astro can read.`;
      }
      if (field.strictDate && typeof value === 'number') {
        return `${name} is a number here, and the schema wants a date, like 2026-10-03.`;
      }
      if (field.strictDate && typeof value === 'string' && !YAML_TIMESTAMP.test(value)) {
        return `${name} is "${value}", which Astro reads as text, and the schema wants a date. Write it as 2026-10-03, without quotes.`;
      }
      return null;
    case 'array':
      if (!Array.isArray(value)) {
        return `${name} should be a list. Write it as [${typeof value === 'string' ? value : '...'}], or put each item on a line of its own starting with a dash.`;
      }
      return null;
    case 'object': {
      const keys = field.requiredKeys?.length ? ` (${field.requiredKeys.join(', ')})` : '';
      if (!isMapping(value)) {
        if (typeof value === 'string' && value.trim() === '') {
          return `${name} is empty text, and the schema wants fields under it${keys}. Fill them in, or remove ${name}.`;
        }
        return `${name} is ${describeValue(value)} here, and the schema wants fields under it${keys}.`;
      }
      const missing = (field.requiredKeys ?? []).filter((k) => !(k in value));
      if (missing.length > 0) {
        return `${name} has no ${missing.join(' or ')}, and the schema requires ${missing.length === 1 ? 'it' : 'them'}.`;
      }
      return null;
    }
    case 'image':
      if (field.required && typeof value === 'string' && value.trim() === '') {
        return `${name} is empty, and the schema requires an image here. Add one, or the page fails when it is built.`;
      }
      return null;
    default:
      return null;
  }
}

/** The message of a value that breaks one of the field's limits (as in "2 items, fewer than ..."), or null. */
export function limitProblem(field: SchemaField, value: unknown): string | null {
  const items = (n: number) => `${n} item${n === 1 ? '' : 's'}`;
  if (typeof value === 'string' && value !== '') {
    const n = Array.from(value).length;
    if (field.maxLength !== undefined && n > field.maxLength) return `${n} characters, more than the ${field.maxLength} the schema allows, so the build will fail.`;
    if (field.minLength !== undefined && n < field.minLength) return `${n} characters, fewer than the ${field.minLength} the schema asks for, so the build will fail.`;
  }
  if (typeof value === 'number') {
    if (field.maximum !== undefined && value > field.maximum) return `More than the ${field.maximum} the schema allows, so the build will fail.`;
    if (field.minimum !== undefined && value < field.minimum) return `Less than the ${field.minimum} the schema allows, so the build will fail.`;
  }
  if (Array.isArray(value)) {
    if (field.maxItems !== undefined && value.length > field.maxItems) return `${items(value.length)}, more than the ${field.maxItems} the schema allows, so the build will fail.`;
    if (field.minItems !== undefined && value.length < field.minItems) return `${items(value.length)}, fewer than the ${field.minItems} the schema asks for, so the build will fail.`;
  }
  return null;
}

/** The problem of a present, non-null value: the kind's rule first (unions skip it), then the limits. */
export function fieldProblem(field: SchemaField, value: unknown): string | null {
  if (field.loose) return null;
  const checked = field.trims && typeof value === 'string' ? value.trim() : value;
  const problem = field.union ? null : kindProblem(field, checked);
  if (problem) return problem;
  const limit = limitProblem(field, checked);
  return limit ? `${field.name}: ${limit[0].toLowerCase()}${limit.slice(1)}` : null;
}

/** One message for a field's value, or null: nothing for an absent value, the null rule for null (unless
 * the field is required, whose check reports it), else the field's rules. */
export function checkFieldValue(field: SchemaField, value: unknown): string | null {
  if (value === undefined) return null;
  if (value === null) return field.required ? null : nullProblem(field);
  return fieldProblem(field, value);
}

/** The problems of a page's frontmatter against a synced, fresh schema; `ignored` names required fields
 * the site supplies itself (compared without letter case). */
export function pageProblems(frontmatter: Record<string, unknown>, schema: CollectionSchema, ignored: string[] = []): FieldProblem[] {
  if (!schema.synced || schema.stale) return [];
  const skip = new Set(ignored.map((n) => n.toLowerCase()));
  const problems: FieldProblem[] = [];
  for (const name of schema.order) {
    const field = schema.fields[name.toLowerCase()];
    if (!field) continue;
    const value = frontmatter[field.name];
    let message: string | null;
    if (!(field.name in frontmatter)) {
      if (!field.required || field.loose || skip.has(field.name.toLowerCase())) continue;
      const other = Object.keys(frontmatter).find((k) => k.toLowerCase() === field.name.toLowerCase());
      message = other
        ? `${field.name} is required. This page has ${other}, and the case has to match.`
        : `${field.name} is required, and this page does not have it.`;
    } else if (value === null) {
      message = field.required && !field.nullable ? `${field.name} is required, and it is empty here.` : field.required ? null : nullProblem(field);
    } else message = fieldProblem(field, value);
    if (message) problems.push({ field: field.name, message });
  }
  return problems;
}
