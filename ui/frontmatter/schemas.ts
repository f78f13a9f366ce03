// Building the schema store from the generated JSON schemas and the content configuration's source.
import { declaredCollections } from './config/collections';
import { isDocsSchema, schemaExpression, schemaObjectFields } from './config/schema-object';
import { schemaFromJson } from './schema-json';
import { fieldFromSource, mergeHints, sourceHints } from './schema-source';
import type { CollectionSchema, SchemaField } from './schema-types';
import type { AstroCollectionSchema } from '../lib/records';

const doc = (name: string, kind: SchemaField['kind'], description: string, extra: Partial<SchemaField> = {}): SchemaField =>
  ({ name, kind, required: false, builtin: true, description, ...extra });

/** The fields the documentation theme's own schema defines; only `title` is required. */
export const STARLIGHT_DOC_FIELDS: readonly SchemaField[] = [
  doc('title', 'string', 'The page title, also used in the sidebar unless sidebar.label is set.', { required: true }),
  doc('description', 'string', 'Used in search results and link previews.'),
  doc('slug', 'string', "Replaces the page's URL."),
  doc('template', 'enum', 'splash is a wide layout without sidebars.', { enumValues: ['doc', 'splash'], default: 'doc' }),
  doc('draft', 'boolean', 'Left out of production builds.', { default: false }),
  doc('pagefind', 'boolean', 'Include the page in site search.', { default: true }),
  doc('sidebar', 'object', "The page's order, label, badge, or hidden flag in the sidebar."),
  doc('hero', 'object', 'A large header, usually on a splash page.'),
  doc('banner', 'object', 'A notice across the top of the page.'),
  doc('tableOfContents', 'unknown', 'false hides it; minHeadingLevel and maxHeadingLevel set its range.'),
  doc('lastUpdated', 'unknown', 'A date, or false to hide it.'),
  doc('editUrl', 'unknown', 'A URL for the edit link, or false to hide it.'),
  doc('prev', 'unknown', 'false, a label, or a link and label for the previous page.'),
  doc('next', 'unknown', 'false, a label, or a link and label for the next page.'),
  doc('head', 'array', "Extra tags for the page's head.", { itemKind: 'object' }),
];

/** The schema store's new content, and the two workspace flags derived from it. */
export interface BuiltSchemas {
  schemas: Record<string, CollectionSchema>;
  synced: boolean;
  stale: boolean;
}

/** A collection's schema read from the configuration source alone (not synced). */
function schemaFromSource(name: string, body: string, source: string): CollectionSchema {
  const expression = schemaExpression(body, source) ?? '';
  const forceRequired = /\.required\s*\(/.test(expression);
  const fields: Record<string, SchemaField> = {};
  const order: string[] = [];
  for (const property of schemaObjectFields(body, source).properties) {
    if (['loader', 'schema', 'type'].includes(property.name)) continue;
    const field = fieldFromSource(property.name, property.value, { forceRequired, source });
    if (!field) continue;
    fields[property.name.toLowerCase()] = field;
    order.push(property.name);
  }
  return { collection: name, fields, order, synced: false, stale: false };
}

function addDocFields(schema: CollectionSchema, generated: boolean): CollectionSchema {
  const fields = { ...schema.fields };
  const order = [...schema.order];
  for (const builtin of STARLIGHT_DOC_FIELDS) {
    const key = builtin.name.toLowerCase();
    if (fields[key]) fields[key] = { ...fields[key], builtin: true };
    else if (!generated) {
      fields[key] = { ...builtin };
      order.push(builtin.name);
    }
  }
  return { ...schema, fields, order };
}

/** Builds the schema store: every generated schema with the source's hints, then the declared collections
 * without one from the source, then collections known only by hints; the documentation theme's fields are
 * marked or added for collections using its schema. */
export function buildSchemas(generated: AstroCollectionSchema[], configSource: string | null): BuiltSchemas {
  const source = configSource ?? '';
  const declared = configSource ? declaredCollections(source) : [];
  const hints = configSource ? sourceHints(source) : new Map();
  const schemas: Record<string, CollectionSchema> = {};
  for (const item of generated) {
    const schema = schemaFromJson(item.name, item.json);
    if (schema) schemas[item.name.toLowerCase()] = { ...mergeHints(schema, hints.get(item.name.toLowerCase())), stale: item.stale };
  }
  for (const collection of declared) {
    const key = collection.name.toLowerCase();
    if (!schemas[key]) schemas[key] = mergeHints(schemaFromSource(collection.name, collection.body, source), hints.get(key));
  }
  for (const [key, hint] of hints) {
    if (!schemas[key]) schemas[key] = mergeHints({ collection: key, fields: {}, order: [], synced: false, stale: false }, hint);
  }
  for (const collection of declared) {
    const key = collection.name.toLowerCase();
    if (isDocsSchema(schemaExpression(collection.body, source) ?? '')) schemas[key] = addDocFields(schemas[key], schemas[key].synced);
  }
  const named = (name: string) =>
    declared.some((c) => c.name.toLowerCase() === name.toLowerCase()) ||
    new RegExp(`\\b${name.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}\\b`).test(source);
  const values = Object.values(schemas);
  return {
    schemas,
    synced: values.some((s) => s.synced),
    stale: values.some((s) => s.synced && s.stale && named(s.collection)),
  };
}

/** The schema of a collection, looked up without letter case; null for an empty name or an unknown one. */
export function schemaFor(schemas: Record<string, CollectionSchema>, collection: string): CollectionSchema | null {
  if (!collection) return null;
  return schemas[collection.toLowerCase()] ?? null;
}
