// A collection schema from the JSON schema the site's build generates.
import type { CollectionSchema, FieldKind, SchemaField } from './schema-types';

type Json = Record<string, unknown>;

const isObject = (v: unknown): v is Json => typeof v === 'object' && v !== null && !Array.isArray(v);
const list = (v: unknown): unknown[] => (Array.isArray(v) ? v : []);
const REF_PREFIX = '#/definitions/';

function refTarget(schema: Json, definitions: Json): Json | null {
  const ref = schema.$ref;
  if (typeof ref !== 'string' || !ref.startsWith(REF_PREFIX)) return null;
  const target = definitions[ref.slice(REF_PREFIX.length)];
  return isObject(target) ? target : null;
}

/** A schema with its `$ref` chain (at most 8 steps) replaced, its own keys laid over the target. */
function resolveRefs(schema: Json, definitions: Json): Json {
  let current = schema;
  for (let step = 0; step < 8 && typeof current.$ref === 'string'; step++) {
    const target = refTarget(current, definitions);
    if (!target) break;
    const { $ref: _, ...own } = current;
    current = { ...target, ...own };
  }
  return current;
}

/** Properties and required names with `allOf` members merged in, recursively. */
function mergeAllOf(schema: Json, definitions: Json, depth = 0): { properties: Json; required: string[] } {
  const resolved = resolveRefs(schema, definitions);
  let properties: Json = {};
  let required = list(resolved.required).filter((r): r is string => typeof r === 'string');
  if (depth < 8) {
    for (const member of list(resolved.allOf)) {
      if (!isObject(member)) continue;
      const merged = mergeAllOf(member, definitions, depth + 1);
      properties = { ...properties, ...merged.properties };
      required = [...required, ...merged.required];
    }
  }
  if (isObject(resolved.properties)) properties = { ...properties, ...resolved.properties };
  return { properties, required };
}

/** A schema that is an `anyOf`/`oneOf` of object schemas (a union built in the content configuration), read
 * as one object: every member's properties; a property is required only when every member requires it, and
 * one whose schemas differ between members accepts any of them. Null when no member is an object. */
function objectUnion(schema: Json, definitions: Json, depth = 0): { properties: Json; required: string[] } | null {
  const objects: { properties: Json; required: string[] }[] = [];
  for (const option of members(resolveRefs(schema, definitions))) {
    const member = resolveRefs(option, definitions);
    const read = mergeAllOf(member, definitions);
    if (Object.keys(read.properties).length > 0 || member.type === 'object') objects.push(read);
    else if (depth < 4) {
      const nested = objectUnion(member, definitions, depth + 1);
      if (nested) objects.push(nested);
    }
  }
  if (objects.length === 0) return null;
  const properties: Json = {};
  for (const name of new Set(objects.flatMap((o) => Object.keys(o.properties)))) {
    const variants: Json[] = [];
    for (const object of objects) {
      const variant = object.properties[name];
      if (isObject(variant) && !variants.some((v) => JSON.stringify(v) === JSON.stringify(variant))) variants.push(variant);
    }
    properties[name] = variants.length === 1 ? variants[0] : { anyOf: variants };
  }
  const required = Object.keys(properties).filter((name) => objects.every((o) => o.required.includes(name)));
  return { properties, required };
}

/** Data collections are generated as an array of entries or a record keyed by id: their item schema. */
function unwrapData(root: Json): Json {
  const definitions = isObject(root.definitions) ? root.definitions : {};
  let schema: Json = root;
  for (let level = 0; level < 4; level++) {
    schema = resolveRefs(schema, definitions);
    if (schema.type === 'array' && isObject(schema.items)) return { ...schema.items, definitions };
    const keys = Object.keys(schema.properties ?? {}).filter((k) => k !== '$schema');
    if (schema.type === 'object' && keys.length === 0 && isObject(schema.additionalProperties)) {
      return { ...schema.additionalProperties, definitions };
    }
    const member = list(schema.anyOf).find(isObject);
    if (!member) break;
    schema = member;
  }
  return root;
}

const isNull = (s: unknown) => isObject(s) && (s.type === 'null' || (Array.isArray(s.type) && s.type.every((t) => t === 'null')));
const isEmpty = (s: unknown) => isObject(s) && Object.keys(s).length === 0;
const members = (s: Json) => list(s.anyOf ?? s.oneOf).filter(isObject);

/** Whether the members are all text constants (so the field is an enumeration). */
function textConstants(items: Json[]): string[] | null {
  const values: string[] = [];
  for (const item of items) {
    if (typeof item.const === 'string') values.push(item.const);
    else if (Array.isArray(item.enum) && item.enum.every((v) => typeof v === 'string')) values.push(...(item.enum as string[]));
    else return null;
  }
  return items.length > 0 ? values : null;
}

const isReferenceUnion = (items: Json[]) =>
  items.some((m) => m.type === 'string') && items.some((m) => m.type === 'object' && isObject(m.properties) && 'collection' in m.properties);

/** One union layer collapsed to its first real member, keeping the outer description and default. */
function collapse(schema: Json): Json {
  let current = schema;
  for (let i = 0; i < 4; i++) {
    const options = members(current);
    if (options.length === 0 || textConstants(options) || isReferenceUnion(options) || current.$ref) break;
    const real = options.find((m) => !isEmpty(m) && !isNull(m));
    if (!real) break;
    current = { ...real, description: real.description ?? current.description, default: real.default ?? current.default };
  }
  return current;
}

function kindOf(schema: Json): FieldKind {
  if (Array.isArray(schema.enum)) return 'enum';
  const options = members(schema);
  if (options.length > 0) {
    if (textConstants(options)) return 'enum';
    if (isReferenceUnion(options)) return 'reference';
    return kindOf(options.find((m) => !isNull(m)) ?? options[0]);
  }
  const allOf = list(schema.allOf).filter(isObject);
  if (allOf.length > 0) return kindOf(allOf[0]);
  const types = Array.isArray(schema.type) ? schema.type : [schema.type];
  const type = types.find((t) => t !== 'null');
  if (type === 'string') return schema.format === 'date-time' ? 'datetime' : schema.format === 'date' ? 'date' : 'string';
  if (['integer', 'number', 'boolean', 'array', 'object'].includes(type as string)) return type as FieldKind;
  return 'unknown';
}

function isNullable(schema: Json, depth = 0): boolean {
  if (isEmpty(schema) || isNull(schema)) return true;
  if (Array.isArray(schema.type) && schema.type.includes('null')) return true;
  return depth < 4 && members(schema).some((m) => isNullable(m, depth + 1));
}

function realMembers(schema: Json, depth = 0): number {
  const options = members(schema).filter((m) => !isNull(m));
  if (options.length === 1 && depth < 4) return realMembers(options[0], depth + 1);
  return options.length;
}

function isUnion(schema: Json): boolean {
  const options = members(schema);
  if (options.length > 0 && (textConstants(options) || isReferenceUnion(options))) return false;
  const types = (Array.isArray(schema.type) ? schema.type : []).filter((t) => t !== 'null');
  return types.length > 1 || realMembers(schema) > 1;
}

const LIMITS = ['minLength', 'maxLength', 'minimum', 'maximum', 'minItems', 'maxItems'] as const;

function fieldFrom(name: string, raw: Json, required: boolean, definitions: Json): SchemaField {
  const outer = resolveRefs(raw, definitions);
  const schema = collapse(outer);
  const kind = kindOf(schema);
  const field: SchemaField = { name, kind, required };
  if (isNullable(outer)) field.nullable = true;
  if (isUnion(outer)) field.union = true;
  if (kind === 'string' && typeof schema.format === 'string') field.format = schema.format;
  if (typeof schema.description === 'string') field.description = schema.description;
  if (schema.default !== undefined) field.default = schema.default;
  for (const limit of LIMITS) if (typeof schema[limit] === 'number') field[limit] = schema[limit] as number;
  if (typeof schema.pattern === 'string') field.pattern = schema.pattern;
  if ((kind === 'date' || kind === 'datetime') && !field.union && (field.pattern || kind === 'date')) field.dateText = true;
  if (kind === 'object' && Array.isArray(schema.required)) field.requiredKeys = schema.required.filter((k) => typeof k === 'string');
  const values = Array.isArray(schema.enum) ? schema.enum.filter((v) => typeof v === 'string') : textConstants(members(schema));
  if (values && values.length > 0) field.enumValues = values as string[];
  if (kind === 'array' && isObject(schema.items)) {
    const item = collapse(resolveRefs(schema.items, definitions));
    field.itemKind = kindOf(item);
    const itemValues = Array.isArray(item.enum) ? item.enum.filter((v) => typeof v === 'string') : textConstants(members(item));
    if (itemValues && itemValues.length > 0) field.enumValues = itemValues as string[];
  }
  return field;
}

/** The collection schema of a generated JSON schema text, or null when it holds no object schema. */
export function schemaFromJson(name: string, json: string): CollectionSchema | null {
  let root: unknown;
  try {
    root = JSON.parse(json);
  } catch {
    return null;
  }
  if (!isObject(root)) return null;
  root = unwrapData(root);
  const top = root as Json;
  const definitions = isObject(top.definitions) ? top.definitions : {};
  let base: Json | null = refTarget(top, definitions);
  if (!base && (isObject(top.properties) || members(top).length > 0)) base = top;
  if (!base) {
    const only = Object.values(definitions);
    base = only.length === 1 && isObject(only[0]) ? only[0] : null;
  }
  if (!base) return null;
  let { properties, required } = mergeAllOf(base, definitions);
  if (Object.keys(properties).length === 0) ({ properties, required } = objectUnion(base, definitions) ?? { properties, required });
  const names = Object.keys(properties).filter((k) => k !== '$schema' && k !== 'collection');
  if (names.length === 0) return null;
  const fields: Record<string, SchemaField> = {};
  for (const key of names) {
    const raw = properties[key];
    fields[key.toLowerCase()] = fieldFrom(key, isObject(raw) ? raw : {}, required.includes(key), definitions);
  }
  return { collection: name, fields, order: names, synced: true, stale: false };
}
