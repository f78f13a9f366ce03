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

/** How one property expression is read: `forceRequired` when the whole schema is made required, `source`
 * the configuration text in which identifiers are looked up. */
export interface SourceFieldOptions {
  forceRequired?: boolean;
  source?: string;
}

/** What a builder needs besides its field: the chain read from the expression, and a reader of nested
 * expressions (an array's items, a wrapped schema) one level deeper. */
interface BuildStep {
  chain: Chain;
  base: string;
  optional: boolean;
  forceRequired: boolean;
  nested: (expression: string, forceRequired: boolean) => SchemaField | null;
}

/** A builder fills in the field of its schema-library call; it answers the field, or null for none. */
type Builder = (field: SchemaField, step: BuildStep) => SchemaField | null;

/** An array field takes its kind of items, their allowed texts and their referenced collection. */
function withItem(field: SchemaField, item: SchemaField | null): SchemaField {
  field.kind = 'array';
  if (item) {
    field.itemKind = item.kind;
    if (item.enumValues) field.enumValues = item.enumValues;
    if (item.reference) field.reference = item.reference;
  }
  return field;
}

const textField: Builder = (field, { chain, base }) => {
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
  return field;
};

const numberField: Builder = (field, { chain }) => {
  field.kind = has(chain, 'int') ? 'integer' : 'number';
  const min = numberArg(lastCall(chain, 'min', 'gte'));
  const max = numberArg(lastCall(chain, 'max', 'lte'));
  if (min !== undefined) field.minimum = min;
  else if (has(chain, 'positive')) field.minimum = 1;
  else if (has(chain, 'nonnegative')) field.minimum = 0;
  if (max !== undefined) field.maximum = max;
  return field;
};

/** `z.optional(x)`, `z.nullable(x)`, `z.nullish(x)`: the field of `x`, with the wrapper's required and null rules. */
const wrappedField: Builder = (field, { chain, base, optional, forceRequired, nested }) => {
  const inner = nested(chain.args[0] ?? '', forceRequired);
  if (!inner) return null;
  return {
    ...inner,
    required: forceRequired || (base === 'z.nullable' && !optional),
    nullable: base !== 'z.optional' || field.nullable || inner.nullable || undefined,
  };
};

const BUILDERS: Record<string, Builder> = {
  image: (field) => Object.assign(field, { kind: 'image' }),
  reference: (field, { chain }) =>
    Object.assign(field, { kind: 'reference', reference: readStringLiteral(chain.args[0] ?? '') ?? undefined }),
  'z.string': textField,
  'z.url': textField,
  'z.email': textField,
  'z.iso.date': textField,
  'z.iso.datetime': textField,
  'z.number': numberField,
  'z.bigint': numberField,
  'z.boolean': (field) => Object.assign(field, { kind: 'boolean' }),
  'z.date': (field, { chain }) => Object.assign(field, { kind: 'date' }, chain.base.startsWith('z.coerce.') ? {} : { strictDate: true }),
  'z.enum': (field, { chain }) => {
    const values = (readArrayLiteral(chain.args[0] ?? '') ?? []).map(readStringLiteral).filter((v): v is string => v !== null);
    return values.length > 0 ? Object.assign(field, { kind: 'enum', enumValues: values }) : field;
  },
  'z.literal': (field, { chain }) => {
    const arg = chain.args[0]?.trim() ?? '';
    const text = readStringLiteral(arg);
    if (text !== null) return Object.assign(field, { kind: 'enum', enumValues: [text] });
    return arg === 'true' || arg === 'false' ? Object.assign(field, { kind: 'boolean' }) : field;
  },
  'z.array': (field, { chain, nested }) => {
    withItem(field, nested(chain.args[0] ?? '', true));
    const min = lastCall(chain, 'min', 'nonempty');
    if (min) field.minItems = min.name === 'nonempty' ? 1 : numberArg(min);
    const max = numberArg(lastCall(chain, 'max'));
    if (max !== undefined) field.maxItems = max;
    return field;
  },
  'z.object': (field, { chain }) => {
    field.kind = 'object';
    const keys = readObjectLiteral(chain.args[0] ?? '');
    if (keys) field.requiredKeys = [...keys].filter(([, v]) => !/\.(optional|default|nullish)\s*\(/.test(v)).map(([k]) => k);
    return field;
  },
  'z.nativeEnum': (field) => field,
  'z.optional': wrappedField,
  'z.nullable': wrappedField,
  'z.nullish': wrappedField,
};

/** The schema field of one property expression, or null when its builder is not one this reader knows. */
export function fieldFromSource(name: string, expression: string, options: SourceFieldOptions = {}): SchemaField | null {
  return readField(name, expression, options.forceRequired ?? false, options.source ?? '', 0);
}

function readField(name: string, expression: string, forceRequired: boolean, source: string, depth: number): SchemaField | null {
  const chain = readChain(expression);
  if (!chain || depth > 4) return null;
  const nested = (text: string, required: boolean) => readField(name, text, required, source, depth + 1);
  if (isIdentifier(expression) && chain.calls.length === 0 && source) {
    const code = blankComments(source);
    const declaration = findDeclaration(code, expression.trim());
    if (!declaration) return null;
    return nested(code.slice(declaration.value, declaration.value + 5000).split(/;|\n(?!\s*\.)/)[0], forceRequired);
  }
  const optional = has(chain, ...OPTIONAL_CALLS);
  const field: SchemaField = { name, kind: 'unknown', required: forceRequired || !optional };
  if (has(chain, 'nullable', 'nullish')) field.nullable = true;
  if (has(chain, 'or') || chain.base === 'z.union') field.union = true;
  if (has(chain, 'array')) {
    const text = expression.trim();
    return withItem(field, nested(text.slice(0, text.lastIndexOf('.array')), true));
  }
  const base = chain.base.replace(/^z\.coerce\./, 'z.');
  const builder = Object.hasOwn(BUILDERS, base) ? BUILDERS[base] : undefined;
  return builder ? builder(field, { chain, base, optional, forceRequired, nested }) : null;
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
