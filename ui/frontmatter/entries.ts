// Frontmatter as an ordered list of entries, and how one entry is written.
import { Document, isMap, isScalar, isSeq, parseDocument, Parser, Scalar, visit, type Node as YamlNode } from 'yaml';

/** A frontmatter key with its JSON-like value. */
export interface Entry {
  key: string;
  value: unknown;
}

/** The options every frontmatter write uses: null as nothing, no line wrapping. */
export const WRITE_OPTIONS = { lineWidth: 0, minContentWidth: 0, nullStr: '' } as const;

/** How deep frontmatter may nest, in the text and in a value to write. The YAML reader and writer recurse
 * once per level, and a page's own stack may be small. */
export const MAX_NESTING = 128;

/** Whether two JSON-like values are equal member by member. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b) || a === b) return true;
  if (a instanceof Date && b instanceof Date) return a.getTime() === b.getTime();
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  if (ka.length !== kb.length) return false;
  return ka.every((k) => deepEqual((a as Record<string, unknown>)[k], (b as Record<string, unknown>)[k]));
}

/** The text of a map key as a frontmatter key. */
export function keyText(key: unknown): string {
  if (isScalar(key)) return String(key.value);
  return String(key);
}

const COLLECTIONS = new Set(['block-map', 'block-seq', 'flow-collection']);

/** How deeply the YAML text nests its collections, counted on the syntax tree without recursion and given up
 * on beyond `limit`. */
function textNesting(yaml: string, limit: number): number {
  let deepest = 0;
  for (const root of new Parser().parse(yaml)) {
    const stack: [unknown, number][] = [[root, 0]];
    while (stack.length > 0) {
      const [token, depth] = stack.pop()!;
      if (typeof token !== 'object' || token === null) continue;
      const type = (token as { type?: unknown }).type;
      const level = typeof type === 'string' && COLLECTIONS.has(type) ? depth + 1 : depth;
      if (level > limit) return level;
      deepest = Math.max(deepest, level);
      for (const child of Object.values(token)) if (typeof child === 'object' && child !== null) stack.push([child, level]);
    }
  }
  return deepest;
}

/** The YAML document of a frontmatter block, or null when it nests deeper than the reader can follow (the
 * library's parser recurses on deep block collections and may run out of stack before any count of ours). */
export function boundedDocument(yaml: string): Document.Parsed | null {
  try {
    return textNesting(yaml, MAX_NESTING) > MAX_NESTING ? null : parseDocument(yaml);
  } catch {
    return null;
  }
}

/** Reads a frontmatter block as plain data: an empty document is ok with no entries; a parse error, a
 * document that is not a mapping, or one nested too deeply is not ok. An undefined value reads as null. */
export function readEntries(yaml: string): { ok: boolean; entries: Entry[] } {
  const doc = boundedDocument(yaml);
  if (!doc || doc.errors.length > 0) return { ok: false, entries: [] };
  if (doc.contents === null) return { ok: true, entries: [] };
  if (!isMap(doc.contents)) return { ok: false, entries: [] };
  try {
    const entries = doc.contents.items.map((pair) => {
      const value = pair.value ? (pair.value as YamlNode).toJS(doc, { maxAliasCount: 100 }) : null;
      return { key: keyText(pair.key), value: value === undefined ? null : value };
    });
    return { ok: true, entries };
  } catch {
    return { ok: false, entries: [] };
  }
}

/** Gives a new value node the quotes and flow style its old node had, down through the mappings and lists
 * both share, so an edit deep inside a value keeps the rest of it as written. A text given with a style of
 * its own (a date written plain on purpose, where a schema wants a real date) keeps that style. */
function keepStyle(old: YamlNode, node: YamlNode): void {
  if (isScalar(old) && isScalar(node)) {
    const text = node.value;
    if (typeof text === 'string' && !text.includes('\n') && node.type === undefined && (old.type === Scalar.QUOTE_SINGLE || old.type === Scalar.QUOTE_DOUBLE)) {
      node.type = old.type;
    }
    return;
  }
  if (!(isSeq(old) || isMap(old)) || !(isSeq(node) || isMap(node))) return;
  if (old.flow) node.flow = true;
  if (isMap(old) && isMap(node)) {
    for (const pair of node.items) {
      const name = isScalar(pair.key) ? pair.key.value : pair.key;
      const before = old.items.find((p) => (isScalar(p.key) ? p.key.value : p.key) === name);
      if (before?.value && pair.value) keepStyle(before.value as YamlNode, pair.value as YamlNode);
    }
  } else if (isSeq(old) && isSeq(node)) {
    // A text item keeps the quotes of an old item of the same text; a collection those of the one in its place.
    node.items.forEach((item, index) => {
      const before = isScalar(item)
        ? old.items.find((o) => isScalar(o) && o.value === item.value)
        : old.items[index];
      if (before && item) keepStyle(before as YamlNode, item as YamlNode);
    });
  }
}

/** Serialises one entry as YAML text without its final line feed. With the old value node, a one-line text
 * keeps the old quote style, a list or mapping keeps flow style and an anchor stays; with the written key,
 * the key keeps its spelling as it stands in the file. */
export function serialiseEntry(
  key: string, writtenKey: string | null, value: unknown, old?: YamlNode | null, flowPadding = true,
): string {
  const doc = new Document(new Map([[key, value]]), { aliasDuplicateObjects: false });
  const pair = (doc.contents as unknown as { items: { key: YamlNode; value: YamlNode | null }[] }).items[0];
  const node = pair.value;
  if (old && node) {
    keepStyle(old, node);
    if (old.anchor) node.anchor = old.anchor;
  }
  quoteAmbiguousText(doc);
  let text = doc.toString({ ...WRITE_OPTIONS, flowCollectionPadding: flowPadding }).replace(/\n$/, '');
  if (writtenKey !== null) {
    const serialisedKey = new Document(key).toString(WRITE_OPTIONS).replace(/\n$/, '');
    if (text.startsWith(serialisedKey)) text = writtenKey + text.slice(serialisedKey.length);
  }
  return text;
}

/** The whole mapping of `entries` written by the YAML library, ending with a line feed ("" for none). */
export function serialiseAll(entries: Entry[]): string {
  if (entries.length === 0) return '';
  const doc = new Document(new Map(entries.map((e) => [e.key, e.value])), { aliasDuplicateObjects: false });
  quoteAmbiguousText(doc);
  return doc.toString(WRITE_OPTIONS);
}

/** Whether a plain text would be read back as something else (a date, a time, a number, a boolean or null)
 * by a YAML 1.2 reader or by a YAML 1.1 one such as the site's. */
function readsAsOtherThanText(text: string): boolean {
  if (text.includes('\n')) return false;
  for (const version of ['1.1', '1.2'] as const) {
    const doc = parseDocument(text, { version });
    if (doc.errors.length === 0 && isScalar(doc.contents) && typeof doc.contents.value !== 'string') return true;
  }
  return false;
}

/** Text values that a reader would take for another type are written in double quotes; values already given
 * a quote style keep it. */
function quoteAmbiguousText(doc: Document): void {
  visit(doc, {
    Pair(_, pair) {
      // Keys keep the library's own quoting; only values are looked at.
      if (isScalar(pair.value)) quoteScalar(pair.value);
    },
    Seq(_, seq) {
      for (const item of seq.items) if (isScalar(item)) quoteScalar(item);
    },
  });
}

function quoteScalar(node: Scalar): void {
  // A value given as a node with a style of its own (a date written plain on purpose) keeps it.
  if (typeof node.value !== 'string' || node.type !== undefined) return;
  if (readsAsOtherThanText(node.value)) node.type = Scalar.QUOTE_DOUBLE;
}

/** Why a value cannot be written as frontmatter, or null: a missing (undefined) value, a value nested deeper
 * than the reader can follow, or one too large to walk (a structure that refers to itself). */
export function unwritableValue(value: unknown): string | null {
  if (value === undefined) return 'it has no value';
  const stack: [unknown, number][] = [[value, 0]];
  for (let seen = 0; stack.length > 0; seen++) {
    if (seen > 100_000) return 'it is too large';
    const [item, depth] = stack.pop()!;
    if (typeof item !== 'object' || item === null) continue;
    if (depth >= MAX_NESTING) return `it nests deeper than ${MAX_NESTING} levels`;
    for (const child of Object.values(item)) stack.push([child, depth + 1]);
  }
  return null;
}
