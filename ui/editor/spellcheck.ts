// Spell checking of the visible prose: words outside code, markup, addresses and the frontmatter are sent to
// the core's checker after a pause, and the rejected ones are underlined. Only the latest check may apply its
// answer, and the underlines follow edits until the next check replaces them.
import { syntaxTree } from '@codemirror/language';
import { type Extension, RangeSetBuilder, StateEffect, StateField, type Text } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { commands } from '../lib/commands';

export interface SpellWord {
  from: number;
  to: number;
  word: string;
}

/** Replaces the whole list of underlined words. */
export const setMisspelled = StateEffect.define<SpellWord[]>();
/** Asks for a check at once. */
export const recheckSpelling = StateEffect.define<null>();

export const misspelledWords = StateField.define<SpellWord[]>({
  create: () => [],
  update(words, tr) {
    for (const effect of tr.effects) if (effect.is(setMisspelled)) return effect.value;
    if (!tr.docChanged || words.length === 0) return words;
    const mapped: SpellWord[] = [];
    for (const w of words) {
      const from = tr.changes.mapPos(w.from, 1);
      const to = tr.changes.mapPos(w.to, 1);
      if (to > from) mapped.push({ from, to, word: w.word });
    }
    return mapped;
  },
  provide: (field) => EditorView.decorations.from(field, (words) => {
    const builder = new RangeSetBuilder<Decoration>();
    for (const w of words) builder.add(w.from, w.to, misspelledMark);
    return builder.finish() as DecorationSet;
  }),
});

const misspelledMark = Decoration.mark({ class: 'vk-misspelled' });

/** Nodes whose text is never prose. Images and embeds are drawn as widgets away from the cursor: an underline
 * in them would only redraw the widget (restarting a playing video) for a file name nobody reads as text. */
const EXCLUDED_NODES = new Set([
  'InlineCode', 'FencedCode', 'CodeBlock', 'CodeText', 'HTMLBlock', 'HTMLTag', 'MDXJsxTextComponent', 'MDXImport',
  'MDXExport', 'URL', 'Autolink', 'CommentBlock', 'Comment', 'LinkMark', 'CodeMark', 'Image', 'WikiEmbed',
]);

const sameWords = (a: readonly SpellWord[], b: readonly SpellWord[]) =>
  a.length === b.length && a.every((w, i) => w.from === b[i].from && w.to === b[i].to && w.word === b[i].word);

const WORD = /\p{L}+(?:['’]\p{L}+)*/gu;
const MIN_LENGTH = 3;

/** The end of the frontmatter (after its closing line), or 0 when the document has none. */
function frontmatterEnd(doc: Text): number {
  if (doc.lines < 2 || doc.line(1).text.trim() !== '---') return 0;
  for (let n = 2; n <= doc.lines; n++) {
    const line = doc.line(n);
    const trimmed = line.text.trim();
    if (trimmed === '---' || trimmed === '...') return line.to;
  }
  return 0;
}

/** The words of the visible text worth checking, in text order. */
export function collectSpellWords(view: EditorView): SpellWord[] {
  const { state } = view;
  const excluded: [number, number][] = [];
  const fmEnd = frontmatterEnd(state.doc);
  if (fmEnd > 0) excluded.push([0, fmEnd]);
  const tree = syntaxTree(state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from, to,
      enter(node) {
        if (!EXCLUDED_NODES.has(node.name)) return;
        excluded.push([node.from, node.to]);
        return false;
      },
    });
  }
  excluded.sort((a, b) => a[0] - b[0]);
  const words: SpellWord[] = [];
  for (const { from, to } of view.visibleRanges) {
    const text = state.sliceDoc(from, to);
    let skip = 0;
    for (const match of text.matchAll(WORD)) {
      if (match[0].length < MIN_LENGTH) continue;
      const start = from + match.index;
      const end = start + match[0].length;
      while (skip < excluded.length && excluded[skip][1] <= start) skip++;
      let hit = false;
      for (let i = skip; i < excluded.length && excluded[i][0] < end; i++) {
        if (excluded[i][1] > start) {
          hit = true;
          break;
        }
      }
      if (!hit) words.push({ from: start, to: end, word: match[0] });
    }
  }
  return words;
}

/** When checks run, after the view is created, after typing and after scrolling. */
export const CHECK_DELAYS = { created: 120, typed: 600, scrolled: 150 };

export interface SpellcheckOptions {
  /** Read at each check: whether the view's note is checked at all. */
  enabled: (view: EditorView) => boolean;
  /** The checker; the core's by default. */
  check?: (words: string[]) => Promise<number[]>;
}

function installStyle(): void {
  if (typeof document === 'undefined' || document.getElementById('vk-spellcheck-style')) return;
  const style = document.createElement('style');
  style.id = 'vk-spellcheck-style';
  // A wavy line, not a background, so it shows over prose in any theme; a thicker line would only make the
  // wave larger. Longhands: WebKit reads the shorthand's line values only, and drops the whole declaration.
  style.textContent = `.vk-misspelled {
  text-decoration-line: underline;
  text-decoration-style: wavy;
  text-decoration-color: var(--danger, #e5534b);
  text-decoration-thickness: 1px;
  text-underline-offset: 2px;
  text-decoration-skip-ink: none;
}
@supports (color: color-mix(in srgb, red 50%, transparent)) {
  .vk-misspelled { text-decoration-color: color-mix(in srgb, var(--danger, #e5534b) 72%, transparent); }
}`;
  document.head.appendChild(style);
}

/** Whether the syntax tree grew over visible lines it did not reach: code there was taken for prose. */
function parsedIntoView(update: ViewUpdate): boolean {
  const before = syntaxTree(update.startState);
  return before !== syntaxTree(update.state) && before.length < update.view.viewport.to;
}

export function spellcheckExtension({ enabled, check = (words) => commands.spellCheck(words) }: SpellcheckOptions): Extension {
  const plugin = ViewPlugin.fromClass(class {
    timer: ReturnType<typeof setTimeout> | null = null;
    run = 0;

    constructor(readonly view: EditorView) {
      installStyle();
      this.schedule(CHECK_DELAYS.created);
    }

    update(update: ViewUpdate) {
      if (update.transactions.some((tr) => tr.effects.some((e) => e.is(recheckSpelling)))) {
        this.cancel();
        // Not inside the update cycle: the check may dispatch.
        queueMicrotask(() => void this.check());
      } else if (update.docChanged) {
        this.schedule(CHECK_DELAYS.typed);
      } else if (update.viewportChanged || parsedIntoView(update)) {
        this.schedule(CHECK_DELAYS.scrolled);
      }
    }

    schedule(ms: number) {
      this.cancel();
      this.timer = setTimeout(() => {
        this.timer = null;
        void this.check();
      }, ms);
    }

    cancel() {
      if (this.timer !== null) clearTimeout(this.timer);
      this.timer = null;
    }

    async check() {
      const run = ++this.run;
      const view = this.view;
      const clear = () => {
        if (view.state.field(misspelledWords).length > 0) view.dispatch({ effects: setMisspelled.of([]) });
      };
      if (!enabled(view)) return clear();
      const words = collectSpellWords(view);
      if (words.length === 0) return clear();
      const doc = view.state.doc;
      let wrong: number[];
      try {
        wrong = await check(words.map((w) => w.word));
      } catch {
        return;
      }
      if (run !== this.run || view.state.doc !== doc) return;
      const marked = wrong.filter((i) => i >= 0 && i < words.length).map((i) => words[i]);
      // An unchanged answer redraws nothing.
      if (!sameWords(marked, view.state.field(misspelledWords))) view.dispatch({ effects: setMisspelled.of(marked) });
    }

    destroy() {
      this.cancel();
      this.run++;
    }
  });
  return [misspelledWords, plugin];
}

/** The underlined word at a position, if any. */
export function misspelledAt(view: EditorView, pos: number): SpellWord | undefined {
  return view.state.field(misspelledWords, false)?.find((w) => w.from <= pos && pos <= w.to);
}
