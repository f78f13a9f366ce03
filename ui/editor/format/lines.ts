// Line formatting: headings, lists, quotes and tasks over the lines the selection touches, a horizontal
// rule, and clearing inline formatting.
import { syntaxTree } from '@codemirror/language';
import { EditorSelection, type ChangeSpec, type EditorState, type Line } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';

const TASK = /^(\s*)[-*+]\s+\[[ xX]\](?:\s+|$)/;
const BULLET = /^(\s*)[-*+]\s+/;
const NUMBERED = /^(\s*)\d+[.)]\s+/;
const QUOTE = /^(\s*)> ?/;
const HEADING = /^(#{1,6})\s+/;
const INDENT = /^\s*/;

/** Every line a selection range touches, each once, in order; a range ending at a line's start leaves it out. */
export function selectedLines(state: EditorState): Line[] {
  const lines = new Map<number, Line>();
  for (const range of state.selection.ranges) {
    const first = state.doc.lineAt(range.from).number;
    let last = state.doc.lineAt(range.to).number;
    if (range.to > range.from && last > first && state.doc.line(last).from === range.to) last--;
    for (let n = first; n <= last; n++) if (!lines.has(n)) lines.set(n, state.doc.line(n));
  }
  return [...lines.values()].sort((a, b) => a.number - b.number);
}

/** The selected lines that are not blank, or all of them when all are blank. */
function contentLines(state: EditorState): Line[] {
  const lines = selectedLines(state);
  const filled = lines.filter((l) => l.text.trim() !== '');
  return filled.length ? filled : lines;
}

/** Applies `changes` as one formatting edit; nothing to change gives no transaction. */
function apply(view: EditorView, changes: ChangeSpec[], userEvent = 'input.format'): boolean {
  if (changes.length === 0) return false;
  const set = view.state.changes(changes);
  if (set.empty) return false;
  view.dispatch({ changes: set, selection: view.state.selection.map(set, 1), userEvent, scrollIntoView: true });
  return true;
}

function editable(view: EditorView): boolean {
  return !view.state.readOnly;
}

const indentEnd = (line: Line) => line.from + INDENT.exec(line.text)![0].length;

/** Plain → level 1 → 2 → 3 → plain. */
export function cycleHeading(view: EditorView): boolean {
  if (!editable(view)) return false;
  const changes = selectedLines(view.state).map((line): ChangeSpec => {
    const m = HEADING.exec(line.text);
    if (!m) return { from: line.from, insert: '# ' };
    if (m[1].length >= 3) return { from: line.from, to: line.from + m[0].length };
    return { from: line.from, insert: '#' };
  });
  return apply(view, changes);
}

/** The list or task marker at the start of a line after its indentation: [from, to) or null. */
function listMarker(line: Line): [number, number] | null {
  const m = TASK.exec(line.text) ?? NUMBERED.exec(line.text) ?? BULLET.exec(line.text);
  return m ? [line.from + m[1].length, line.from + m[0].length] : null;
}

export function toggleBulletList(view: EditorView): boolean {
  if (!editable(view)) return false;
  const lines = contentLines(view.state);
  const all = lines.every((l) => BULLET.test(l.text) && !TASK.test(l.text));
  const changes = lines.flatMap((line): ChangeSpec[] => {
    if (all) {
      const m = BULLET.exec(line.text)!;
      return [{ from: line.from + m[1].length, to: line.from + m[0].length }];
    }
    if (TASK.test(line.text) || NUMBERED.test(line.text)) {
      const [from, to] = listMarker(line)!;
      return [{ from, to, insert: '- ' }];
    }
    if (BULLET.test(line.text)) return [];
    return [{ from: indentEnd(line), insert: '- ' }];
  });
  return apply(view, changes);
}

export function toggleNumberedList(view: EditorView): boolean {
  if (!editable(view)) return false;
  const lines = contentLines(view.state);
  const all = lines.every((l) => NUMBERED.test(l.text));
  const changes = lines.map((line, i): ChangeSpec => {
    const marker = listMarker(line);
    if (all) return { from: marker![0], to: marker![1] };
    const number = `${i + 1}. `;
    return marker ? { from: marker[0], to: marker[1], insert: number } : { from: indentEnd(line), insert: number };
  });
  return apply(view, changes);
}

export function toggleQuote(view: EditorView): boolean {
  if (!editable(view)) return false;
  const lines = selectedLines(view.state);
  const filled = lines.filter((l) => l.text.trim() !== '');
  const all = (filled.length ? filled : lines).every((l) => QUOTE.test(l.text));
  const changes = lines.flatMap((line): ChangeSpec[] => {
    const m = QUOTE.exec(line.text);
    if (all) return m ? [{ from: line.from + m[1].length, to: line.from + m[0].length }] : [];
    return [{ from: indentEnd(line), insert: '> ' }];
  });
  return apply(view, changes);
}

export function toggleTaskList(view: EditorView): boolean {
  if (!editable(view)) return false;
  const lines = contentLines(view.state);
  const all = lines.every((l) => TASK.test(l.text));
  const changes = lines.flatMap((line): ChangeSpec[] => {
    if (all) {
      const m = TASK.exec(line.text)!;
      return [{ from: line.from + m[1].length, to: line.from + m[0].length }];
    }
    if (TASK.test(line.text)) return [];
    const marker = listMarker(line);
    return [marker ? { from: marker[0], to: marker[1], insert: '- [ ] ' } : { from: indentEnd(line), insert: '- [ ] ' }];
  });
  return apply(view, changes);
}

const FENCE_OPEN = /^ {0,3}(`{3,}|~{3,})/;

/** Numbers of the lines that are frontmatter or fenced code (fences included), counted from the top. */
function frontmatterAndFenceLines(state: EditorState): Set<number> {
  const skipped = new Set<number>();
  const doc = state.doc;
  let n = 1;
  if (doc.lines > 1 && doc.line(1).text.replace(/^\uFEFF/, '').trimEnd() === '---') {
    for (let k = 2; k <= doc.lines; k++) {
      const text = doc.line(k).text.trimEnd();
      if (text === '---' || text === '...') {
        for (let j = 1; j <= k; j++) skipped.add(j);
        n = k + 1;
        break;
      }
    }
  }
  let fence: string | null = null;
  for (; n <= doc.lines; n++) {
    const text = doc.line(n).text;
    if (fence === null) {
      const open = FENCE_OPEN.exec(text);
      if (open) {
        fence = open[1];
        skipped.add(n);
      }
    } else {
      skipped.add(n);
      const close = new RegExp(`^ {0,3}${fence[0] === '`' ? '`' : '~'}{${fence.length},}\\s*$`);
      if (close.test(text)) fence = null;
    }
  }
  return skipped;
}

function inCodeNode(state: EditorState, pos: number): boolean {
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (node.name === 'FencedCode' || node.name === 'CodeBlock') return true;
  }
  return false;
}

const TASK_LINE = /^([ \t]*(?:> ?[ \t]*)*)((?:[-*+]|\d+[.)])[ \t]+)?(?:\[([ xX/\-><!?*])\](?=\s|$))?/;

/** Ticks or clears the status boxes of the selected lines (the first line decides), or makes tasks of them. */
export function toggleTaskStatus(view: EditorView): boolean {
  if (!editable(view)) return false;
  const { state } = view;
  const skipped = frontmatterAndFenceLines(state);
  const lines = contentLines(state).filter((l) => !skipped.has(l.number) && !inCodeNode(state, l.from));
  if (lines.length === 0) return false;
  const parsed = lines.map((line) => ({ line, m: TASK_LINE.exec(line.text)! }));
  const everyBox = parsed.every(({ m }) => m[3] !== undefined);
  const changes = parsed.flatMap(({ line, m }): ChangeSpec[] => {
    if (everyBox) {
      const at = line.from + m[0].length - 2;
      return [{ from: at, to: at + 1, insert: parsed[0].m[3] === ' ' ? 'x' : ' ' }];
    }
    if (m[3] !== undefined) return [];
    if (m[2]) return [{ from: line.from + m[1].length + m[2].length, insert: '[ ] ' }];
    return [{ from: line.from + m[1].length, insert: '- [ ] ' }];
  });
  return apply(view, changes);
}

/** Puts a rule in place of each selection range, on lines of its own. */
export function insertHorizontalRule(view: EditorView): boolean {
  if (!editable(view)) return false;
  const { state } = view;
  const spec = state.changeByRange((range) => {
    const line = state.doc.lineAt(range.from);
    let text: string;
    if (range.from === 0) text = '\n---\n';
    else if (range.from === line.from) {
      const above = state.doc.line(line.number - 1);
      text = above.text.trim() === '' ? '---\n' : '\n---\n';
    } else text = '\n\n---\n';
    const endLine = state.doc.lineAt(range.to);
    if (state.doc.sliceString(range.to, endLine.to).trim() !== '') text += '\n';
    return {
      changes: { from: range.from, to: range.to, insert: text },
      range: EditorSelection.cursor(range.from + text.length),
    };
  });
  view.dispatch(state.update(spec, { userEvent: 'input.format', scrollIntoView: true }));
  return true;
}

const INLINE_MARKS = /\*\*|~~|==|\*|`/g;

/** Removes emphasis, strikethrough, highlight and code marks from each selection (a cursor: its line, the
 * cursor staying by the same text). */
export function clearFormatting(view: EditorView): boolean {
  if (!editable(view)) return false;
  const { state } = view;
  let changed = false;
  const spec = state.changeByRange((range) => {
    const whole = range.empty ? state.doc.lineAt(range.head) : null;
    const from = whole ? whole.from : range.from;
    const to = whole ? whole.to : range.to;
    const text = state.doc.sliceString(from, to);
    const clean = text.replace(INLINE_MARKS, '');
    if (clean === text) return { range };
    changed = true;
    const next = whole
      ? EditorSelection.cursor(from + text.slice(0, range.head - from).replace(INLINE_MARKS, '').length)
      : EditorSelection.range(from, from + clean.length);
    return { changes: { from, to, insert: clean }, range: next };
  });
  if (!changed) return false;
  view.dispatch(state.update(spec, { userEvent: 'delete.format', scrollIntoView: true }));
  return true;
}
