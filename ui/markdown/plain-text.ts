// Plain text of inline Markdown, and the anchors headings get on the built site. The rules are a small fixed
// set of inline constructs (wikilinks and highlights among them), so they are applied directly rather than
// through a full Markdown parser.

const NAMED_REFERENCES: Record<string, string> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', shy: '\u00ad', ndash: '\u2013',
  mdash: '\u2014', hellip: '\u2026', lsquo: '\u2018', rsquo: '\u2019', ldquo: '\u201c', rdquo: '\u201d',
  laquo: '\u00ab', raquo: '\u00bb', copy: '\u00a9', reg: '\u00ae', trade: '\u2122', middot: '\u00b7', times: '\u00d7',
};

const SHIELD = '\u0000';
const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/;
/** Emphasis markers are removed pass after pass, innermost last; real text nests a few levels, and the
 * bound keeps hostile text from costing a pass per marker. */
const MAX_EMPHASIS_PASSES = 16;


function decodeWithPage(reference: string): string {
  if (typeof document === 'undefined') return reference;
  const area = document.createElement('textarea');
  area.innerHTML = reference;
  return area.value;
}

/** Decodes numeric character references (1 to 1,114,111), the common named ones, and other named ones
 * through the page's HTML decoder when a page is there (else they stay as written). */
export function decodeReferences(text: string): string {
  return text.replace(/&(?:#(\d+)|#[xX]([0-9a-fA-F]+)|([A-Za-z][A-Za-z0-9]*));/g, (whole, dec, hex, name) => {
    if (name) return NAMED_REFERENCES[name] ?? decodeWithPage(whole);
    const code = dec ? Number.parseInt(dec, 10) : Number.parseInt(hex, 16);
    return code >= 1 && code <= 0x10ffff ? String.fromCodePoint(code) : whole;
  });
}

// Every pass below walks the text once, finding closers through positions that only move forward, so the
// time grows with the length of the text however it is written.

/** A finder of the first `ch` at or after a position, for positions asked in increasing order. */
function forwardFinder(text: string, ch: string): (from: number) => number {
  let found = -2;
  return (from) => {
    if (found === -1 || found >= from) return found;
    found = text.indexOf(ch, from);
    return found;
  };
}

/** Code spans and backslash escapes, left to right as a reader meets them: an escaped backquote opens no
 * span, and inside a span a backslash is text. Each is replaced by a shield holding its text. */
function shieldCodeAndEscapes(text: string, shield: (kept: string) => string): string {
  const runsByLength = new Map<number, number[]>();
  for (const run of text.matchAll(/`+/g)) {
    const list = runsByLength.get(run[0].length) ?? [];
    list.push(run.index);
    runsByLength.set(run[0].length, list);
  }
  const nextRun = new Map<number, number>();
  /** The first run of exactly `length` backquotes starting at or after `from`, or -1. */
  const closer = (length: number, from: number) => {
    const list = runsByLength.get(length) ?? [];
    let k = nextRun.get(length) ?? 0;
    while (k < list.length && list[k] < from) k++;
    nextRun.set(length, k);
    return k < list.length ? list[k] : -1;
  };
  let out = '';
  let i = 0;
  while (i < text.length) {
    const ch = text[i];
    if (ch === '\\' && ASCII_PUNCTUATION.test(text[i + 1] ?? '')) {
      out += shield(text[i + 1]);
      i += 2;
    } else if (ch === '`') {
      let end = i;
      while (text[end] === '`') end++;
      const close = closer(end - i, end);
      if (close < 0) {
        out += text.slice(i, end);
        i = end;
        continue;
      }
      const body = text.slice(end, close);
      out += shield(body.length > 1 && body.startsWith(' ') && body.endsWith(' ') ? body.slice(1, -1) : body);
      i = close + end - i;
    } else {
      out += ch;
      i++;
    }
  }
  return out;
}

/** Where a link destination "(...)" starting at `open` ends (after its ")"), or -1: one level of nested
 * parentheses is allowed. */
function destinationEnd(text: string, open: number): number {
  if (text[open] !== '(') return -1;
  for (let j = open + 1; j < text.length; j++) {
    if (text[j] === ')') return j + 1;
    if (text[j] === '(') {
      while (++j < text.length && text[j] !== '(' && text[j] !== ')');
      if (text[j] !== ')') return -1;
    }
  }
  return -1;
}

/** Replaces each "[label](destination)" (with `bang`, "![label](destination)") by `replace(label)`; a label
 * holds no "]". */
function replaceLinks(text: string, bang: boolean, replace: (label: string) => string): string {
  const nextClose = forwardFinder(text, ']');
  const ends = new Map<number, number>();
  const opener = bang ? '![' : '[';
  let out = '';
  let i = 0;
  for (let at = text.indexOf(opener); at >= 0; at = text.indexOf(opener, at + 1)) {
    if (at < i) continue;
    const close = nextClose(at + opener.length);
    if (close < 0) break;
    if (!ends.has(close)) ends.set(close, destinationEnd(text, close + 1));
    const end = ends.get(close)!;
    if (end < 0) continue;
    out += text.slice(i, at) + replace(text.slice(at + opener.length, close));
    i = end;
    at = end - 1;
  }
  return out + text.slice(i);
}

/** Replaces each "[[target]]" or "[[target|label]]" by its label, else its target. */
function replaceWikilinks(text: string): string {
  const nextClose = forwardFinder(text, ']');
  let out = '';
  let i = 0;
  for (let at = text.indexOf('[['); at >= 0; at = text.indexOf('[[', at + 1)) {
    if (at < i) continue;
    const close = nextClose(at + 2);
    if (close < 0) break;
    if (text[close + 1] !== ']') continue;
    const inner = text.slice(at + 2, close);
    const bar = inner.indexOf('|');
    out += text.slice(i, at) + (bar < 0 ? inner : inner.slice(bar + 1));
    i = close + 2;
    at = i - 1;
  }
  return out + text.slice(i);
}

/** Replaces each reference link "[label][ref]" by its label (a label of at least one character). */
function replaceReferenceLinks(text: string): string {
  const nextClose = forwardFinder(text, ']');
  let out = '';
  let i = 0;
  for (let at = text.indexOf('['); at >= 0; at = text.indexOf('[', at + 1)) {
    if (at < i) continue;
    const close = nextClose(at + 1);
    if (close < 0) break;
    if (close === at + 1 || text[close + 1] !== '[') continue;
    const end = nextClose(close + 2);
    if (end < 0) break;
    out += text.slice(i, at) + text.slice(at + 1, close);
    i = end + 1;
    at = end;
  }
  return out + text.slice(i);
}

const isSpace = (ch: string | undefined) => ch === undefined || /\s/.test(ch);
const isWordChar = (ch: string | undefined) => ch !== undefined && /[\p{L}\p{N}_]/u.test(ch);

/** One pass removing pairs of `marker` that enclose text starting and ending with a non-space character; "_"
 * pairs must not touch a word on their outer sides. An opener takes the nearest closer that leaves at least
 * two characters inside, else one right after a single character. */
function removeMarkerPairs(text: string, marker: string): string {
  const length = marker.length;
  const intraword = marker === '_';
  const isCloser = (at: number) => text.startsWith(marker, at) && !isSpace(text[at - 1]) &&
    !(intraword && isWordChar(text[at + length]));
  const closers: number[] = [];
  for (let at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) if (isCloser(at)) closers.push(at);
  let next = 0;
  let out = '';
  let i = 0;
  for (let at = text.indexOf(marker); at >= 0; at = text.indexOf(marker, at + 1)) {
    if (at < i || isSpace(text[at + length]) || (intraword && isWordChar(text[at - 1]))) continue;
    while (next < closers.length && closers[next] < at + length + 2) next++;
    const close = next < closers.length ? closers[next] : isCloser(at + length + 1) ? at + length + 1 : -1;
    if (close < 0) continue;
    out += text.slice(i, at) + text.slice(at + length, close);
    i = close + length;
    at = i - 1;
  }
  return out + text.slice(i);
}

const EMPHASIS_MARKERS = ['**', '__', '~~', '==', '*', '_'];

function inlineText(markdown: string, keepImages: boolean): string {
  const kept: string[] = [];
  let text = shieldCodeAndEscapes(markdown, (body) => `${SHIELD}${kept.push(body) - 1}${SHIELD}`);
  text = replaceLinks(text, true, (alt) => (keepImages ? alt : ''));
  text = replaceWikilinks(text);
  text = replaceLinks(text, false, (label) => label);
  text = replaceReferenceLinks(text);
  text = text
    .replace(/<((?:https?:\/\/|mailto:)[^\s<>]+|[^\s<>@]+@[^\s<>@]+)>/gi, (_, address: string) => address)
    .replace(/<\/?[A-Za-z][^<>]*>/g, '');
  text = decodeReferences(text);

  for (let pass = 0, before = ''; before !== text && pass < MAX_EMPHASIS_PASSES; pass++) {
    before = text;
    for (const marker of EMPHASIS_MARKERS) text = removeMarkerPairs(text, marker);
  }
  return text.replace(new RegExp(`${SHIELD}(\\d+)${SHIELD}`, 'g'), (_, i: string) => kept[Number(i)]);
}

/** The text of inline Markdown for display: images become their alternative text, white space runs one space, trimmed. */
export function plainText(markdown: string): string {
  return inlineText(markdown, true).replace(/\s+/g, ' ').trim();
}

/** The text an anchor is made from: like `plainText`, but images are dropped and white space is only trimmed. */
export function anchorText(markdown: string): string {
  return inlineText(markdown, false).trim();
}

/** The slug of heading text: lower-cased, everything but letters, marks, digits, connector punctuation,
 * spaces and "-" removed, each space turned into "-" (nothing trimmed). */
export function headingSlug(text: string): string {
  return text.toLowerCase().replace(/[^\p{L}\p{M}\p{Nd}\p{Pc} -]/gu, '').replace(/ /g, '-');
}

/** Gives a function that turns heading text into anchors unique within one note: repeats get "-1", "-2", ...
 * and a numbered anchor is remembered too, so none is ever given twice. */
export function anchorMaker(): (text: string) => string {
  const uses = new Map<string, number>();
  return (text) => {
    const slug = headingSlug(text);
    let anchor = slug;
    if (uses.has(slug)) {
      let n = uses.get(slug)!;
      do anchor = `${slug}-${++n}`;
      while (uses.has(anchor));
      uses.set(slug, n);
    }
    uses.set(anchor, 0);
    return anchor;
  };
}
