// Reading JSX tags and balanced expressions out of MDX text, without a JavaScript parser: strings, template
// literals and comments are stepped over so their brackets do not count.

/** Longest tag read. */
export const TAG_LIMIT = 8192;

/** Where the string, template literal or comment starting at `at` ends (exclusive); `at` when none starts there. */
export function skipQuoted(text: string, at: number, limit = text.length): number {
  const ch = text[at];
  if (ch === '"' || ch === "'") {
    let i = at + 1;
    for (; i < limit && text[i] !== ch && text[i] !== '\n'; i++) if (text[i] === '\\') i++;
    return Math.min(i + 1, limit);
  }
  if (ch === '`') {
    let i = at + 1;
    while (i < limit && text[i] !== '`') {
      if (text[i] === '\\') i += 2;
      else if (text[i] === '$' && text[i + 1] === '{') {
        const end = balancedEnd(text, i + 1, limit);
        i = end < 0 ? limit : end;
      } else i++;
    }
    return Math.min(i + 1, limit);
  }
  if (ch === '/' && text[at + 1] === '/') {
    const end = text.indexOf('\n', at);
    return end < 0 || end > limit ? limit : end;
  }
  if (ch === '/' && text[at + 1] === '*') {
    const end = text.indexOf('*/', at + 2);
    return end < 0 || end + 2 > limit ? limit : end + 2;
  }
  return at;
}

/** For the "{" at `at`, the position after its balanced "}", or -1 when it does not close before `limit`. */
export function balancedEnd(text: string, at: number, limit = text.length): number {
  let depth = 0;
  for (let i = at; i < limit; ) {
    const skipped = skipQuoted(text, i, limit);
    if (skipped !== i) {
      i = skipped;
      continue;
    }
    const ch = text[i];
    if (ch === '{') depth++;
    else if (ch === '}' && --depth === 0) return i + 1;
    i++;
  }
  return -1;
}

export type AttrValue = { kind: 'boolean' } | { kind: 'string'; text: string; quote: string } | { kind: 'expression'; text: string };

export interface TagAttr {
  name: string;
  nameFrom: number;
  nameTo: number;
  value: AttrValue;
  /** The value's written text and place (quotes or braces included), absent for a boolean. */
  valueFrom?: number;
  valueTo?: number;
}

/** A parsed tag; positions are offsets in the text given to `parseTag`. */
export interface ParsedTag {
  name: string;
  closing: boolean;
  fragment: boolean;
  selfClosing: boolean;
  nameFrom: number;
  nameTo: number;
  attrs: TagAttr[];
  end: number;
}

const NAME_START = /[A-Za-z_$]/;
const NAME_CHAR = /[\w$.:-]/;
const ATTR_START = /[A-Za-z_$@]/;
const ATTR_CHAR = /[\w$.:@-]/;

/** Reads the tag starting with "<" at `at` (at most `TAG_LIMIT` characters); null when it is no tag. */
export function parseTag(text: string, at = 0): ParsedTag | null {
  const limit = Math.min(text.length, at + TAG_LIMIT);
  if (text[at] !== '<') return null;
  let i = at + 1;
  const closing = text[i] === '/';
  if (closing) i++;
  if (text[i] === '>') return { name: '', closing, fragment: true, selfClosing: false, nameFrom: i, nameTo: i, attrs: [], end: i + 1 };
  if (!NAME_START.test(text[i] ?? '')) return null;
  const nameFrom = i;
  while (i < limit && NAME_CHAR.test(text[i])) i++;
  const tag: ParsedTag = { name: text.slice(nameFrom, i), closing, fragment: false, selfClosing: false, nameFrom, nameTo: i, attrs: [], end: -1 };
  for (;;) {
    while (i < limit && /\s/.test(text[i])) i++;
    if (i >= limit) return null;
    const ch = text[i];
    if (ch === '>') {
      tag.end = i + 1;
      return tag;
    }
    if (ch === '/' && text[i + 1] === '>') {
      tag.selfClosing = true;
      tag.end = i + 2;
      return tag;
    }
    if (ch === '{') {
      const end = balancedEnd(text, i, limit);
      if (end < 0) return null;
      i = end;
      continue;
    }
    if (!ATTR_START.test(ch) || closing) return null;
    const attrFrom = i;
    while (i < limit && ATTR_CHAR.test(text[i])) i++;
    const attr: TagAttr = { name: text.slice(attrFrom, i), nameFrom: attrFrom, nameTo: i, value: { kind: 'boolean' } };
    let j = i;
    while (j < limit && /\s/.test(text[j])) j++;
    if (text[j] === '=') {
      j++;
      while (j < limit && /\s/.test(text[j])) j++;
      const q = text[j];
      if (q === '"' || q === "'") {
        const close = text.indexOf(q, j + 1);
        if (close < 0 || close >= limit) return null;
        attr.value = { kind: 'string', text: text.slice(j + 1, close), quote: q };
        attr.valueFrom = j;
        attr.valueTo = close + 1;
        i = close + 1;
      } else if (q === '{') {
        const end = balancedEnd(text, j, limit);
        if (end < 0) return null;
        attr.value = { kind: 'expression', text: text.slice(j + 1, end - 1) };
        attr.valueFrom = j;
        attr.valueTo = end;
        i = end;
      } else return null;
    }
    tag.attrs.push(attr);
  }
}

/** The end of the closing tag matching an opening `<name ...>` whose text ends at `from`, counting nested tags
 * of the same name and skipping fenced code and inline code; -1 when there is none before `limit`. */
export function matchingCloseTag(text: string, name: string, from: number, limit = text.length): { from: number; to: number } | null {
  let depth = 1;
  let i = from;
  let lineStart = text.lastIndexOf('\n', from - 1) + 1;
  let fence: string | null = null;
  while (i < limit) {
    if (i === lineStart) {
      const lineEnd = text.indexOf('\n', i);
      const line = text.slice(i, lineEnd < 0 ? limit : lineEnd);
      const mark = /^\s{0,3}(`{3,}|~{3,})/.exec(line);
      if (fence !== null || mark) {
        if (fence === null) fence = mark![1];
        else if (mark && mark[1][0] === fence[0] && mark[1].length >= fence.length && line.trim() === mark[1]) fence = null;
        i = lineEnd < 0 ? limit : lineEnd + 1;
        lineStart = i;
        continue;
      }
    }
    const ch = text[i];
    if (ch === '\n') {
      lineStart = ++i;
      continue;
    }
    if (ch === '`') {
      let run = 0;
      while (text[i + run] === '`') run++;
      const close = text.indexOf('`'.repeat(run), i + run);
      const nl = text.indexOf('\n\n', i);
      if (close > 0 && (nl < 0 || close < nl)) {
        i = close + run;
        continue;
      }
      i += run;
      continue;
    }
    if (ch === '<') {
      const tag = parseTag(text, i);
      if (tag && tag.name === name && tag.fragment === (name === '')) {
        if (tag.closing && --depth === 0) return { from: i, to: tag.end };
        if (!tag.closing && !tag.selfClosing) depth++;
      }
      if (tag) {
        for (let k = i; k < tag.end; k++) if (text[k] === '\n') lineStart = k + 1;
        i = tag.end;
        continue;
      }
    }
    i++;
  }
  return null;
}
