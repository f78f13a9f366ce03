// Markdown tables drawn as tables away from the selection; their cells are drawn inline (code, links, bold,
// italic, highlights, line breaks and the allowed inline tags).
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { Decoration, type EditorView } from '@codemirror/view';
import { openLinkTarget } from '../links';
import { isExternalAddress } from '../live/marks';
import { blockField, BlockWidget, type Candidate, replaceLines } from './registry';
import { indexedLines, lineIndex } from './line-index';
import { INLINE_TAGS, cleanStyle } from './sanitize';

export type Align = 'left' | 'center' | 'right' | null;

export interface TableModel {
  header: string[];
  align: Align[];
  rows: string[][];
}

/** Cells split at "|" not escaped by a backslash; a leading "|" ignored, a trailing one opening no cell. */
export function splitCells(line: string): string[] {
  let text = line.trim();
  if (text.startsWith('|')) text = text.slice(1);
  const cells: string[] = [];
  let cell = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '\\' && i + 1 < text.length) {
      cell += c + text[++i];
    } else if (c === '|') {
      cells.push(cell.trim());
      cell = '';
    } else cell += c;
  }
  if (cell.trim() !== '' || !text.endsWith('|') || text.endsWith('\\|')) cells.push(cell.trim());
  return cells;
}

const DELIMITER = /^\|?\s*:?-+:?\s*(?:\|\s*:?-+:?\s*)*\|?$/;

/** The table of the written lines (quote marks already removed). */
export function parseTable(lines: string[]): TableModel {
  const rows = lines.map((l) => l.trim()).filter((l) => l !== '');
  const header = splitCells(rows[0] ?? '');
  let align: Align[] = header.map(() => null);
  let body = rows.slice(1);
  if (body.length && DELIMITER.test(body[0])) {
    align = splitCells(body[0]).map((d) => {
      const left = d.startsWith(':');
      const right = d.endsWith(':');
      return left && right ? 'center' : right ? 'right' : null;
    });
    body = body.slice(1);
  }
  const parsed = body.map((row) => {
    const cells = splitCells(row);
    while (cells.length < header.length) cells.push('');
    return cells;
  });
  return { header, align, rows: parsed };
}

/** Draws a cell's inline Markdown into `into`: text only ever becomes text nodes. */
export function drawCell(text: string, into: HTMLElement, open: (target: string) => void): void {
  const stack: HTMLElement[] = [into];
  const top = () => stack[stack.length - 1];
  const openTags: string[] = [];
  const pattern =
    /\\(.)|`([^`]+)`|\[([^\]]*)\]\(([^)]*)\)|(\*\*\*|\*\*|==|\*)|<br\s*\/?>|<(\/?)([a-z][a-z0-9]*(?:-[a-z0-9-]+)?)((?:\s+[a-z-]+(?:="[^"]*"|='[^']*')?)*)\s*>/gi;
  let last = 0;
  const text_ = (s: string) => s && top().appendChild(document.createTextNode(s));
  for (const m of text.matchAll(pattern)) {
    text_(text.slice(last, m.index));
    last = m.index! + m[0].length;
    if (m[1] !== undefined) text_(m[1]);
    else if (m[2] !== undefined) top().appendChild(document.createElement('code')).textContent = m[2];
    else if (m[3] !== undefined) {
      const address = m[4].trim().split(/\s+/)[0]?.replace(/^<|>$/g, '') ?? '';
      const a = top().appendChild(document.createElement('a'));
      a.textContent = m[3];
      a.className = 'cm-md-linktext';
      a.title = address;
      if (isExternalAddress(address)) a.classList.add('vk-external');
      a.addEventListener('mousedown', (event) => {
        if (event.button !== 0) return;
        event.preventDefault();
        event.stopPropagation();
        open(address);
      });
    } else if (m[5] !== undefined) {
      const tag = m[5] === '***' ? 'bi' : m[5] === '**' ? 'strong' : m[5] === '==' ? 'mark' : 'em';
      if (openTags[openTags.length - 1] === tag) {
        openTags.pop();
        stack.pop();
      } else {
        openTags.push(tag);
        const el = document.createElement(tag === 'bi' ? 'strong' : tag === 'mark' ? 'span' : tag);
        if (tag === 'mark') el.className = 'vk-hl';
        if (tag === 'bi') el.appendChild(document.createElement('em'));
        top().appendChild(el);
        stack.push(tag === 'bi' ? (el.firstChild as HTMLElement) : el);
      }
    } else if (m[0].toLowerCase().startsWith('<br')) top().appendChild(document.createElement('br'));
    else {
      const tag = m[7].toLowerCase();
      if (!INLINE_TAGS.has(tag) && !tag.includes('-')) {
        text_(m[0]);
        continue;
      }
      if (m[6]) {
        if (openTags[openTags.length - 1] === `<${tag}`) {
          openTags.pop();
          stack.pop();
        }
        continue;
      }
      const el = document.createElement('span');
      el.className = `vk-ihtml vk-ihtml-${tag}`;
      const attrs = m[8] ?? '';
      const title = /\btitle="([^"]*)"/.exec(attrs);
      if (tag === 'abbr' && title) el.title = title[1];
      const style = /\bstyle="([^"]*)"/.exec(attrs);
      if (style) el.setAttribute('style', cleanStyle(style[1], new Set(['color', 'background-color'])));
      top().appendChild(el);
      openTags.push(`<${tag}`);
      stack.push(el);
    }
  }
  text_(text.slice(last));
}

interface Table extends Candidate {
  lines: string[];
  key: string;
}

class TableWidget extends BlockWidget {
  constructor(readonly table: Table, readonly path: () => string) {
    super(35 * Math.max(1, table.lines.length - 1) + 10);
  }
  key() {
    return this.table.key;
  }
  render(view: EditorView) {
    const model = parseTable(this.table.lines);
    const wrap = document.createElement('div');
    wrap.className = 'vk-table-wrap';
    const table = wrap.appendChild(document.createElement('table'));
    table.className = 'vk-table';
    const open = (target: string) => {
      if (target.startsWith('#')) return;
      void openLinkTarget(view, this.path(), target, false);
    };
    const row = (cells: string[], tag: 'th' | 'td', parent: HTMLElement) => {
      const tr = parent.appendChild(document.createElement('tr'));
      cells.forEach((cell, i) => {
        const el = tr.appendChild(document.createElement(tag));
        if (model.align[i]) el.style.textAlign = model.align[i]!;
        drawCell(cell, el, open);
      });
    };
    row(model.header, 'th', table.appendChild(document.createElement('thead')));
    const body = table.appendChild(document.createElement('tbody'));
    for (const cells of model.rows) row(cells, 'td', body);
    return wrap;
  }
}

const pipeLines = lineIndex((text) => text.includes('|'));

/** The quote marks standing before a table's first line, removed from each line. */
function unquote(lines: string[]): string[] {
  const depth = (/^\s*((?:>\s*)*)/.exec(lines[0])?.[1].match(/>/g) ?? []).length;
  if (!depth) return lines;
  const prefix = new RegExp(`^\\s*(?:>\\s?){0,${depth}}`);
  return lines.map((l) => l.replace(prefix, ''));
}

function findTables(state: EditorState, from: number, to: number): Table[] {
  const found: Table[] = [];
  const tree = syntaxTree(state);
  let after = -1;
  for (const start of indexedLines(state, pipeLines, from, to)) {
    if (start <= after) continue;
    const line = state.doc.lineAt(start);
    let node = tree.resolveInner(line.from + (line.text.length - line.text.trimStart().length), 1);
    while (node.name !== 'Table' && node.parent) node = node.parent;
    if (node.name !== 'Table') continue;
    const from = state.doc.lineAt(node.from).from;
    const to = state.doc.lineAt(node.to).to;
    after = to;
    const source = state.doc.sliceString(from, to);
    found.push({ from, to, lines: unquote(source.split('\n')), key: source });
  }
  return found;
}

/** Tables drawn away from the selection; `path` names the note, so a table's links open relative to it. */
export function tables(path: () => string) {
  return [
    pipeLines,
    blockField<Table>({
      find: findTables,
      draw: (state, t) => [replaceLines(state, t.from, t.to, new TableWidget(t, path))],
    }),
  ];
}
