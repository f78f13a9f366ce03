// Readers of object, array and string literals in source text.
import { matchingClose, matchedBody, skipBlank, splitTopLevel } from './scanner';

const IDENTIFIER = /^[A-Za-z_$][\w$]*/;

/** Reads a quoted text (single, double or back quotes; a template holding a substitution is refused) that
 * makes up the whole of `text` apart from white space and comments; escapes lose their backslash. */
export function readStringLiteral(text: string): string | null {
  const at = skipBlank(text);
  const quote = text[at];
  if (quote !== '"' && quote !== "'" && quote !== '`') return null;
  let value = '';
  let i = at + 1;
  for (; i < text.length && text[i] !== quote; i++) {
    if (text[i] === '\\') i++;
    else if (quote === '`' && text[i] === '$' && text[i + 1] === '{') return null;
    value += text[i] ?? '';
  }
  if (i >= text.length) return null;
  return skipBlank(text, i + 1) === text.length ? value : null;
}

/** Reads a leading key and value of an object-literal part: an identifier or quoted name, then ":" and the
 * value text; a bare identifier is a shorthand property whose value is its own name. */
export function readKeyValue(part: string): { key: string; value: string } | null {
  const at = skipBlank(part);
  const rest = part.slice(at);
  let key: string | null = null;
  let after = 0;
  const ident = IDENTIFIER.exec(rest);
  if (ident) {
    key = ident[0];
    after = ident[0].length;
  } else if (rest[0] === '"' || rest[0] === "'") {
    const close = rest.indexOf(rest[0], 1);
    if (close < 0) return null;
    key = readStringLiteral(rest.slice(0, close + 1));
    after = close + 1;
  }
  if (key === null) return null;
  const colon = skipBlank(rest, after);
  if (colon === rest.length) return ident ? { key, value: key } : null;
  if (rest[colon] !== ':') return null;
  return { key, value: rest.slice(colon + 1).trim() };
}

/** Reads an object literal at the start of `text` into a map of each key to its value text (the first
 * occurrence of a key wins); null when `text` does not start with one. */
export function readObjectLiteral(text: string): Map<string, string> | null {
  const at = skipBlank(text);
  if (text[at] !== '{' || matchingClose(text, at) < 0) return null;
  const map = new Map<string, string>();
  for (const part of splitTopLevel(matchedBody(text, at))) {
    const pair = readKeyValue(part);
    if (pair && !map.has(pair.key)) map.set(pair.key, pair.value);
  }
  return map;
}

/** Reads the top-level items of an array literal at the start of `text`; null when there is none. */
export function readArrayLiteral(text: string): string[] | null {
  const at = skipBlank(text);
  if (text[at] !== '[' || matchingClose(text, at) < 0) return null;
  return splitTopLevel(matchedBody(text, at));
}

/** Whether `text` is a bare identifier (after trimming). */
export function isIdentifier(text: string): boolean {
  return /^[A-Za-z_$][\w$]*$/.test(text.trim());
}
