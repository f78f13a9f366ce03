// Glob patterns as collection loaders use them: brace expansion, "**" folders, "*", "?", classes and
// alternatives. Patterns this reader cannot follow give no answer rather than a wrong one.

const MAX_EXPANSIONS = 256;
const EXTGLOB = /[@!+*?]\(/;
const POSIX_CLASS = /\[[^\]]*\[:[a-z]+:\]/;

/** Expands braces: comma lists, nested braces and numeric ranges; null when a range is wider than 256 or
 * there are more than 256 expansions. */
export function expandBraces(pattern: string): string[] | null {
  let results = [pattern];
  for (let round = 0; round < 64; round++) {
    const next: string[] = [];
    let changed = false;
    for (const text of results) {
      const expanded = expandFirst(text);
      if (expanded === null) return null;
      if (expanded.length === 1 && expanded[0] === text) next.push(text);
      else {
        changed = true;
        next.push(...expanded);
      }
      if (next.length > MAX_EXPANSIONS) return null;
    }
    results = next;
    if (!changed) return results;
  }
  return results;
}

/** Expands the first brace group of `text` that holds a list or a range. */
function expandFirst(text: string): string[] | null {
  for (let open = text.indexOf('{'); open >= 0; open = text.indexOf('{', open + 1)) {
    if (text[open - 1] === '\\') continue;
    let depth = 0;
    const commas: number[] = [];
    let close = -1;
    for (let i = open; i < text.length; i++) {
      if (text[i] === '\\') i++;
      else if (text[i] === '{') depth++;
      else if (text[i] === '}' && --depth === 0) {
        close = i;
        break;
      } else if (text[i] === ',' && depth === 1) commas.push(i);
    }
    if (close < 0) return [text];
    const before = text.slice(0, open);
    const after = text.slice(close + 1);
    const inner = text.slice(open + 1, close);
    if (commas.length > 0) {
      const bounds = [open, ...commas, close];
      return bounds.slice(1).map((end, i) => before + text.slice(bounds[i] + 1, end) + after);
    }
    const range = /^(-?\d+)\.\.(-?\d+)$/.exec(inner);
    if (range) {
      const from = Number(range[1]);
      const to = Number(range[2]);
      if (Math.abs(to - from) + 1 > MAX_EXPANSIONS) return null;
      const step = from <= to ? 1 : -1;
      const out: string[] = [];
      for (let n = from; n !== to + step; n += step) out.push(before + n + after);
      return out;
    }
  }
  return [text];
}

// Matching walks the pattern and the path with a table of reached positions rather than a regular
// expression: a pattern like "*a*a*a*c" would make a backtracking matcher retry exponentially.

/** One element of a brace-free segment pattern. */
type Piece = { kind: 'star' } | { kind: 'one'; test: (ch: string) => boolean; wildcard: boolean };

/** A segment pattern as the choices its "(a|b)" alternatives allow, each a list of pieces; null when the
 * alternatives make more than 256 choices. */
function segmentChoices(segment: string): Piece[][] | null {
  // Each group on the stack holds its finished alternatives and the choices of the one being read.
  const stack: { done: Piece[][]; current: Piece[][] }[] = [{ done: [], current: [[]] }];
  const append = (pieces: Piece[][]) => {
    const top = stack[stack.length - 1];
    top.current = top.current.flatMap((head) => pieces.map((tail) => [...head, ...tail]));
    return top.current.length <= MAX_EXPANSIONS;
  };
  const closeGroup = () => {
    const group = stack.pop()!;
    return append([...group.done, ...group.current]);
  };
  for (let i = 0; i < segment.length; i++) {
    const ch = segment[i];
    let piece: Piece | null = null;
    if (ch === '\\' && i + 1 < segment.length) {
      const literal = segment[++i];
      piece = { kind: 'one', test: (c) => c === literal, wildcard: false };
    } else if (ch === '*') {
      while (segment[i + 1] === '*') i++;
      piece = { kind: 'star' };
    } else if (ch === '?') piece = { kind: 'one', test: () => true, wildcard: true };
    else if (ch === '[' && segment.indexOf(']', i + 2) >= 0) {
      const close = segment.indexOf(']', i + 2);
      let body = segment.slice(i + 1, close);
      const negated = body.startsWith('!') || body.startsWith('^');
      if (negated) body = body.slice(1);
      const members = new RegExp(`^[${body.replace(/[\\\]^]/g, '\\$&')}]$`);
      piece = { kind: 'one', test: (c) => members.test(c) !== negated, wildcard: false };
      i = close;
    } else if (ch === '(') {
      stack.push({ done: [], current: [[]] });
      continue;
    } else if (ch === ')' && stack.length > 1) {
      if (!closeGroup()) return null;
      continue;
    } else if (ch === '|' && stack.length > 1) {
      const top = stack[stack.length - 1];
      top.done.push(...top.current);
      top.current = [[]];
      if (top.done.length > MAX_EXPANSIONS) return null;
      continue;
    } else {
      piece = { kind: 'one', test: (c) => c === ch, wildcard: false };
    }
    if (!append([[piece]])) return null;
  }
  while (stack.length > 1) if (!closeGroup()) return null;
  return stack[0].current;
}

/** Whether one segment of a path matches a choice of pieces; "*" and "?" never match a leading ".". */
function segmentMatches(pieces: Piece[], text: string): boolean {
  const first = pieces[0];
  if (text.startsWith('.') && first && (first.kind === 'star' || first.wildcard)) return false;
  // reached[j]: the pieces read so far can match the first j characters.
  let reached = new Array<boolean>(text.length + 1).fill(false);
  reached[0] = true;
  for (const piece of pieces) {
    const next = new Array<boolean>(text.length + 1).fill(false);
    if (piece.kind === 'star') {
      for (let j = 0; j <= text.length; j++) next[j] = reached[j] || (j > 0 && next[j - 1]);
    } else {
      for (let j = 1; j <= text.length; j++) next[j] = reached[j - 1] && piece.test(text[j - 1]);
    }
    reached = next;
  }
  return reached[text.length];
}

type Segment = { globstar: true } | { globstar: false; choices: Piece[][] };

/** The segments of one brace-free glob, or null when its alternatives make too many choices. */
function compileGlob(pattern: string): Segment[] | null {
  const segments: Segment[] = [];
  for (const segment of pattern.split('/')) {
    if (segment === '**') segments.push({ globstar: true });
    else {
      const choices = segmentChoices(segment);
      if (!choices) return null;
      segments.push({ globstar: false, choices });
    }
  }
  return segments;
}

/** Whether a path matches a compiled glob; "**" stands for any number of folders not starting with ".". */
function globMatchesPath(segments: Segment[], path: string): boolean {
  const parts = path.split('/');
  // reached[j]: the segments read so far can match the first j parts of the path.
  let reached = new Array<boolean>(parts.length + 1).fill(false);
  reached[0] = true;
  for (const segment of segments) {
    const next = new Array<boolean>(parts.length + 1).fill(false);
    for (let j = 0; j <= parts.length; j++) {
      if (segment.globstar) {
        next[j] = reached[j] || (j > 0 && next[j - 1] && !parts[j - 1].startsWith('.') && parts[j - 1] !== '');
      } else if (j > 0 && reached[j - 1]) {
        next[j] = segment.choices.some((pieces) => segmentMatches(pieces, parts[j - 1]));
      }
    }
    reached = next;
  }
  return reached[parts.length];
}

const normalise = (path: string) => path.replace(/\\/g, '/').replace(/^\.?\//, '');

/** Whether `path` matches at least one pattern that does not start with "!" and none that do; null when no
 * pattern is positive or a pattern cannot be read (extended globs, POSIX classes, too many expansions). */
export function globMatches(path: string, patterns: string[]): boolean | null {
  const positive: Segment[][] = [];
  const negative: Segment[][] = [];
  for (const raw of patterns) {
    const negated = raw.startsWith('!');
    const pattern = negated ? raw.slice(1) : raw;
    if (EXTGLOB.test(pattern) || POSIX_CLASS.test(pattern)) return null;
    const expanded = expandBraces(pattern.replace(/^\.\//, ''));
    if (expanded === null) return null;
    for (const expansion of expanded) {
      const compiled = compileGlob(expansion.replace(/^\.\//, ''));
      if (!compiled) return null;
      (negated ? negative : positive).push(compiled);
    }
  }
  if (positive.length === 0) return null;
  const target = normalise(path);
  return positive.some((glob) => globMatchesPath(glob, target)) && !negative.some((glob) => globMatchesPath(glob, target));
}

/** The leading folders of a pattern that hold no glob characters. */
export function globBaseDir(pattern: string): string {
  const segments = pattern.replace(/^\.\//, '').split('/');
  const base: string[] = [];
  for (const segment of segments.slice(0, -1)) {
    if (/[*?[\]{}()!\\]/.test(segment)) break;
    base.push(segment);
  }
  return base.join('/');
}
