// The pure part of site-wide find and replace: the pattern, the matches in one text, the replacement text
// with its group references, and applying a set of edits. Plain data only, so the matching worker runs it too.
import { frontmatterRange } from '../frontmatter/block';
import { boundedDocument } from '../frontmatter/entries';

export interface FindOptions {
  matchCase: boolean;
  wholeWord: boolean;
  regex: boolean;
  /** Matches inside the frontmatter block are included. */
  frontmatter: boolean;
}

export const DEFAULT_FIND_OPTIONS: FindOptions = { matchCase: false, wholeWord: false, regex: false, frontmatter: true };

/** The pattern for a find text, or its compile error; an empty find text gives neither. */
export interface BuiltPattern {
  pattern: RegExp | null;
  error: string | null;
}

/** Characters with a meaning in a Unicode-mode pattern; nothing else may be escaped there. */
const SYNTAX = /[\\^$.*+?()[\]{}|/]/g;

export function buildPattern(text: string, options: Pick<FindOptions, 'matchCase' | 'regex'>): BuiltPattern {
  if (text === '') return { pattern: null, error: null };
  const source = options.regex ? text : text.replace(SYNTAX, '\\$&');
  try {
    return { pattern: new RegExp(source, options.matchCase ? 'gmu' : 'gimu'), error: null };
  } catch (error) {
    return { pattern: null, error: error instanceof Error ? error.message : String(error) };
  }
}

/** The frontmatter block from its opening "---" (after a byte-order mark) to the end of its closing line,
 * that line's break included; null without an opening or a closing line. */
export function frontmatterBlockRange(text: string): { from: number; to: number } | null {
  const block = frontmatterRange(text);
  if (!block) return null;
  return { from: block.from, to: text[block.to] === '\n' ? block.to + 1 : block.to };
}

/** A match's capture groups: `list[0]` is the whole match, then the numbered groups; `named` by name. */
export interface MatchGroups {
  list: (string | undefined)[];
  named?: Record<string, string | undefined>;
}

export interface TextMatch {
  from: number;
  to: number;
  groups: MatchGroups;
  /** 1-based, lines counted at "\n". */
  line: number;
  /** The whole line without its line break or a trailing "\r". */
  lineText: string;
  /** Offset of the match in its line. */
  col: number;
  inFrontmatter: boolean;
}

const WORD_BEFORE = /[\p{L}\p{N}_]$/u;
const WORD_AFTER = /^[\p{L}\p{N}_]/u;

/** Every non-empty match of `pattern` (global and Unicode, so an empty match steps on by a whole code point)
 * in `text`, in order. */
export function findMatches(text: string, pattern: RegExp, options: Pick<FindOptions, 'wholeWord' | 'frontmatter'>): TextMatch[] {
  return scanMatches(text, pattern, options, Infinity, 0, []);
}

/** The matches `findMatches` finds, only the first `detailed` of them in full; of every one, where it starts,
 * pushed onto `starts`. The others cost no line, no groups and no object: a site-wide find over thousands
 * of notes may have hundreds of thousands of matches, and draws only the first few hundred. A `literal`
 * length above 0 says the pattern is a literal of that many code units, which needs no match objects at
 * all. */
export function scanMatches(
  text: string, pattern: RegExp, options: Pick<FindOptions, 'wholeWord' | 'frontmatter'>, detailed: number, literal: number,
  starts: number[],
): TextMatch[] {
  // Looked for once a match is there: most notes of a site-wide find have none.
  let block: { from: number; to: number } | null | undefined;
  const found: TextMatch[] = [];
  let line = 1;
  let lineStart = 0;
  let scanned = 0;
  pattern.lastIndex = 0;
  for (;;) {
    let from: number;
    let to: number;
    let match: RegExpExecArray | null = null;
    if (literal > 0 && found.length >= detailed) {
      if (!pattern.test(text)) break;
      to = pattern.lastIndex;
      from = to - literal;
    } else {
      match = pattern.exec(text);
      if (!match) break;
      from = match.index;
      to = from + match[0].length;
    }
    if (to === from) {
      // As a Unicode pattern steps on after an empty match: by a whole code point.
      pattern.lastIndex = from + ((text.codePointAt(from) ?? 0) > 0xffff ? 2 : 1);
      continue;
    }
    if (options.wholeWord && (WORD_BEFORE.test(text.slice(Math.max(0, from - 2), from)) || WORD_AFTER.test(text.slice(to, to + 2)))) {
      continue;
    }
    if (block === undefined) block = frontmatterBlockRange(text);
    const inFrontmatter = block !== null && from < block.to && to > block.from;
    if (inFrontmatter && !options.frontmatter) continue;
    starts.push(from);
    if (found.length >= detailed || !match) continue;
    for (let nl = text.indexOf('\n', scanned); nl >= 0 && nl < from; nl = text.indexOf('\n', nl + 1)) {
      line++;
      lineStart = nl + 1;
    }
    scanned = from;
    let lineEnd = text.indexOf('\n', from);
    if (lineEnd < 0) lineEnd = text.length;
    found.push({
      from, to, line, lineText: text.slice(lineStart, lineEnd).replace(/\r$/, ''), col: from - lineStart, inFrontmatter,
      groups: { list: [...match], named: match.groups ? { ...match.groups } : undefined },
    });
  }
  return found;
}

/** For a literal ASCII find text, the same search without the Unicode rules, which runs several times faster
 * and finds the very same matches in any text without a character that folds onto an ASCII letter (the
 * long s and the Kelvin sign, see `FOLDS_TO_ASCII`): no other character outside ASCII matches an ASCII one,
 * case-blind or not. Null for regular expressions and other find texts. */
export function asciiLiteralPattern(find: string, options: Pick<FindOptions, 'matchCase' | 'regex'>): RegExp | null {
  // eslint-disable-next-line no-control-regex
  if (options.regex || find === '' || !/^[\x00-\x7f]*$/.test(find)) return null;
  return new RegExp(find.replace(SYNTAX, '\\$&'), options.matchCase ? 'gm' : 'gim');
}

/** Whether a text holds a character that folds onto an ASCII letter in a case-blind Unicode pattern. */
export const FOLDS_TO_ASCII = /[\u017f\u212a]/;

/** The replacement for one match. Literal unless `regex`; then "$$", "$&", "$<name>" and "$n" / "$nn" as a
 * replace call reads them, and anything else as written. */
export function expandReplacement(template: string, groups: MatchGroups, regex: boolean): string {
  if (!regex) return template;
  const count = groups.list.length;
  const group = (n: number) => groups.list[n] ?? '';
  let out = '';
  for (let i = 0; i < template.length; i++) {
    const ch = template[i];
    const next = template[i + 1];
    if (ch !== '$' || next === undefined) {
      out += ch;
      continue;
    }
    if (next === '$') {
      out += '$';
      i++;
    } else if (next === '&') {
      out += group(0);
      i++;
    } else if (next === '<') {
      const close = template.indexOf('>', i + 2);
      if (close < 0) {
        out += ch;
        continue;
      }
      out += groups.named?.[template.slice(i + 2, close)] ?? '';
      i = close;
    } else if (next >= '0' && next <= '9') {
      const third = template[i + 2];
      const two = third !== undefined && third >= '0' && third <= '9' ? Number(next + third) : -1;
      const one = Number(next);
      if (two >= 1 && two < count) {
        out += group(two);
        i += 2;
      } else if (one >= 1 && one < count) {
        out += group(one);
        i++;
      } else {
        out += ch;
      }
    } else {
      out += ch;
    }
  }
  return out;
}

export interface TextEdit {
  from: number;
  to: number;
  insert: string;
}

/** `text` with the edits made, in position order, the text between them kept. */
export function applyEdits(text: string, edits: TextEdit[]): string {
  const sorted = [...edits].sort((a, b) => a.from - b.from);
  let out = '';
  let at = 0;
  for (const edit of sorted) {
    out += text.slice(at, edit.from) + edit.insert;
    at = edit.to;
  }
  return out + text.slice(at);
}

/** Whether the frontmatter block reads as YAML; a text without a block counts as reading. */
export function frontmatterParses(text: string): boolean {
  const block = frontmatterBlockRange(text);
  if (!block) return true;
  const inner = text.slice(block.from, block.to).replace(/^[^\n]*\n/, '').replace(/[^\n]*\n?$/, '');
  const doc = boundedDocument(inner);
  return doc !== null && doc.errors.length === 0;
}
