// Frontmatter as an ordered list of entries, and how one entry is written.
import { Document, isMap, isScalar, isSeq, parseDocument, Scalar, type Node as YamlNode } from 'yaml';

/** A frontmatter key with its JSON-like value. */
export interface Entry {
  key: string;
  value: unknown;
}

/** The options every frontmatter write uses: null as nothing, no line wrapping. */
export const WRITE_OPTIONS = { lineWidth: 0, minContentWidth: 0, nullStr: '' } as const;

/** Whether two JSON-like values are equal member by member. */
export function deepEqual(a: unknown, b: unknown): boolean {
  if (a === b) return true;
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

/** Reads a frontmatter block as plain data: an empty document is ok with no entries; a parse error or a
 * document that is not a mapping is not ok. An undefined value reads as null. */
export function readEntries(yaml: string): { ok: boolean; entries: Entry[] } {
  const doc = parseDocument(yaml);
  if (doc.errors.length > 0) return { ok: false, entries: [] };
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

/** Serialises one entry as YAML text without its final line feed. With the old value node, a one-line text
 * keeps the old quote style, a list or mapping keeps flow style and an anchor stays; with the written key,
 * the key keeps its spelling as it stands in the file. */
export function serialiseEntry(key: string, writtenKey: string | null, value: unknown, old?: YamlNode | null): string {
  const doc = new Document(new Map([[key, value]]), { aliasDuplicateObjects: false });
  const pair = (doc.contents as unknown as { items: { key: YamlNode; value: YamlNode | null }[] }).items[0];
  const node = pair.value;
  if (old && node) {
    if (isScalar(old) && isScalar(node) && typeof value === 'string' && !value.includes('\n')) {
      if (old.type === Scalar.QUOTE_SINGLE || old.type === Scalar.QUOTE_DOUBLE) node.type = old.type;
    }
    if ((isSeq(old) || isMap(old)) && (isSeq(node) || isMap(node)) && old.flow) node.flow = true;
    if (old.anchor) node.anchor = old.anchor;
  }
  let text = doc.toString(WRITE_OPTIONS).replace(/\n$/, '');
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
  return doc.toString(WRITE_OPTIONS);
}
