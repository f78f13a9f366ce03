// Quick looks at a note's text for screens that only need a rough idea of it: its frontmatter as key and value
// pairs without reading the YAML, and its text with the code taken out, so that links written as examples in
// code do not count.
import { parser } from '@lezer/markdown';

/** One "key: value" line of the frontmatter, with the lines that continue it joined to its value. */
export interface QuickPair {
  key: string;
  value: string;
}

const OPENING = /^---\r?\n/;

/** The frontmatter of `text` as pairs, and the body after it. Text that does not open with a "---" line, or
 * whose frontmatter is never closed by a line beginning with "---", is all body. */
export function quickFrontmatterSplit(text: string): { frontmatter: QuickPair[]; body: string } {
  const opening = OPENING.exec(text);
  if (!opening) return { frontmatter: [], body: text };
  const lines: string[] = [];
  let at = opening[0].length;
  let closed = false;
  while (at <= text.length) {
    const lineEnd = text.indexOf('\n', at);
    const end = lineEnd < 0 ? text.length : lineEnd;
    const line = text.slice(at, end).replace(/\r$/, '');
    at = lineEnd < 0 ? text.length + 1 : lineEnd + 1;
    if (line.startsWith('---')) {
      closed = true;
      break;
    }
    lines.push(line);
    if (lineEnd < 0) break;
  }
  if (!closed) return { frontmatter: [], body: text };
  const frontmatter: QuickPair[] = [];
  for (const line of lines) {
    const colon = line.indexOf(':');
    if (colon > 0 && !line.startsWith(' ') && !line.startsWith('-')) {
      frontmatter.push({ key: line.slice(0, colon).trim(), value: line.slice(colon + 1).trim() });
      continue;
    }
    const more = line.trim().replace(/^- /, '');
    const last = frontmatter.at(-1);
    if (more && last) last.value = last.value ? `${last.value} ${more}` : more;
  }
  return { frontmatter, body: text.slice(Math.min(at, text.length)) };
}

/** `text` without its fenced code blocks and its inline code spans, as the Markdown parser finds them. */
export function stripCode(text: string): string {
  const cuts: { from: number; to: number }[] = [];
  parser.parse(text).iterate({
    enter(node) {
      if (node.name !== 'FencedCode' && node.name !== 'InlineCode') return;
      cuts.push({ from: node.from, to: node.to });
      return false;
    },
  });
  let out = '';
  let at = 0;
  for (const cut of cuts) {
    out += text.slice(at, cut.from);
    at = cut.to;
  }
  return out + text.slice(at);
}
