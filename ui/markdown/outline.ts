// The heading outline of a note.
import { anchorMaker, anchorText, plainText } from './plain-text';

/** One heading of a note; `from` is the character offset of its line's start. */
export interface Heading {
  level: number;
  text: string;
  raw: string;
  anchor: string;
  from: number;
}

const ATX = /^ {0,3}(#{1,6})[ \t]+(.*)$/;
const CLOSER = /^(---|\.\.\.)\s*$/;
const FENCE = /^(?:`{3,}|~{3,})/;

/** The heading text without a closing sequence of "#" and the blanks around it; written as a scan, since a
 * pattern anchored at the line end would retry from every blank of a long run. */
function withoutClosingHashes(text: string): string {
  let end = text.length;
  while (end > 0 && (text[end - 1] === ' ' || text[end - 1] === '\t')) end--;
  let hashes = end;
  while (hashes > 0 && text[hashes - 1] === '#') hashes--;
  if (hashes < end && (hashes === 0 || text[hashes - 1] === ' ' || text[hashes - 1] === '\t')) end = hashes;
  return text.slice(0, end).trim();
}

/** The number of leading lines that form a closed frontmatter block, or 0. */
function frontmatterLines(lines: string[]): number {
  if (lines[0]?.replace(/^\uFEFF/, '').trimEnd() !== '---') return 0;
  for (let i = 1; i < lines.length; i++) if (CLOSER.test(lines[i])) return i + 1;
  return 0;
}

/** The headings of a note, in order, skipping the frontmatter and fenced code; each with its unique anchor. */
export function headingOutline(note: string): Heading[] {
  const lines = note.split('\n');
  const anchor = anchorMaker();
  const headings: Heading[] = [];
  const skip = frontmatterLines(lines);
  // The open fence's marker run: only a run of the same character, at least as long, closes it.
  let fence: string | null = null;
  let from = 0;
  lines.forEach((line, i) => {
    const start = from;
    from += line.length + 1;
    if (i < skip) return;
    const opened = line.trimStart();
    const marker = FENCE.exec(opened)?.[0];
    // A closing fence carries no info string: "```sh" inside a block is a line of it.
    const closes = fence !== null && marker !== undefined && marker[0] === fence[0] && marker.length >= fence.length &&
      opened.slice(marker.length).trim() === '';
    if (marker && (fence === null || closes)) {
      fence = fence === null ? marker : null;
      return;
    }
    if (fence !== null) return;
    const match = ATX.exec(line.replace(/\r$/, ''));
    if (!match) return;
    const raw = withoutClosingHashes(match[2]);
    const text = plainText(raw);
    if (text === '') return;
    headings.push({ level: match[1].length, text, raw, anchor: anchor(anchorText(raw)), from: start });
  });
  return headings;
}
