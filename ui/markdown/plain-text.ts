// Plain text of inline Markdown, and the anchors headings get on the built site. The rules are a small fixed
// set of inline constructs (wikilinks and highlights among them), so they are applied directly rather than
// through a full Markdown parser.

const NAMED_REFERENCES: Record<string, string> = {
  amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0', shy: '\u00ad', ndash: '\u2013',
  mdash: '\u2014', hellip: '\u2026', lsquo: '\u2018', rsquo: '\u2019', ldquo: '\u201c', rdquo: '\u201d',
  laquo: '\u00ab', raquo: '\u00bb', copy: '\u00a9', reg: '\u00ae', trade: '\u2122', middot: '\u00b7', times: '\u00d7',
};

const SHIELD = '\u0000';
const DESTINATION = String.raw`\((?:[^()]|\([^()]*\))*\)`;
const IMAGE = new RegExp(String.raw`!\[([^\]]*)\]` + DESTINATION, 'g');
const INLINE_LINK = new RegExp(String.raw`\[([^\]]*)\]` + DESTINATION, 'g');
const EMPHASIS = [
  /\*\*(\S(?:[^]*?\S)?)\*\*/g,
  /__(\S(?:[^]*?\S)?)__/g,
  /~~(\S(?:[^]*?\S)?)~~/g,
  /==(\S(?:[^]*?\S)?)==/g,
  /\*(\S(?:[^]*?\S)?)\*/g,
  /(?<![\p{L}\p{N}_])_(\S(?:[^]*?\S)?)_(?![\p{L}\p{N}_])/gu,
];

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

function inlineText(markdown: string, keepImages: boolean): string {
  const kept: string[] = [];
  const shield = (text: string) => `${SHIELD}${kept.push(text) - 1}${SHIELD}`;
  let text = markdown
    .replace(/(?<!`)(`+)(?!`)([^]*?[^`])\1(?!`)/g, (_, __, body: string) =>
      shield(body.length > 1 && body.startsWith(' ') && body.endsWith(' ') ? body.slice(1, -1) : body))
    .replace(/\\([!-/:-@[-`{-~])/g, (_, ch: string) => shield(ch));

  text = text
    .replace(IMAGE, (_, alt: string) => (keepImages ? alt : ''))
    .replace(/\[\[([^\]|]*)(?:\|([^\]]*))?\]\]/g, (_, target: string, label?: string) => label ?? target)
    .replace(INLINE_LINK, (_, label: string) => label)
    .replace(/\[([^\]]+)\]\[[^\]]*\]/g, (_, label: string) => label)
    .replace(/<((?:https?:\/\/|mailto:)[^\s<>]+|[^\s<>@]+@[^\s<>@]+)>/gi, (_, address: string) => address)
    .replace(/<\/?[A-Za-z][^<>]*>/g, '');
  text = decodeReferences(text);

  for (let before = ''; before !== text; ) {
    before = text;
    for (const marker of EMPHASIS) text = text.replace(marker, '$1');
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
