// Finding a note's frontmatter block.

/** The YAML text of a note's frontmatter block, without its last line end, or null. Blank lines may come
 * before the opening "---"; an empty block needs an empty line between the markers. */
export function frontmatterText(text: string): string | null {
  const head = /^\uFEFF?(?:[ \t]*\r?\n)*---\r?\n/.exec(text);
  if (!head) return null;
  const closer = /^(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/gm;
  closer.lastIndex = head[0].length;
  for (let match = closer.exec(text); match; match = closer.exec(text)) {
    if (match.index === head[0].length) continue; // the block needs at least one line, even an empty one
    const body = text.slice(head[0].length, match.index);
    return body.replace(/\r?\n$/, '');
  }
  return null;
}

/** Where the frontmatter block of an editor document stands: `from` after a byte-order mark, `to` the end
 * of the closing line, `body` the lines between (with the last line feed), `closer` the closing marker. */
export interface FrontmatterRange {
  from: number;
  to: number;
  body: string;
  closer: string;
}

/** The frontmatter block of an editor document (line feeds only), or null when line 1 (after an optional
 * byte-order mark, trimmed at its end) is not "---" or no later line closes it. */
export function frontmatterRange(doc: string): FrontmatterRange | null {
  const from = doc.startsWith('\uFEFF') ? 1 : 0;
  const firstEnd = doc.indexOf('\n', from);
  if (firstEnd < 0) return null;
  const first = doc.slice(from, firstEnd);
  if (first.trimEnd() !== '---' || /^\s/.test(first)) return null;
  for (let start = firstEnd + 1; start <= doc.length; ) {
    const end = doc.indexOf('\n', start);
    const line = doc.slice(start, end < 0 ? doc.length : end);
    const trimmed = line.trimEnd();
    if (trimmed === '---' || trimmed === '...') {
      return { from, to: start + line.length, body: doc.slice(firstEnd + 1, start), closer: trimmed };
    }
    if (end < 0) break;
    start = end + 1;
  }
  return null;
}
