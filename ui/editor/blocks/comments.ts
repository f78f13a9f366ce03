// "%%" comments: marked while writing, hidden when reading (whole lines go away, others inline). The "%%"
// marks come from an incremental index of the lines holding them; those in code or the frontmatter do not count.
import { EditorState, type Range } from '@codemirror/state';
import { Decoration } from '@codemirror/view';
import { inCode, lineIndex, linesFrom } from './line-index';
import { blockField, type Candidate } from './registry';

const percentLines = lineIndex((text) => text.includes('%%'));

export interface Comment extends Candidate {
  whole: boolean;
}

/** The comments opening within `from`..`to`: the "%%" marks outside code, paired in order. */
export function findComments(state: EditorState, from = 0, to = state.doc.length): Comment[] {
  const marks = (function* () {
    for (const start of linesFrom(state, percentLines, state.doc.lineAt(from).from)) {
      const text = state.doc.lineAt(start).text;
      for (let i = text.indexOf('%%'); i >= 0; i = text.indexOf('%%', i + 2)) {
        if (start + i >= from && !inCode(state, start + i + 1) && !inCode(state, start + i + 1, -1)) yield start + i;
      }
    }
  })();
  const found: Comment[] = [];
  for (let open = marks.next(); !open.done && open.value <= to; open = marks.next()) {
    const close = marks.next();
    if (close.done) break;
    const start = open.value;
    const end = close.value + 2;
    const first = state.doc.lineAt(start);
    const last = state.doc.lineAt(end);
    const whole = state.doc.sliceString(first.from, start).trim() === '' && state.doc.sliceString(end, last.to).trim() === '';
    found.push({ from: start, to: end, whole });
  }
  return found;
}

const marked = Decoration.mark({ class: 'cm-vk-comment' });

function draw(state: EditorState, c: Comment): Range<Decoration>[] {
  if (!state.readOnly) return [marked.range(c.from, c.to)];
  if (!c.whole) return [Decoration.replace({}).range(c.from, c.to)];
  const first = state.doc.lineAt(c.from);
  const last = state.doc.lineAt(c.to);
  // The line break before the comment goes with it, so no empty line is left behind.
  return [Decoration.replace({ block: first.from === 0 }).range(first.from > 0 ? first.from - 1 : 0, first.from > 0 ? last.to : Math.min(state.doc.length, last.to + 1))];
}

/** Comments: marked while editing; in reading mode (read-only) hidden when `hideWhenReading`. */
export function comments(hideWhenReading: boolean) {
  return [
    percentLines,
    blockField<Comment>({
      find: findComments,
      pairs: true,
      draw: (state, c) => (hideWhenReading || !state.readOnly ? draw(state, c) : [marked.range(c.from, c.to)]),
      drawTouched: (state, c) => (state.readOnly && hideWhenReading ? draw(state, c) : [marked.range(c.from, c.to)]),
      register: false,
    }),
  ];
}
