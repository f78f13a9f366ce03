// Schema fields read from the content configuration's source text, for collections without a generated
// schema, and the hints the source adds to generated schemas.
import { declaredCollections, findDeclaration } from './config/collections';
import { isIdentifier, readArrayLiteral, readObjectLiteral, readStringLiteral } from './config/literals';
import { blankComments, matchingClose, skipBlank, splitTopLevel } from './config/scanner';
import { schemaExpression, schemaObjectFields } from './config/schema-object';
import type { CollectionSchema, FieldKind, SchemaField } from './schema-types';

interface Call {
  name: string;
  args: string[];
}

/** A builder call followed by its chain of method calls, e.g. `z.string().min(3).optional()`. */
interface Chain {
  base: string;
  args: string[];
  calls: Call[];
}

function readChain(expression: string): Chain | null {
  const text = expression.trim();
  const head = /^[A-Za-z_$][\w$]*(?:\s*\.\s*[A-Za-z_$][\w$]*)*/.exec(text);
  if (!head) return null;
  let at = head[0].length;
  let args: string[] = [];
  const open = skipBlank(text, at);
  if (text[open] === '(') {
    const close = matchingClose(text, open);
    if (close < 0) return null;
    args = splitTopLevel(text.slice(open + 1, close));
    at = close + 1;
  }
  const calls: Call[] = [];
  for (;;) {
    const dot = skipBlank(text, at);
    const name = /^\.\s*([A-Za-z_$][\w$]*)\s*/.exec(text.slice(dot));
    if (!name || text[dot + name[0].length] !== '(') break;
    const callOpen = dot + name[0].length;
    const close = matchingClose(text, callOpen);
    if (close < 0) break;
    calls.push({ name: name[1], args: splitTopLevel(text.slice(callOpen + 1, close)) });
    at = close + 1;
  }
  return { base: head[0].replace(/\s+/g, ''), args, calls };
}

const has = (chain: Chain, ...names: string[]) => chain.calls.some((c) => names.includes(c.name));
const numberArg = (call: Call | undefined) => (call && Number.isFinite(Number(call.args[0])) ? Number(call.args[0]) : undefined);
const lastCall = (chain: Chain, ...names: string[]) => [...chain.calls].reverse().find((c) => names.includes(c.name));
const OPTIONAL_CALLS = ['optional', 'nullish', 'default', 'prefault', 'catch'];

/** The pattern of a `regex(/.../)` argument, or a pattern that never matches when it cannot be read. */
function regexPattern(arg: string | undefined): string {
  const literal = /^\/((?:\\.|\[(?:\\.|[^\]])*\]|[^/\\[])+)\/[a-z]*$/.exec(arg?.trim() ?? '');
  return literal ? literal[1] : '(?!)';
}

/** The schema field of one property expression, or null when its builder is not one this reader knows. */
export function fieldFromSource(name: string, expression: string, forceRequired = false, source = '', depth = 0): SchemaField | null {
  const chain = readChain(expression);
  if (!chain || depth > 4) return null;
  if (isIdentifier(expression) && chain.calls.length === 0 && source) {
    const declaration = findDeclaration(blankComments(source), expression.trim());
    if (!declaration) return null;
    const code = blankComments(source).slice(declaration.value, declaration.value + 5000);
    return fieldFromSource(name, code.split(/;|\n(?!\s*\.)/)[0], forceRequired, source, depth + 1);
  }
  const optional = has(chain, ...OPTIONAL_CALLS);
  const field: SchemaField = { name, kind: 'unknown', required: forceRequired || !optional };
  if (has(chain, 'nullable', 'nullish')) field.nullable = true;
  if (has(chain, 'or') || chain.base === 'z.union') field.union = true;

  if (has(chain, 'array')) {
    const text = expression.trim();
    const item = fieldFromSource(name, text.slice(0, text.lastIndexOf('.array')), true, source, depth + 1);
    field.kind = 'array';
    if (item) {
      field.itemKind = item.kind;
      if (item.enumValues) field.enumValues = item.enumValues;
      if (item.reference) field.reference = item.reference;
    }
    return field;
  }

  const base = chain.base.replace(/^z\.coerce\./, 'z.');
  const coerced = chain.base.startsWith('z.coerce.');
  switch (base) {
    case 'image':
      field.kind = 'image';
      break;
    case 'reference':
      field.kind = 'reference';
      field.reference = readStringLiteral(chain.args[0] ?? '') ?? undefined;
      break;
    case 'z.string':
    case 'z.url':
    case 'z.email':
    case 'z.iso.date':
    case 'z.iso.datetime': {
      field.kind = 'string';
      if (base === 'z.url' || has(chain, 'url')) field.format = 'uri';
      if (base === 'z.email' || has(chain, 'email')) field.format = 'email';
      if (base === 'z.iso.datetime' || has(chain, 'datetime')) Object.assign(field, { kind: 'datetime', dateText: true });
      else if (base === 'z.iso.date' || has(chain, 'date')) Object.assign(field, { kind: 'date', dateText: true });
      const regex = lastCall(chain, 'regex');
      if (regex) field.pattern = regexPattern(regex.args[0]);
      const min = lastCall(chain, 'min', 'nonempty');
      if (min) field.minLength = min.name === 'nonempty' ? 1 : numberArg(min);
      const max = numberArg(lastCall(chain, 'max'));
      if (max !== undefined) field.maxLength = max;
      if (has(chain, 'trim')) field.trims = true;
      break;
    }
    case 'z.number':
    case 'z.bigint': {
      field.kind = has(chain, 'int') ? 'integer' : 'number';
      const min = numberArg(lastCall(chain, 'min', 'gte'));
      const max = numberArg(lastCall(chain, 'max', 'lte'));
      if (min !== undefined) field.minimum = min;
      else if (has(chain, 'positive')) field.minimum = 1;
      else if (has(chain, 'nonnegative')) field.minimum = 0;
      if (max !== undefined) field.maximum = max;
      break;
    }
    case 'z.boolean':
      field.kind = 'boolean';
      break;
    case 'z.date':
      field.kind = 'date';
      if (!coerced) field.strictDate = true;
      break;
    case 'z.enum': {
      const values = (readArrayLiteral(chain.args[0] ?? '') ?? []).map(readStringLiteral).filter((v): v is string => v !== null);
      if (values.length > 0) Object.assign(field, { kind: 'enum', enumValues: values });
      break;
    }
    case 'z.literal': {
      const arg = chain.args[0]?.trim() ?? '';
      const text = readStringLiteral(arg);
      if (text !== null) Object.assign(field, { kind: 'enum', enumValues: [text] });
      else if (arg === 'true' || arg === 'false') field.kind = 'boolean';
      break;
    }
    case 'z.array': {
      const item = fieldFromSource(name, chain.args[0] ?? '', true, source, depth + 1);
      field.kind = 'array';
      if (item) {
        field.itemKind = item.kind;
        if (item.enumValues) field.enumValues = item.enumValues;
        if (item.reference) field.reference = item.reference;
      }
      const min = lastCall(chain, 'min', 'nonempty');
      if (min) field.minItems = min.name === 'nonempty' ? 1 : numberArg(min);
      const max = numberArg(lastCall(chain, 'max'));
      if (max !== undefined) field.maxItems = max;
      break;
    }
    case 'z.object': {
      field.kind = 'object';
      const keys = readObjectLiteral(chain.args[0] ?? '');
      if (keys) field.requiredKeys = [...keys].filter(([, v]) => !/\.(optional|default|nullish)\s*\(/.test(v)).map(([k]) => k);
      break;
    }
    case 'z.nativeEnum':
      break;
    case 'z.optional':
    case 'z.nullable':
    case 'z.nullish': {
      const inner = fieldFromSource(name, chain.args[0] ?? '', forceRequired, source, depth + 1);
      if (!inner) return null;
      return {
        ...inner,
        required: forceRequired || (base === 'z.nullable' && !optional),
        nullable: base !== 'z.optional' || field.nullable || inner.nullable || undefined,
      };
    }
    default:
      return null;
  }
  return field;
}

/** What the source says of one field beyond its generated schema. */
export interface FieldHint {
  kind?: 'image' | 'reference';
  reference?: string;
  alternatives?: boolean;
  optional?: boolean;
  loose?: boolean;
  trims?: boolean;
  dateText?: boolean;
  strictDate?: boolean;
  textImageObject?: boolean;
}

const SKIPPED_PROPERTIES = new Set(['loader', 'schema', 'type']);

/** The expression with the text inside every object literal's braces blanked. */
function withoutObjectBodies(expression: string): string {
  let out = '';
  let at = 0;
  for (let open = expression.indexOf('{'); open >= 0; open = expression.indexOf('{', at)) {
    const close = matchingClose(expression, open);
    if (close < 0) break;
    out += expression.slice(at, open + 1) + ' '.repeat(close - open - 1);
    at = close;
  }
  return out + expression.slice(at);
}

/** The hints of each collection's properties, keyed by lower-cased collection name and then field name. */
export function sourceHints(source: string): Map<string, Map<string, FieldHint>> {
  const code = blankComments(source);
  const ownImage = /\b(?:const|let|var|function|import)\b[^;\n]*\bimage\b/.test(code);
  const result = new Map<string, Map<string, FieldHint>>();
  for (const collection of declaredCollections(source)) {
    const expression = schemaExpression(collection.body, source) ?? '';
    const takesImage = /^\s*(?:async\s*)?\(\s*\{[^}]*\bimage\b[^}]*\}\s*\)\s*=>/.test(expression) ||
      /^\s*(?:async\s+)?function\s*\w*\s*\(\s*\{[^}]*\bimage\b/.test(expression);
    const hints = new Map<string, FieldHint>();
    for (const { name, value } of schemaObjectFields(collection.body, source).properties) {
      if (SKIPPED_PROPERTIES.has(name)) continue;
      const hint: FieldHint = {};
      const alternatives = /\.or\s*\(|\bunion\s*\(/.test(value);
      // An image or a reference among the members of an object field does not make the field one.
      const own = withoutObjectBodies(value);
      if (/\bimage\s*\(\s*\)/.test(own) && (!ownImage || takesImage)) Object.assign(hint, { kind: 'image', alternatives });
      const ref = /\breference\s*\(\s*(['"`])([^'"`]+)\1/.exec(own);
      if (ref) Object.assign(hint, { kind: 'reference', reference: ref[2], alternatives });
      if (/\.(optional|nullish|default|prefault|catch)\s*\(|\bz\.(optional|nullish)\s*\(/.test(value)) hint.optional = true;
      if (/\bz\.coerce\.(string|boolean|bigint)\b|\bpreprocess\s*\(|\.catch\s*\(/.test(value)) hint.loose = true;
      if (/\.trim\s*\(/.test(value)) hint.trims = true;
      const dateExcluded = alternatives || /\bcoerce\b|\bpreprocess\s*\(/.test(value);
      if (!dateExcluded && /\bz\.iso\.(date|datetime)\s*\(|\bz\.string\s*\(\s*\)[^]*?\.(date|datetime)\s*\(/.test(value)) hint.dateText = true;
      if (!dateExcluded && /\bz\.date\s*\(\s*\)/.test(value) && !/\bz\.(string|number)\s*\(/.test(value)) hint.strictDate = true;
      const object = /\bz\.object\s*\(/.exec(value);
      if (object) {
        const keys = readObjectLiteral(value.slice(skipBlank(value, object.index + object[0].length)));
        if (keys && ['src', 'url', 'path', 'file'].some((k) => /^z\.string\s*\(/.test(keys.get(k) ?? ''))) hint.textImageObject = true;
      }
      if (Object.keys(hint).length > 0) hints.set(name, hint);
    }
    if (hints.size > 0) result.set(collection.name.toLowerCase(), hints);
  }
  return result;
}

/** Lays the source hints over a schema (generated or empty), adding image and reference fields it lacks. */
export function mergeHints(schema: CollectionSchema, hints: Map<string, FieldHint> | undefined): CollectionSchema {
  if (!hints) return schema;
  const fields = { ...schema.fields };
  const order = [...schema.order];
  for (const [name, hint] of hints) {
    const key = name.toLowerCase();
    let field = fields[key] ? { ...fields[key] } : undefined;
    if (!field) {
      if (!hint.kind) continue;
      field = { name, kind: hint.kind, required: false };
      order.push(name);
    }
    if (hint.optional) field.required = false;
    if (hint.kind) {
      if (field.kind === 'array') field.itemKind = hint.kind;
      else field.kind = hint.kind as FieldKind;
      if (hint.reference) field.reference = hint.reference;
      if (hint.alternatives) field.union = true;
    }
    if (hint.loose) field.loose = true;
    if (hint.trims) field.trims = true;
    if (hint.textImageObject) field.textImageObject = true;
    const isDate = (field.kind === 'date' || field.kind === 'datetime') && !field.union;
    if (isDate && hint.dateText) field.dateText = true;
    if (isDate && hint.strictDate && !field.dateText) field.strictDate = true;
    fields[key] = field;
  }
  return { ...schema, fields, order };
}
