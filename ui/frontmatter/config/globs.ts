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

const escapeRegex = (ch: string) => ch.replace(/[.*+?^${}()|[\]\\/]/g, '\\$&');

/** The regular expression of one path segment of a glob. */
function segmentRegex(segment: string): string {
  let out = '';
  let groups = 0;
  for (let i = 0; i < segment.length; i++) {
    const ch = segment[i];
    const atStart = i === 0;
    if (ch === '\\' && i + 1 < segment.length) out += escapeRegex(segment[++i]);
    else if (ch === '*') {
      while (segment[i + 1] === '*') i++;
      out += atStart ? '(?!\\.)[^/]*' : '[^/]*';
    } else if (ch === '?') out += atStart ? '(?!\\.)[^/]' : '[^/]';
    else if (ch === '[') {
      const close = segment.indexOf(']', i + 2);
      if (close < 0) out += '\\[';
      else {
        let body = segment.slice(i + 1, close);
        const negated = body.startsWith('!') || body.startsWith('^');
        if (negated) body = body.slice(1);
        body = body.replace(/[\\\]^]/g, '\\$&');
        out += negated ? `[^/${body}]` : `(?!/)[${body}]`;
        i = close;
      }
    } else if (ch === '(') {
      groups++;
      out += '(?:';
    } else if (ch === ')' && groups > 0) {
      groups--;
      out += ')';
    } else if (ch === '|' && groups > 0) out += '|';
    else out += escapeRegex(ch);
  }
  return out + ')'.repeat(groups);
}

const ANY_FOLDERS = '(?:(?!\\.)[^/]+/)*';

/** The anchored regular expression of one brace-free glob. */
function globRegex(pattern: string): RegExp {
  const segments = pattern.split('/');
  let out = '';
  segments.forEach((segment, i) => {
    const last = i === segments.length - 1;
    if (segment === '**') {
      if (!last) out += ANY_FOLDERS;
      else if (i === 0) out += '(?:(?!\\.)[^/]+(?:/(?!\\.)[^/]+)*)?';
      else out = `${out.replace(/\/$/, '')}(?:/(?!\\.)[^/]+)*`;
    } else out += segmentRegex(segment) + (last ? '' : '/');
  });
  return new RegExp(`^${out}$`);
}

const normalise = (path: string) => path.replace(/\\/g, '/').replace(/^\.?\//, '');

/** Whether `path` matches at least one pattern that does not start with "!" and none that do; null when no
 * pattern is positive or a pattern cannot be read (extended globs, POSIX classes, too many expansions). */
export function globMatches(path: string, patterns: string[]): boolean | null {
  const positive: RegExp[] = [];
  const negative: RegExp[] = [];
  for (const raw of patterns) {
    const negated = raw.startsWith('!');
    const pattern = negated ? raw.slice(1) : raw;
    if (EXTGLOB.test(pattern) || POSIX_CLASS.test(pattern)) return null;
    const expanded = expandBraces(pattern.replace(/^\.\//, ''));
    if (expanded === null) return null;
    (negated ? negative : positive).push(...expanded.map((p) => globRegex(p.replace(/^\.\//, ''))));
  }
  if (positive.length === 0) return null;
  const target = normalise(path);
  return positive.some((re) => re.test(target)) && !negative.some((re) => re.test(target));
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
