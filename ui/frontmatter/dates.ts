// Quoting of dates: Astro's YAML reader turns an unquoted date into a date object, a quoted one stays text.
import { isMap, isScalar, Scalar } from 'yaml';
import { boundedDocument } from './entries';
import { YAML_TIMESTAMP } from './checks';
import type { CollectionSchema, FieldProblem, SchemaField } from './schema-types';

/** The fields whose quoting matters: of a synced, fresh schema, not unions or loose, holding real dates,
 * text dates or text. */
function consideredFields(schema: CollectionSchema): SchemaField[] {
  if (!schema.synced || schema.stale) return [];
  return Object.values(schema.fields).filter(
    (f) => !f.union && !f.loose && (f.strictDate || f.dateText || f.kind === 'string'),
  );
}

/** Whether any considered field holds timestamp text in already-parsed frontmatter, so that the YAML text
 * needs reading at all. */
export function hasDateLikeText(frontmatter: Record<string, unknown>, schema: CollectionSchema): boolean {
  return consideredFields(schema).some((f) => {
    const value = frontmatter[f.name];
    return typeof value === 'string' && YAML_TIMESTAMP.test(value);
  });
}

/** The fields whose quoting makes Astro read a date as text or text as a date. */
export function dateQuoteProblems(yamlText: string, schema: CollectionSchema): FieldProblem[] {
  const fields = consideredFields(schema);
  if (fields.length === 0) return [];
  const doc = boundedDocument(yamlText);
  if (!doc || doc.errors.length > 0 || !isMap(doc.contents)) return [];
  const problems: FieldProblem[] = [];
  for (const pair of doc.contents.items) {
    const key = isScalar(pair.key) ? String(pair.key.value) : null;
    const field = fields.find((f) => f.name === key);
    const node = pair.value;
    if (!field || !isScalar(node) || typeof node.value !== 'string' || !YAML_TIMESTAMP.test(node.value)) continue;
    const quoted = node.type === Scalar.QUOTE_SINGLE || node.type === Scalar.QUOTE_DOUBLE;
    const value = node.value;
    if (field.strictDate && quoted) {
      problems.push({ field: field.name, message: `${field.name} is "${value}" in quotes, which Astro reads as text, and the schema wants a date. Remove the quotes.` });
    } else if ((field.dateText || field.kind === 'string') && !field.strictDate && node.type === Scalar.PLAIN) {
      problems.push({ field: field.name, message: `${field.name} is ${value} without quotes, which Astro reads as a date, and the schema wants text. Put it in quotes.` });
    }
  }
  return problems;
}
