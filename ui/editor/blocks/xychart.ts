// A renderer that reads xychart diagrams strictly wants categories, and titles in other scripts than ASCII,
// in double quotes; sites built with it write them bare, so the editor quotes them before drawing.

const NON_ASCII = /[^\x00-\x7f]/;

/** `text` in double quotes when it holds a character outside ASCII and no quote of its own. */
function quotedTitle(text: string): string {
  return NON_ASCII.test(text) && !text.includes('"') ? `"${text}"` : text;
}

/** The items of a bracketed list, split at commas outside double quotes. */
function listItems(list: string): string[] {
  const items: string[] = [];
  let current = '';
  let quoted = false;
  for (const ch of list) {
    if (ch === '"') quoted = !quoted;
    if (ch === ',' && !quoted) {
      items.push(current);
      current = '';
    } else current += ch;
  }
  items.push(current);
  return items;
}

const quotedItem = (item: string) => {
  const t = item.trim();
  return t === '' || t.startsWith('"') || t.includes('"') ? t : `"${t}"`;
};

const AXIS_LIST = /^(\s*[xy]-axis\s*?)(\s*)(.*?)\s*\[(.*)\](\s*)$/;
const AXIS_RANGE = /^(\s*[xy]-axis\s+)(.*?)(\s+-?\d+(?:\.\d+)?\s*-->\s*-?\d+(?:\.\d+)?\s*)$/;
const TITLE = /^(\s*title\s+)(.*?)(\s*)$/;

/** The diagram's type: the first word of its first line that is neither empty nor a "%%" comment, after an
 * optional "---" block; the index of that line too. */
function diagramType(lines: readonly string[]): { type: string; at: number } | null {
  let i = 0;
  if (lines[0]?.trim() === '---') {
    const close = lines.findIndex((l, n) => n > 0 && l.trim() === '---');
    if (close > 0) i = close + 1;
  }
  for (; i < lines.length; i++) {
    const t = lines[i].trim();
    if (t === '' || t.startsWith('%%')) continue;
    return { type: t.split(/\s+/)[0], at: i };
  }
  return null;
}

/** An xychart diagram with its bare categories quoted, and its non-ASCII axis and chart titles; any other
 * diagram unchanged. */
export function normaliseXychart(code: string): string {
  const lines = code.split('\n');
  const head = diagramType(lines);
  if (!head || (head.type !== 'xychart' && head.type !== 'xychart-beta')) return code;
  for (let i = head.at + 1; i < lines.length; i++) {
    const line = lines[i];
    const list = AXIS_LIST.exec(line);
    if (list) {
      const title = list[3] ? `${quotedTitle(list[3])} ` : '';
      lines[i] = `${list[1]}${list[2]}${title}[${listItems(list[4]).map(quotedItem).join(', ')}]${list[5]}`;
      continue;
    }
    const range = AXIS_RANGE.exec(line);
    if (range) {
      lines[i] = `${range[1]}${quotedTitle(range[2])}${range[3]}`;
      continue;
    }
    const title = TITLE.exec(line);
    if (title) lines[i] = `${title[1]}${quotedTitle(title[2])}${title[3]}`;
  }
  return lines.join('\n');
}
