// One data file of a data collection: read into entries, and an entry updated, added or removed by editing the
// file's own text, so its indentation, line ends, key order and (in YAML) comments stay as they were. JSON is
// edited in place at the positions `jsonc-parser` gives; YAML through the `yaml` Document API.
import { findNodeAtLocation, parseTree, type Node as JsonNode } from 'jsonc-parser';
import { isCollection, isMap, isNode, isScalar, isSeq, type Document } from 'yaml';
import { boundedDocument, deepEqual } from '../frontmatter/entries';

export type DataFormat = 'json' | 'yaml';
export type DataShape = 'single' | 'array' | 'object';
export type DataValue = Record<string, unknown>;

export interface DataEntry {
  id: string;
  data: DataValue;
}

export interface DataFileModel {
  format: DataFormat;
  shape: DataShape;
  entries: DataEntry[];
}

const isObject = (value: unknown): value is DataValue =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export function formatOf(path: string): DataFormat | null {
  if (/\.json$/i.test(path)) return 'json';
  if (/\.ya?ml$/i.test(path)) return 'yaml';
  return null;
}

/** The id an array item gives itself: its `id`, else its `slug`, when that is text or a number. */
function itemId(item: DataValue): { id: string; key: 'id' | 'slug' } | null {
  for (const key of ['id', 'slug'] as const) {
    const value = item[key];
    if (typeof value === 'string' || (typeof value === 'number' && Number.isFinite(value))) return { id: String(value), key };
  }
  return null;
}

/** A YAML text read as plain data, aliases bounded; undefined when it does not parse. */
function yamlValue(text: string): unknown {
  const doc = boundedDocument(text);
  if (!doc || doc.errors.length > 0) return undefined;
  try {
    return doc.toJS({ maxAliasCount: 100 });
  } catch {
    return undefined;
  }
}

function parsedValue(format: DataFormat, text: string): unknown {
  if (format === 'json') {
    try {
      return JSON.parse(text);
    } catch {
      return undefined;
    }
  }
  return yamlValue(text);
}

/** The entries of a file, or null when its text is not data of a known shape. */
export function readDataFile(path: string, text: string, single?: { id: string } | null): DataFileModel | null {
  const format = formatOf(path);
  if (!format) return null;
  const value = parsedValue(format, text);
  if (value === undefined) return null;
  if (single) return isObject(value) ? { format, shape: 'single', entries: [{ id: single.id, data: value }] } : null;
  if (Array.isArray(value)) {
    const entries: DataEntry[] = [];
    for (const item of value) {
      if (!isObject(item)) continue;
      const own = itemId(item);
      if (!own) continue;
      const data = { ...item };
      if (own.key === 'id') delete data.id;
      entries.push({ id: own.id, data });
    }
    return { format, shape: 'array', entries };
  }
  if (isObject(value)) {
    const entries = Object.entries(value)
      .filter(([key, v]) => !(key === '$schema' && typeof v === 'string'))
      .map(([id, v]) => ({ id, data: isObject(v) ? v : { value: v } }));
    return { format, shape: 'object', entries };
  }
  return null;
}

// ---- JSON positions --------------------------------------------------------------------------------------

/** A JSON node with its offsets. */
export type PositionedJson =
  | { type: 'object'; start: number; end: number; props: { key: string; keyStart: number; value: PositionedJson }[] }
  | { type: 'array'; start: number; end: number; items: PositionedJson[] }
  | { type: 'scalar'; start: number; end: number; value: unknown };

function positioned(node: JsonNode): PositionedJson {
  const start = node.offset;
  const end = node.offset + node.length;
  if (node.type === 'object') {
    return {
      type: 'object', start, end,
      props: (node.children ?? []).map((p) => ({ key: p.children![0].value as string, keyStart: p.children![0].offset, value: positioned(p.children![1]) })),
    };
  }
  if (node.type === 'array') return { type: 'array', start, end, items: (node.children ?? []).map(positioned) };
  return { type: 'scalar', start, end, value: node.value };
}

/** The JSON nodes of a text with their offsets, or null when the text is not exactly one JSON value. */
export function parseJsonWithPositions(text: string): PositionedJson | null {
  try {
    JSON.parse(text);
  } catch {
    return null;
  }
  const tree = parseTree(text);
  return tree ? positioned(tree) : null;
}

// ---- JSON layout -----------------------------------------------------------------------------------------

interface JsonLayout {
  newline: string;
  unit: string;
}

function jsonLayout(text: string): JsonLayout {
  const newline = text.includes('\r\n') ? '\r\n' : '\n';
  const indented = /\n([ \t]+)\S/.exec(text);
  let unit = '  ';
  if (indented) unit = indented[1].includes('\t') ? '\t' : ' '.repeat(Math.min(indented[1].length, 8));
  return { newline, unit };
}

const lineStart = (text: string, offset: number) => text.lastIndexOf('\n', offset - 1) + 1;
const lineIndent = (text: string, offset: number) => /^[ \t]*/.exec(text.slice(lineStart(text, offset)))![0];
const lineOf = (text: string, offset: number) => {
  let n = 0;
  for (let i = text.indexOf('\n'); i >= 0 && i < offset; i = text.indexOf('\n', i + 1)) n++;
  return n;
};

/** A value as indented JSON, its later lines prefixed by the indentation of the line it starts on. */
function jsonText(value: unknown, layout: JsonLayout, indent: string): string {
  return JSON.stringify(value, null, layout.unit).split('\n').join(layout.newline + indent);
}

const splice = (text: string, from: number, to: number, insert: string) => text.slice(0, from) + insert + text.slice(to);

function setJsonKey(text: string, object: JsonNode, key: string, value: unknown): string {
  const layout = jsonLayout(text);
  const props = object.children ?? [];
  const existing = props.find((p) => p.children![0].value === key);
  if (existing) {
    const node = existing.children![1];
    return splice(text, node.offset, node.offset + node.length, jsonText(value, layout, lineIndent(text, existing.offset)));
  }
  const objectIndent = lineIndent(text, object.offset);
  if (props.length === 0) {
    const inner = objectIndent + layout.unit;
    const body = `{${layout.newline}${inner}${JSON.stringify(key)}: ${jsonText(value, layout, inner)}${layout.newline}${objectIndent}}`;
    return splice(text, object.offset, object.offset + object.length, body);
  }
  const last = props[props.length - 1];
  const lastEnd = last.offset + last.length;
  if (lineOf(text, props[0].offset) > lineOf(text, object.offset)) {
    const indent = lineIndent(text, last.offset);
    return splice(text, lastEnd, lastEnd, `,${layout.newline}${indent}${JSON.stringify(key)}: ${jsonText(value, layout, indent)}`);
  }
  return splice(text, lastEnd, lastEnd, `, ${JSON.stringify(key)}: ${JSON.stringify(value)}`);
}

/** Cuts member `index` of a list of property or item nodes; an only member leaves `empty`. */
function cutMember(text: string, parent: JsonNode, index: number, empty: string): string {
  const members = parent.children ?? [];
  if (members.length === 1) return splice(text, parent.offset, parent.offset + parent.length, empty);
  const own = members[index];
  if (index === members.length - 1) {
    const previous = members[index - 1];
    return splice(text, previous.offset + previous.length, own.offset + own.length, '');
  }
  return splice(text, own.offset, members[index + 1].offset, '');
}

function removeJsonKey(text: string, object: JsonNode, key: string): string {
  const index = (object.children ?? []).findIndex((p) => p.children![0].value === key);
  return index < 0 ? text : cutMember(text, object, index, '{}');
}

const isPlainObject = (value: unknown) => isObject(value) && Object.values(value).every((v) => v === null || typeof v !== 'object');

/** A plain object on one line, spaced like `model` (an object node on one line). */
function oneLineLike(text: string, model: JsonNode, value: DataValue): string {
  const source = text.slice(model.offset, model.offset + model.length);
  const inner = /^\{\s/.test(source) ? ' ' : '';
  const props = model.children ?? [];
  let colon = ': ';
  let comma = ', ';
  if (props.length > 0) {
    const [k, v] = props[0].children!;
    colon = /:\s/.test(text.slice(k.offset + k.length, v.offset)) ? ': ' : ':';
  }
  if (props.length > 1) comma = /,\s/.test(text.slice(props[0].offset + props[0].length, props[1].offset)) ? ', ' : ',';
  const pairs = Object.entries(value).map(([k, v]) => `${JSON.stringify(k)}${colon}${JSON.stringify(v)}`);
  return pairs.length === 0 ? '{}' : `{${inner}${pairs.join(comma)}${inner}}`;
}

function appendJsonItem(text: string, array: JsonNode, item: DataValue): string {
  const layout = jsonLayout(text);
  const items = array.children ?? [];
  const arrayIndent = lineIndent(text, array.offset);
  if (items.length === 0) {
    const inner = arrayIndent + layout.unit;
    return splice(text, array.offset, array.offset + array.length,
      `[${layout.newline}${inner}${jsonText(item, layout, inner)}${layout.newline}${arrayIndent}]`);
  }
  const last = items[items.length - 1];
  const lastEnd = last.offset + last.length;
  if (lineOf(text, items[0].offset) > lineOf(text, array.offset)) {
    const indent = lineIndent(text, last.offset);
    const lastOnOneLine = lineOf(text, last.offset) === lineOf(text, lastEnd);
    const written = isPlainObject(item) && lastOnOneLine && last.type === 'object'
      ? oneLineLike(text, last, item) : jsonText(item, layout, indent);
    return splice(text, lastEnd, lastEnd, `,${layout.newline}${indent}${written}`);
  }
  return splice(text, lastEnd, lastEnd, `, ${JSON.stringify(item)}`);
}

/** The node of an entry's object, or null when it cannot be located by position. */
function entryNode(root: JsonNode, shape: DataShape, id: string): { node: JsonNode; index: number } | null {
  if (shape === 'single') return root.type === 'object' ? { node: root, index: -1 } : null;
  if (shape === 'object') {
    if (root.type !== 'object') return null;
    const node = findNodeAtLocation(root, [id]);
    return node?.type === 'object' ? { node, index: -1 } : null;
  }
  if (root.type !== 'array') return null;
  const items = root.children ?? [];
  for (let index = 0; index < items.length; index++) {
    const item = items[index];
    if (item.type !== 'object') continue;
    const props = item.children ?? [];
    const named = (key: string) => props.find((p) => p.children![0].value === key)?.children![1];
    const idNode = named('id') ?? named('slug');
    const value = idNode?.value;
    if ((typeof value === 'string' || typeof value === 'number') && String(value) === id) return { node: item, index };
  }
  return null;
}

const treeOf = (text: string): JsonNode | null => (parseJsonWithPositions(text) ? parseTree(text) ?? null : null);

/** The whole file written again from its value, indented like the file. */
function rewriteJson(text: string, value: unknown): string {
  const newline = text.includes('\r\n') ? '\r\n' : '\n';
  const head = /^\s*[{[][ \t]*\r?\n([ \t]+)/.exec(text);
  const unit = head ? (head[1].includes('\t') ? '\t' : ' '.repeat(head[1].length)) : '  ';
  const body = JSON.stringify(value, null, unit).split('\n').join(newline);
  return /\r?\n$/.test(text) ? body + newline : body;
}

/** Old keys still present in their old order with their new values, then the new keys. */
function mergedInOrder(old: DataValue, next: DataValue, keep: string[] = []): DataValue {
  const out: DataValue = {};
  for (const key of Object.keys(old)) if (key in next || keep.includes(key)) out[key] = key in next ? next[key] : old[key];
  for (const key of Object.keys(next)) if (!(key in out)) out[key] = next[key];
  return out;
}

// ---- YAML ------------------------------------------------------------------------------------------------

/** How the file writes YAML, so a rewritten document looks like it. */
function yamlStyle(text: string) {
  const lines = text.split(/\r?\n/);
  let indent = 0;
  let indentSeq = true;
  let seqSeen = false;
  for (let i = 0; i < lines.length; i++) {
    const key = /^([ \t]*)(?:- +)?[^\s#-][^:#]*:\s*(?:#.*)?$/.exec(lines[i]);
    if (!key) continue;
    const next = lines.slice(i + 1).find((l) => l.trim() !== '' && !l.trim().startsWith('#'));
    if (!next) continue;
    const nextIndent = /^[ \t]*/.exec(next)![0].length;
    const keyIndent = key[0].length - key[0].trimStart().length;
    if (!seqSeen && /^[ \t]*-(?:\s|$)/.test(next)) {
      seqSeen = true;
      indentSeq = nextIndent > keyIndent;
    } else if (!indent && nextIndent > keyIndent && /^[ \t]*[^\s#-][^:]*:/.test(next)) {
      indent = nextIndent - keyIndent;
    }
  }
  if (!indent) {
    const widths = lines.filter((l) => l.trim() !== '' && !l.trim().startsWith('#')).map((l) => /^ */.exec(l)![0].length).filter((n) => n > 0);
    indent = widths.length ? Math.min(...widths) : 2;
  }
  const code = lines.filter((l) => !l.trim().startsWith('#')).join('\n');
  const flow = /(?:^|:[ \t]+|-[ \t]+)[[{]( ?)[^\s\]}]/m.exec(code);
  return { indent, indentSeq, flowCollectionPadding: !!flow && flow[1] === ' ' };
}

function yamlDocument(text: string): Document.Parsed | null {
  const doc = boundedDocument(text);
  return doc && doc.errors.length === 0 ? doc : null;
}

function yamlOut(text: string, doc: Document): string {
  const out = doc.toString({ ...yamlStyle(text), lineWidth: 0, minContentWidth: 0 });
  return text.includes('\r\n') ? out.replace(/\r?\n/g, '\r\n') : out;
}

/** Sets a value, a new list or map written in flow style when the one it replaces was. */
function setYaml(doc: Document.Parsed, path: (string | number)[], value: unknown): void {
  const old = doc.getIn(path, true);
  if (isScalar(old) && (value === null || typeof value !== 'object')) {
    old.value = value; // the node keeps its comment
    return;
  }
  const node = doc.createNode(value);
  if (isCollection(old) && old.flow && isCollection(node)) node.flow = true;
  if (isNode(old)) {
    node.comment = old.comment;
    node.commentBefore = old.commentBefore;
  }
  doc.setIn(path, node);
}

function yamlEntryPath(doc: Document.Parsed, model: DataFileModel, id: string): (string | number)[] | null {
  if (model.shape === 'single') return [];
  if (model.shape === 'object') return doc.hasIn([id]) ? [id] : null;
  const seq = doc.contents;
  if (!isSeq(seq)) return null;
  const index = (seq.toJSON() as unknown[]).findIndex((item) => isObject(item) && itemId(item)?.id === id);
  return index < 0 ? null : [index];
}

// ---- Entry edits -----------------------------------------------------------------------------------------

const noEntry = (id: string) => new Error(`No entry "${id}" in this file.`);

/** The file's text with one entry's data replaced: removed keys cut, changed keys set, the rest untouched. */
export function updateDataEntry(path: string, text: string, model: DataFileModel, id: string, data: DataValue): string {
  const entry = model.entries.find((e) => e.id === id);
  if (!entry) throw noEntry(id);
  const removed = Object.keys(entry.data).filter((key) => !(key in data));
  const changed = Object.keys(data).filter((key) => !(key in entry.data) || !deepEqual(entry.data[key], data[key]));
  if (model.format === 'yaml') {
    const doc = yamlDocument(text);
    const at = doc && yamlEntryPath(doc, model, id);
    if (!doc || !at) throw noEntry(id);
    if (model.shape === 'object' && !isMap(doc.getIn(at))) {
      doc.setIn(at, Object.keys(data).length === 1 && 'value' in data ? data.value : data);
      return yamlOut(text, doc);
    }
    for (const key of removed) doc.deleteIn([...at, key]);
    for (const key of changed) setYaml(doc, [...at, key], data[key]);
    return yamlOut(text, doc);
  }
  let tree = treeOf(text);
  if (tree && entryNode(tree, model.shape, id)) {
    let out = text;
    for (const key of removed) {
      const located = entryNode(treeOf(out)!, model.shape, id);
      if (located) out = removeJsonKey(out, located.node, key);
    }
    for (const key of changed) {
      tree = treeOf(out);
      const located = tree && entryNode(tree, model.shape, id);
      if (located) out = setJsonKey(out, located.node, key, data[key]);
    }
    return out;
  }
  const root = JSON.parse(text) as unknown;
  if (model.shape === 'single') return rewriteJson(text, mergedInOrder(isObject(root) ? root : {}, data));
  if (model.shape === 'object' && isObject(root)) {
    const old = root[id];
    root[id] = isObject(old) ? mergedInOrder(old, data) : Object.keys(data).length === 1 && 'value' in data ? data.value : data;
    return rewriteJson(text, root);
  }
  if (Array.isArray(root)) {
    const index = root.findIndex((item) => isObject(item) && itemId(item)?.id === id);
    if (index < 0) throw noEntry(id);
    const old = root[index] as DataValue;
    const idKey = itemId(old)!.key;
    root[index] = mergedInOrder(old, data, [idKey]);
    return rewriteJson(text, root);
  }
  throw noEntry(id);
}

/** The file's text with a new entry. */
export function addDataEntry(path: string, text: string, model: DataFileModel, id: string, data: DataValue): string {
  if (model.shape === 'single') throw new Error('A file that is one entry cannot hold another.');
  if (model.entries.some((e) => e.id === id)) throw new Error(`An entry "${id}" already exists.`);
  const item = { id, ...data };
  if (model.format === 'yaml') {
    const doc = yamlDocument(text);
    if (doc && model.shape === 'object' && isMap(doc.contents)) doc.setIn([id], data);
    else if (doc && isSeq(doc.contents)) doc.addIn([], item);
    else throw new Error('This file is not a list of entries.');
    return yamlOut(text, doc);
  }
  const tree = treeOf(text);
  if (tree?.type === 'array' && model.shape === 'array') return appendJsonItem(text, tree, item);
  if (tree?.type === 'object' && model.shape === 'object') return setJsonKey(text, tree, id, data);
  const root = JSON.parse(text) as unknown;
  if (Array.isArray(root)) root.push(item);
  else if (isObject(root)) root[id] = data;
  else throw new Error('This file is not a list of entries.');
  return rewriteJson(text, root);
}

/** The file's text without an entry. */
export function removeDataEntry(path: string, text: string, model: DataFileModel, id: string): string {
  if (model.shape === 'single') throw new Error('A file that is one entry cannot lose it.');
  if (model.format === 'yaml') {
    const doc = yamlDocument(text);
    const at = doc && yamlEntryPath(doc, model, id);
    if (!doc || !at) throw noEntry(id);
    doc.deleteIn(at);
    return yamlOut(text, doc);
  }
  const tree = treeOf(text);
  if (tree?.type === 'object' && model.shape === 'object') {
    if (!(tree.children ?? []).some((p) => p.children![0].value === id)) throw noEntry(id);
    return removeJsonKey(text, tree, id);
  }
  if (tree?.type === 'array' && model.shape === 'array') {
    const located = entryNode(tree, 'array', id);
    if (!located) throw noEntry(id);
    return cutMember(text, tree, located.index, '[]');
  }
  const root = JSON.parse(text) as unknown;
  if (Array.isArray(root)) return rewriteJson(text, root.filter((item) => !(isObject(item) && itemId(item)?.id === id)));
  if (isObject(root)) {
    delete root[id];
    return rewriteJson(text, root);
  }
  throw noEntry(id);
}
