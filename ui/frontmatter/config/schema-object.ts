// The properties of a collection's schema object, followed through variables, functions, spreads and the
// usual object-combining calls of the schema library.
import { findDeclaration } from './collections';
import { isIdentifier, readArrayLiteral, readKeyValue, readObjectLiteral, readStringLiteral } from './literals';
import { blankComments, matchingClose, scanCode, skipBlank, splitTopLevel } from './scanner';

/** One property of a schema object and its expression text. */
export interface SchemaProperty {
  name: string;
  value: string;
}

/** The properties read from a schema, and whether every part of it could be followed. */
export interface SchemaRead {
  properties: SchemaProperty[];
  complete: boolean;
}

const MAX_DEPTH = 8;
const DECLARATION_SPAN = 20_000;
const OBJECT_BUILDERS = new Set(['z.object', 'z.strictObject', 'z.looseObject']);
const MERGING_BUILDERS = new Set(['z.union', 'z.discriminatedUnion', 'z.intersection']);
const ADDING_METHODS = new Set(['extend', 'safeExtend', 'merge', 'and', 'or']);

/** The expression text of the collection's `schema` option; a bare identifier is followed to its declaration
 * (from its value on, at most 20,000 characters). */
export function schemaExpression(body: string, source: string): string | null {
  const value = readObjectLiteral(body)?.get('schema');
  if (value === undefined) return null;
  if (!isIdentifier(value)) return value;
  const code = blankComments(source);
  const declaration = findDeclaration(code, value.trim());
  return declaration ? code.slice(declaration.value, declaration.value + DECLARATION_SPAN) : value;
}

/** Whether the schema expression is the documentation theme's own schema function. */
export function isDocsSchema(expression: string): boolean {
  return /^docsSchema\s*\(/.test(expression.trim());
}

/** The properties of the collection's schema object, read from its options `body` within `source`. */
export function schemaObjectFields(body: string, source: string): SchemaRead {
  const expression = readObjectLiteral(body)?.get('schema');
  if (expression === undefined) return { properties: [], complete: false };
  const reader = new Reader(blankComments(source));
  const properties = reader.read(expression, 0);
  return { properties: properties ? [...properties].map(([name, value]) => ({ name, value })) : [], complete: reader.complete };
}

type Properties = Map<string, string>;

class Reader {
  complete = true;
  #source: string;

  constructor(source: string) {
    this.#source = source;
  }

  /** The properties of a schema expression, or null when its base cannot be read. */
  read(expression: string, depth: number): Properties | null {
    if (depth > MAX_DEPTH) return this.#fail();
    const text = unwrapFunctions(expression.trim());
    const base = this.#base(text, depth);
    if (!base) return this.#fail();
    let { properties } = base;
    for (const call of methodCalls(text, base.end)) {
      if (ADDING_METHODS.has(call.name)) {
        const added = this.read(call.args[0] ?? '', depth + 1);
        if (added) properties = merge(properties, added);
      } else if (call.name === 'pick' || call.name === 'omit') {
        const keys = new Set(readObjectLiteral(call.args[0] ?? '')?.keys() ?? []);
        properties = new Map([...properties].filter(([k]) => keys.has(k) === (call.name === 'pick')));
      }
    }
    return properties;
  }

  #fail(): null {
    this.complete = false;
    return null;
  }

  #base(text: string, depth: number): { properties: Properties; end: number } | null {
    if (text.startsWith('{') || text.startsWith('(')) {
      const close = matchingClose(text, 0);
      if (close < 0) return null;
      const properties = text.startsWith('{')
        ? this.#objectLiteral(text.slice(0, close + 1), depth)
        : this.read(text.slice(1, close), depth + 1);
      return properties ? { properties, end: close + 1 } : null;
    }
    let callee = /^[A-Za-z_$][\w$]*(?:\s*\.\s*[A-Za-z_$][\w$]*)*/.exec(text);
    if (!callee) return null;
    // `base.extend(...)`, `base.omit(...)`: the base is the identifier alone, and the calls after it are
    // the chain; only the schema library's own builders are read as one dotted name.
    const dotted = callee[0].replace(/\s+/g, '');
    if (dotted.includes('.') && !OBJECT_BUILDERS.has(dotted) && !MERGING_BUILDERS.has(dotted)) {
      callee = /^[A-Za-z_$][\w$]*/.exec(text)!;
      // A property of a value (`schemas.blog`) is not a schema this reader can follow.
      if (!/^\s*\.\s*[A-Za-z_$][\w$]*\s*\(/.test(text.slice(callee[0].length))) return null;
    }
    const name = callee[0].replace(/\s+/g, '');
    const open = skipBlank(text, callee[0].length);
    const called = text[open] === '(';
    const close = called ? matchingClose(text, open) : -1;
    if (called && close < 0) return null;
    const args = called ? splitTopLevel(text.slice(open + 1, close)) : [];
    const end = called ? close + 1 : callee[0].length;

    if (OBJECT_BUILDERS.has(name)) {
      return { properties: this.read(args[0] ?? '', depth + 1) ?? new Map(), end };
    }
    if (MERGING_BUILDERS.has(name)) {
      const array = args.map((a) => readArrayLiteral(a)).find((items) => items !== null);
      let properties: Properties = new Map();
      for (const member of array ?? args) {
        if (readStringLiteral(member) !== null) continue;
        const read = this.read(member, depth + 1);
        if (read) properties = merge(properties, read);
      }
      return { properties, end };
    }
    if (!name.includes('.')) {
      const followed = this.#follow(name, depth);
      if (followed) return { properties: followed, end };
      const extend = readObjectLiteral(args[0] ?? '')?.get('extend');
      if (called && extend !== undefined) {
        this.complete = false;
        return { properties: this.read(extend, depth + 1) ?? new Map(), end };
      }
    }
    return null;
  }

  /** The properties of the declaration of `name` in the source (a variable or a function). */
  #follow(name: string, depth: number): Properties | null {
    const declaration = findDeclaration(this.#source, name);
    if (declaration) return this.read(this.#source.slice(declaration.value, declaration.value + DECLARATION_SPAN), depth + 1);
    const fn = new RegExp(`\\b(?:async\\s+)?function\\s*\\*?\\s*${name.replace(/\$/g, '\\$')}\\s*\\(`).exec(this.#source);
    if (!fn) return null;
    return this.read(this.#source.slice(fn.index, fn.index + DECLARATION_SPAN), depth + 1);
  }

  #objectLiteral(text: string, depth: number): Properties {
    let properties: Properties = new Map();
    for (const part of splitTopLevel(text.slice(1, -1))) {
      if (part.startsWith('...')) {
        const spread = this.read(part.slice(3), depth + 1);
        if (spread) properties = merge(properties, spread);
        continue;
      }
      const pair = readKeyValue(part);
      if (pair) properties.set(pair.key, pair.value);
      else this.complete = false;
    }
    return properties;
  }
}

function merge(into: Properties, from: Properties): Properties {
  const merged = new Map(into);
  for (const [key, value] of from) merged.set(key, value);
  return merged;
}

/** Up to four function layers and parentheses around the expression removed. */
function unwrapFunctions(expression: string): string {
  let text = expression;
  for (let layer = 0; layer < 4; layer++) {
    text = text.replace(/^async\b\s*/, '');
    const fn = /^function\b[^(]*\(/.exec(text);
    if (fn) {
      const paramsClose = matchingClose(text, fn[0].length - 1);
      const open = skipBlank(text, paramsClose + 1);
      const body = paramsClose > 0 && text[open] === '{' ? blockReturn(text, open) : null;
      if (body === null) return text;
      text = body;
      continue;
    }
    const arrow = arrowBody(text);
    if (arrow !== null) {
      text = arrow;
      continue;
    }
    if (text.startsWith('(')) {
      const close = matchingClose(text, 0);
      if (close > 0 && skipBlank(text, close + 1) >= text.length) {
        text = text.slice(1, close).trim();
        continue;
      }
    }
    return text;
  }
  return text;
}

/** The body of an arrow function at the start of `text`: its expression, or the top-level return of a block. */
function arrowBody(text: string): string | null {
  let after: number;
  const single = /^[A-Za-z_$][\w$]*\s*=>/.exec(text);
  if (single) after = single[0].length;
  else if (text.startsWith('(')) {
    const close = matchingClose(text, 0);
    if (close < 0) return null;
    const arrow = /^\s*(?::[^=]*)?=>/.exec(text.slice(close + 1));
    if (!arrow) return null;
    after = close + 1 + arrow[0].length;
  } else return null;
  const start = skipBlank(text, after);
  return text[start] === '{' ? blockReturn(text, start) : text.slice(start).trim();
}

/** The expression of the top-level `return` in the block opening at `open`; brackets and words inside
 * strings, regular expressions and comments do not count. */
function blockReturn(text: string, open: number): string | null {
  const close = matchingClose(text, open);
  if (close < 0) return null;
  let depth = 0;
  for (const i of scanCode(text, open + 1)) {
    if (i >= close) break;
    const ch = text[i];
    if ('([{'.includes(ch)) depth++;
    else if (')]}'.includes(ch)) depth--;
    else if (depth === 0 && /^return\b/.test(text.slice(i, close)) && !/[\w$]/.test(text[i - 1])) {
      return text.slice(i + 'return'.length, close).trim();
    }
  }
  return null;
}

/** The chain of `.name(args)` calls after position `from`. */
function methodCalls(text: string, from: number): { name: string; args: string[] }[] {
  const calls: { name: string; args: string[] }[] = [];
  let at = from;
  for (;;) {
    const dot = skipBlank(text, at);
    if (text[dot] !== '.') return calls;
    const name = /^\.\s*([A-Za-z_$][\w$]*)\s*/.exec(text.slice(dot));
    if (!name) return calls;
    const open = dot + name[0].length;
    if (text[open] !== '(') return calls;
    const close = matchingClose(text, open);
    if (close < 0) return calls;
    calls.push({ name: name[1], args: splitTopLevel(text.slice(open + 1, close)) });
    at = close + 1;
  }
}
