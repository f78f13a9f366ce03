// The data entry form: which fields it shows and of what kind, how an entry fills them, and the entry's new data
// built from what was edited. Keys not touched keep their values exactly.
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import type { DataEntry, DataValue } from './data-file';

export type FieldKindOfForm = 'boolean' | 'number' | 'date' | 'list' | 'json' | 'text';

export interface FormField {
  key: string;
  kind: FieldKindOfForm;
  required: boolean;
  options: string[];
  description: string;
}

export type FormValue = string | boolean;

function kindFromSchema(field: SchemaField): FieldKindOfForm | null {
  switch (field.kind) {
    case 'unknown': return null;
    case 'boolean': return 'boolean';
    case 'number': case 'integer': return 'number';
    case 'date': case 'datetime': return 'date';
    case 'array': return field.itemKind === 'object' || field.itemKind === 'unknown' || !field.itemKind ? 'json' : 'list';
    case 'object': return 'json';
    default: return 'text';
  }
}

function kindFromValue(value: unknown): FieldKindOfForm {
  if (typeof value === 'boolean') return 'boolean';
  if (typeof value === 'number') return 'number';
  if (Array.isArray(value)) return value.some((item) => item !== null && typeof item === 'object') ? 'json' : 'list';
  if (value !== null && typeof value === 'object') return 'json';
  return 'text';
}

/** The form's fields: the schema's keys in schema order, then every other key of the entries in order of first
 * appearance; never "id". */
export function formFields(schema: CollectionSchema | null, entries: readonly DataEntry[], idsOf: (collection: string) => string[] | null = () => null): FormField[] {
  const keys: string[] = [];
  const seen = new Set<string>();
  const push = (key: string) => {
    if (key === 'id' || seen.has(key)) return;
    seen.add(key);
    keys.push(key);
  };
  for (const name of schema?.order ?? []) push(schema!.fields[name.toLowerCase()]?.name ?? name);
  for (const entry of entries) for (const key of Object.keys(entry.data)) push(key);
  return keys.map((key) => {
    const field = schema?.fields[key.toLowerCase()];
    const held = entries.map((e) => e.data[key]).find((v) => v !== undefined && v !== null);
    const kind = (field && kindFromSchema(field)) ?? kindFromValue(held);
    let options = field?.enumValues ?? [];
    if (options.length === 0 && field?.reference) options = idsOf(field.reference) ?? [];
    return { key, kind, required: !!field?.required, options: [...new Set(options)], description: field?.description ?? '' };
  });
}

/** What the form shows for an entry's value. */
export function formValue(field: FormField, value: unknown): FormValue {
  if (field.kind === 'boolean') return value === true;
  if (value === undefined || value === null) return '';
  if (field.kind === 'list' && Array.isArray(value)) return value.map((item) => String(item)).join('\n');
  if (field.kind === 'json') return JSON.stringify(value, null, 2);
  return typeof value === 'string' ? value : typeof value === 'object' ? JSON.stringify(value) : String(value);
}

export function formValues(fields: readonly FormField[], data: DataValue): Record<string, FormValue> {
  return Object.fromEntries(fields.map((field) => [field.key, formValue(field, data[field.key])]));
}

/** The entry's new data from its fresh data and the touched fields, or the first field's problem. */
export function buildEntryData(
  fields: readonly FormField[], fresh: DataValue, values: Record<string, FormValue>, touched: ReadonlySet<string>,
): { data: DataValue } | { error: string } {
  const data: DataValue = { ...fresh };
  for (const field of fields) {
    if (!touched.has(field.key)) continue;
    const key = field.key;
    const existed = key in fresh;
    delete data[key];
    const value = values[key];
    if (field.kind === 'boolean') {
      if (value === true || existed) data[key] = value === true;
      continue;
    }
    const text = typeof value === 'string' ? value.trim() : '';
    if (text === '') {
      if (field.required) return { error: `${key} is required.` };
      continue;
    }
    if (field.kind === 'number') {
      const number = Number(text);
      if (!Number.isFinite(number)) return { error: `${key} has to be a number.` };
      data[key] = number;
    } else if (field.kind === 'list') {
      const stored = fresh[key];
      const numeric = Array.isArray(stored) && stored.length > 0 && stored.every((item) => typeof item === 'number');
      data[key] = text.split(/\r?\n/).map((line) => line.trim()).filter(Boolean)
        .map((line) => (numeric && line !== '' && Number.isFinite(Number(line)) ? Number(line) : line));
    } else if (field.kind === 'json') {
      try {
        data[key] = JSON.parse(text);
      } catch {
        return { error: `${key} is not valid JSON.` };
      }
    } else data[key] = text;
  }
  return { data };
}

/** An entry's label: its first non-blank name, title, label or displayName, else its id. */
export function entryLabel(entry: DataEntry): string {
  for (const key of ['name', 'title', 'label', 'displayName']) {
    const value = entry.data[key];
    if (typeof value === 'string' && value.trim() !== '') return value.trim();
  }
  return entry.id;
}
