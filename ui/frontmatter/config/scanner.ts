// A forgiving scanner for JavaScript and TypeScript source text: it steps over comments, strings, template
// texts and regular-expression literals, so readers see only code.

const REGEX_AFTER = '(,=:[!&|?{};+-*%<>~^';
const REGEX_KEYWORDS = new Set([
  'return', 'typeof', 'case', 'do', 'else', 'in', 'of', 'new', 'delete', 'void', 'throw', 'yield', 'await',
]);
const WORD = /[\w$]/;

/** A stretch of a comment, as positions [from, to). */
type Span = [number, number];

/** Where a regular-expression literal starting at `at` ends (after its flags), or -1 when it does not close
 * on its own line. */
function regexEnd(text: string, at: number): number {
  let inClass = false;
  for (let i = at + 1; i < text.length; i++) {
    const ch = text[i];
    if (ch === '\n') return -1;
    if (ch === '\\') i++;
    else if (ch === '[') inClass = true;
    else if (ch === ']') inClass = false;
    else if (ch === '/' && !inClass) {
      let end = i + 1;
      while (end < text.length && /[a-z]/i.test(text[end])) end++;
      return end;
    }
  }
  return -1;
}

function startsRegex(text: string, lastCode: number): boolean {
  if (lastCode < 0) return true;
  const last = text[lastCode];
  if (REGEX_AFTER.includes(last)) return true;
  if (!WORD.test(last)) return false;
  let start = lastCode;
  while (start > 0 && WORD.test(text[start - 1])) start--;
  return REGEX_KEYWORDS.has(text.slice(start, lastCode + 1));
}

/** Walks the text from `start`, calling `code` for every code character that is not white space and
 * `comment` for every comment. Stops early when `code` answers false. */
function walk(text: string, start: number, code: (at: number) => boolean | void, comment?: (span: Span) => void): void {
  let lastCode = -1;
  for (let i = start; i < text.length; i++) {
    const ch = text[i];
    if (ch === '/' && text[i + 1] === '/') {
      const end = text.indexOf('\n', i);
      const to = end < 0 ? text.length : end;
      comment?.([i, to]);
      i = to - 1;
      continue;
    }
    if (ch === '/' && text[i + 1] === '*') {
      const end = text.indexOf('*/', i + 2);
      comment?.([i, end < 0 ? text.length : end + 2]);
      if (end < 0) return;
      i = end + 1;
      continue;
    }
    if (ch === '"' || ch === "'" || ch === '`') {
      let j = i + 1;
      while (j < text.length && text[j] !== ch) j += text[j] === '\\' ? 2 : 1;
      if (code(i) === false) return;
      i = j;
      lastCode = j;
      continue;
    }
    if (ch === '/' && startsRegex(text, lastCode)) {
      const end = regexEnd(text, i);
      if (end > 0) {
        if (code(i) === false) return;
        i = end - 1;
        lastCode = i;
        continue;
      }
    }
    if (/\s/.test(ch)) continue;
    if (code(i) === false) return;
    lastCode = i;
  }
}

/** The positions of every code character from `start` that is not white space and not inside a comment,
 * string or regular-expression literal (a string or literal yields only its opening position). */
export function* scanCode(text: string, start = 0): Generator<number> {
  const positions: number[] = [];
  walk(text, start, (at) => {
    positions.push(at);
  });
  yield* positions;
}

/** The text with every comment character except line feeds replaced by a space; positions stay the same. */
export function blankComments(text: string): string {
  const spans: Span[] = [];
  walk(text, 0, () => {}, (span) => spans.push(span));
  if (spans.length === 0) return text;
  let out = '';
  let at = 0;
  for (const [from, to] of spans) {
    out += text.slice(at, from) + text.slice(from, to).replace(/[^\n]/g, ' ');
    at = to;
  }
  return out + text.slice(at);
}

const OPEN = '([{';
const CLOSE = ')]}';

/** For an opening bracket at `at`, the text up to its matching closer (exclusive), or "" when the brackets
 * do not balance. */
export function matchedBody(text: string, at: number): string {
  const end = matchingClose(text, at);
  return end < 0 ? '' : text.slice(at + 1, end);
}

/** The position of the closer matching the opening bracket at `at`, or -1. */
export function matchingClose(text: string, at: number): number {
  if (!OPEN.includes(text[at] ?? '')) return -1;
  const stack: string[] = [];
  let found = -1;
  walk(text, at, (i) => {
    const ch = text[i];
    if (OPEN.includes(ch)) stack.push(CLOSE[OPEN.indexOf(ch)]);
    else if (CLOSE.includes(ch)) {
      if (stack.pop() !== ch) return false;
      if (stack.length === 0) {
        found = i;
        return false;
      }
    }
  });
  return found;
}

/** The comma-separated parts of `text` at bracket depth 0, trimmed, empty ones dropped. */
export function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let from = 0;
  walk(text, 0, (i) => {
    const ch = text[i];
    if (OPEN.includes(ch)) depth++;
    else if (CLOSE.includes(ch)) depth--;
    else if (ch === ',' && depth === 0) {
      parts.push(text.slice(from, i));
      from = i + 1;
    }
  });
  parts.push(text.slice(from));
  return parts.map((p) => p.trim()).filter((p) => p !== '');
}

/** The position of the first code character at or after `at`, skipping white space and comments; the
 * text's length when there is none. */
export function skipBlank(text: string, at = 0): number {
  let found = text.length;
  walk(text, at, (i) => {
    found = i;
    return false;
  });
  return found;
}
