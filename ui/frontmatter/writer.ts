// The frontmatter writer that keeps layout: it parses the block as a YAML document, splices the text of the
// keys that changed and keeps everything else as written. Only a block it cannot handle that way is written
// anew as a whole.
import { isAlias, isMap, isScalar, Scalar, visit, type Document, type Node as YamlNode, type Pair } from 'yaml';
import {
  boundedDocument, deepEqual, keyText, readEntries, serialiseAll, serialiseEntry, unwritableValue, type Entry,
} from './entries';

/** The answer of a write: the new YAML text, or why nothing could be written. */
export type WriteResult = { ok: true; text: string } | { ok: false; error: string };

interface Chunk {
  key: string;
  /** Where the key's text starts (after the comment lines above it). */
  keyFrom: number;
  keyEnd: number;
  start: number;
  /** Where the old value's text ends, a line feed that ended it excluded. */
  valueEnd: number;
  end: number;
  node: YamlNode | null;
  value: unknown;
}

const lineStart = (text: string, at: number) => text.lastIndexOf('\n', at - 1) + 1;

/** The key chunks of a block mapping, or null when a key is not a plain scalar starting its line. */
function keyChunks(text: string, pairs: Pair[], doc: Document.Parsed): Chunk[] | null {
  const chunks: Chunk[] = [];
  for (const [i, pair] of pairs.entries()) {
    const key = pair.key;
    if (!isScalar(key) || key.type !== Scalar.PLAIN || !key.range) return null;
    const keyFrom = key.range[0];
    if (text.slice(lineStart(text, keyFrom), keyFrom).trim() !== '') return null;
    let start = keyFrom;
    if (i > 0) {
      // Only comment lines after the previous value belong to this key: a "#" line inside a block scalar
      // is that scalar's text.
      const previousEnd = chunks[i - 1].valueEnd;
      for (let above = lineStart(text, start); above > 0; ) {
        const previous = lineStart(text, above - 1);
        if (previous <= previousEnd || !text.slice(previous, above).trim().startsWith('#')) break;
        start = previous;
        above = previous;
      }
    }
    const node = (pair.value as YamlNode | null) ?? null;
    let valueEnd = node?.range ? node.range[1] : key.range[1];
    if (text[valueEnd - 1] === '\n') valueEnd -= 1;
    chunks.push({ key: keyText(key), keyFrom, keyEnd: key.range[1], start, valueEnd, end: 0, node, value: node ? node.toJS(doc) : null });
  }
  for (let i = 0; i < chunks.length; i++) {
    const next = chunks[i + 1];
    if (next) chunks[i].end = next.start;
    else {
      const lineEnd = text.indexOf('\n', chunks[i].valueEnd);
      chunks[i].end = lineEnd < 0 ? text.length : lineEnd + 1;
    }
  }
  return chunks;
}

function collapseDuplicates(entries: Entry[]): Entry[] {
  const byKey = new Map<string, Entry>();
  for (const entry of entries) {
    const known = byKey.get(entry.key);
    if (known) known.value = entry.value;
    else byKey.set(entry.key, { key: entry.key, value: entry.value });
  }
  return [...byKey.values()];
}

/** A key as the YAML library writes it (quoted only when it must be). */
const serialisedKey = (key: string) => serialiseEntry(key, null, null).replace(/:$/, '');

const withLineFeed = (text: string) => (text.endsWith('\n') ? text : `${text}\n`);

/** Every anchor defined in a node, and every anchor an alias in it refers to. */
function anchorsOf(node: YamlNode | null): { defined: Set<string>; used: Set<string> } {
  const defined = new Set<string>();
  const used = new Set<string>();
  if (node) {
    if (node.anchor) defined.add(node.anchor);
    visit(node, (_, item) => {
      if (isAlias(item)) used.add(item.source);
      else if (item && typeof item === 'object' && 'anchor' in item && typeof item.anchor === 'string') defined.add(item.anchor);
    });
  }
  return { defined, used };
}

/** Replaces the whole frontmatter by `entries`, in their order, keeping the comments, blank lines, quoting
 * and spelling of every key whose value did not change. A block that cannot be parsed, is not a block
 * mapping, or holds duplicate or non-plain keys is written anew as a whole. A value that cannot be written
 * gives a failure. */
export function writeEntries(yaml: string, entries: Entry[]): WriteResult {
  for (const entry of entries) {
    const problem = unwritableValue(entry.value);
    if (problem) return { ok: false, error: `${entry.key} cannot be written: ${problem}.` };
  }
  return guarded(() => spliceEntries(yaml, collapseDuplicates(entries)));
}

/** The text `write` makes, or a failure when it throws: nothing throws to the caller. */
function guarded(write: () => string): WriteResult {
  try {
    return { ok: true, text: write() };
  } catch (error) {
    return { ok: false, error: `The frontmatter could not be written: ${error instanceof Error ? error.message : String(error)}` };
  }
}

/** Whether the block writes its flow lists and mappings with spaces inside the brackets, judged by the first
 * one it has; without one, the way people mostly write them: without. */
function flowPadding(yaml: string): boolean {
  const first = /(?::|^\s*-|^)\s*[[{](.)/m.exec(yaml);
  return first?.[1] === ' ';
}

function spliceEntries(yaml: string, wanted: Entry[]): string {
  const doc = boundedDocument(yaml);
  if (!doc || doc.errors.length > 0 || !readEntries(yaml).ok) return serialiseAll(wanted);
  if (doc.contents === null) {
    const lines = wanted.map((e) => `${serialiseEntry(e.key, null, e.value)}\n`).join('');
    return yaml === '' || yaml.endsWith('\n') ? yaml + lines : `${yaml}\n${lines}`;
  }
  if (!isMap(doc.contents) || doc.contents.flow) return serialiseAll(wanted);
  const chunks = keyChunks(yaml, doc.contents.items as Pair[], doc);
  if (!chunks) return serialiseAll(wanted);

  const byKey = new Map(chunks.map((c) => [c.key, c]));
  const wantedKeys = new Set(wanted.map((e) => e.key));
  const removed = chunks.filter((c) => !wantedKeys.has(c.key));
  const added = wanted.filter((e) => !byKey.has(e.key));
  const renamed = removed.length === 1 && added.length === 1 && chunks.length === wanted.length
    ? { from: removed[0], to: added[0].key } : null;
  const padding = flowPadding(yaml);
  const chunkOf = (entry: Entry) => (renamed?.to === entry.key ? renamed.from : byKey.get(entry.key));

  // A kept value that refers by alias to an anchor in a value that changes or goes away would change with
  // it: such a value is written out in full instead.
  const rewritten = new Set<Chunk>(removed.filter((c) => c !== renamed?.from));
  for (const entry of wanted) {
    const chunk = chunkOf(entry);
    if (chunk && !deepEqual(chunk.value, entry.value)) rewritten.add(chunk);
  }
  for (let grew = true; grew; ) {
    grew = false;
    const gone = new Set([...rewritten].flatMap((c) => [...anchorsOf(c.node).defined]));
    for (const chunk of chunks) {
      if (rewritten.has(chunk) || ![...anchorsOf(chunk.node).used].some((a) => gone.has(a))) continue;
      rewritten.add(chunk);
      grew = true;
    }
  }

  const body = wanted.map((entry) => {
    const chunk = chunkOf(entry);
    if (!chunk) return `${serialiseEntry(entry.key, null, entry.value, null, padding)}\n`;
    const isRenamed = chunk !== byKey.get(entry.key);
    const lead = yaml.slice(chunk.start, chunk.keyFrom);
    const rest = yaml.slice(chunk.valueEnd, chunk.end);
    if (!rewritten.has(chunk)) {
      const keyText = isRenamed ? serialisedKey(entry.key) : yaml.slice(chunk.keyFrom, chunk.keyEnd);
      return withLineFeed(lead + keyText + yaml.slice(chunk.keyEnd, chunk.end));
    }
    const written = isRenamed ? null : yaml.slice(chunk.keyFrom, chunk.keyEnd);
    const text = serialiseEntry(entry.key, written, entry.value, chunk.node, padding);
    // Blanks that ended the old value's line are not carried into the new value (in a block scalar they
    // would become its text). A trailing comment after a value that now spans lines would become part of
    // it: give it its own line. An empty old value leaves its comment right after the key's colon and
    // space; keep a space before it, or the comment would become part of the new value.
    const after = rest.replace(/^[ \t]+(?=\n|$)/, '');
    const firstLine = after.split('\n')[0];
    const tail = text.includes('\n') && firstLine.trim() !== '' ? `\n${after.trimStart()}`
      : firstLine.startsWith('#') ? ` ${after}` : after;
    return withLineFeed(lead + text + tail);
  });

  const prefix = yaml.slice(0, chunks[0].start);
  const suffix = yaml.slice(chunks[chunks.length - 1].end);
  const result = withLineFeed(prefix + body.join('') + suffix);
  // The splice must read back as exactly the wanted entries; when some layout defeats it (an alias moved
  // before its anchor, say), the block is written anew rather than changing a value the user did not touch.
  const whole = serialiseAll(wanted);
  return sameEntries(result, whole) ? result : whole;
}

function sameEntries(a: string, b: string): boolean {
  const left = readEntries(a);
  const right = readEntries(b);
  return left.ok && right.ok && left.entries.length === right.entries.length &&
    left.entries.every((e, i) => e.key === right.entries[i].key && deepEqual(e.value, right.entries[i].value));
}

/** Sets one key (matched trimmed and case-insensitively, keeping the key as written) and keeps the layout. An
 * unreadable block falls back to a line edit of that key. A value that cannot be written gives a failure. */
export function setEntry(yaml: string, key: string, value: unknown): WriteResult {
  const name = key.trim();
  const read = readEntries(yaml);
  if (!read.ok) {
    const problem = unwritableValue(value);
    if (problem) return { ok: false, error: `${name} cannot be written: ${problem}.` };
    return guarded(() => setEntryByLines(yaml, name, value));
  }
  const entries = read.entries.map((e) => ({ ...e }));
  const found = entries.find((e) => e.key.trim().toLowerCase() === name.toLowerCase());
  if (found) found.value = value;
  else entries.push({ key: name, value });
  return writeEntries(yaml, entries);
}

const LINE_KEY = /^("(?:[^"\\]|\\.)*"|'(?:[^']|'')*'|[^\s#'"-][^:]*?|-[^\s:][^:]*?)[ \t]*:(?:[ \t]|$)/;

/** The key a line starts with, read as YAML reads it, and as it is written. */
function lineKey(line: string): { key: string; written: string } | null {
  const match = LINE_KEY.exec(line);
  if (!match) return null;
  const written = match[1];
  let key = written;
  if (written.startsWith('"')) {
    try {
      key = JSON.parse(written);
    } catch {
      key = written.slice(1, -1);
    }
  } else if (written.startsWith("'")) key = written.slice(1, -1).replace(/''/g, "'");
  return { key, written };
}

/** The line edit used when the block is not valid YAML: the first line holding the key is replaced (the key
 * kept as written) with the lines of its old value dropped, later ones removed; else the entry is added. */
function setEntryByLines(yaml: string, key: string, value: unknown): string {
  const lines = yaml.split('\n');
  const out: string[] = [];
  let matched = false;
  let dropping = false;
  for (const line of lines) {
    if (dropping && (/^\s+\S/.test(line) || line.startsWith('- '))) continue;
    dropping = false;
    const found = lineKey(line);
    if (found && found.key.toLowerCase() === key.toLowerCase()) {
      if (!matched) out.push(serialiseEntry(key, found.written, value));
      matched = true;
      dropping = true;
      continue;
    }
    out.push(line);
  }
  if (!matched) {
    const entry = serialiseEntry(key, null, value);
    if (out.length > 0 && out[out.length - 1] === '') out.splice(out.length - 1, 0, entry);
    else out.push(entry);
  }
  return out.join('\n');
}
