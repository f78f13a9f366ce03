// Components drawn as chips and the leading imports as one strip; the source shows again while the
// selection touches it.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Extension, Facet, type Range, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, WidgetType } from '@codemirror/view';
import { moduleImports } from '../../frontmatter/config/imports';
import { catalogueNames, diagnostics, DIAG_TITLES, type DiagKind } from './diagnostics';
import { MDX_NODES } from './grammar';
import { parseTag, type ParsedTag } from './tags';
import { isProseEdit, parsedTo } from './changes';

/** Lines marked active at most, for one touched component. */
const ACTIVE_LINES = 400;
const VALUE_CUT = 24;

/** What a press on a chip asks of the host: edit the component written at `from`..`to`. */
export interface ChipPress {
  from: number;
  to: number;
  text: string;
}

/** The host's answer to a chip press; without one, a press reveals the source. */
export const chipPressHandler = Facet.define<(view: EditorView, press: ChipPress) => void, ((view: EditorView, press: ChipPress) => void) | null>({
  combine: (values) => values[0] ?? null,
});

const isMac = () => typeof navigator !== 'undefined' && /Mac/.test(navigator.platform);
export const revealGesture = () => (isMac() ? 'Option-click' : 'Alt-click');

const cut = (text: string) => (text.length > VALUE_CUT ? `${text.slice(0, VALUE_CUT)}…` : text);

/** The props a block chip shows: up to three, then "+n". */
export function chipProps(tag: ParsedTag): string[] {
  const shown = tag.attrs.slice(0, 3).map((a) =>
    a.value.kind === 'boolean' ? a.name : a.value.kind === 'expression' ? `${a.name}={…}` : `${a.name}=${cut(a.value.text)}`);
  if (tag.attrs.length > 3) shown.push(`+${tag.attrs.length - 3}`);
  return shown;
}

/** The words a chip is read out as. */
export function chipLabel(tag: ParsedTag): string {
  const n = tag.attrs.length;
  const name = tag.fragment ? 'Fragment' : tag.name;
  return `${name} component, ${n} ${n === 1 ? 'prop' : 'props'}. Click to edit, ${revealGesture()} to reveal.`;
}

function revealAt(view: EditorView, pos: number) {
  view.dispatch({ selection: { anchor: pos }, scrollIntoView: true });
  view.focus();
}

class ChipWidget extends WidgetType {
  constructor(
    readonly text: string,
    readonly from: number,
    readonly inline: boolean,
    readonly lines: number | null,
    readonly diag: DiagKind | null,
    /** How far into its first line the component starts (indentation). */
    readonly indent = 0,
  ) {
    super();
  }

  eq(other: ChipWidget): boolean {
    return other.text === this.text && other.from === this.from && other.inline === this.inline && other.lines === this.lines && other.diag === this.diag;
  }

  toDOM(view: EditorView): HTMLElement {
    const tag = parseTag(this.text, 0);
    const chip: HTMLElement = document.createElement(this.inline ? 'span' : 'div');
    chip.className = `cm-mdx-chip ${this.inline ? 'cm-mdx-chip-inline' : 'cm-mdx-chip-block'}`;
    if (this.diag) {
      chip.classList.add('cm-mdx-diag', `cm-mdx-diag-${this.diag}`);
      chip.title = DIAG_TITLES[this.diag];
    }
    chip.setAttribute('role', 'button');
    if (tag) chip.setAttribute('aria-label', chipLabel(tag));
    const icon = chip.appendChild(document.createElement('span'));
    icon.className = 'cm-mdx-chip-icon';
    icon.textContent = '◇';
    const name = chip.appendChild(document.createElement('span'));
    name.className = 'cm-mdx-chip-name';
    name.textContent = tag?.fragment ? '<>' : (tag?.name ?? '?');
    const details: string[] = [];
    if (tag && this.inline) {
      const first = tag.attrs.find((a) => a.value.kind === 'string');
      if (first && first.value.kind === 'string') details.push(first.value.text);
    } else if (tag) details.push(...chipProps(tag));
    for (const text of details) {
      const span = chip.appendChild(document.createElement('span'));
      span.className = 'cm-mdx-chip-prop';
      span.textContent = text;
    }
    if (this.lines !== null) {
      // The size of the content, set apart from the props it follows.
      const span = chip.appendChild(document.createElement('span'));
      span.className = 'cm-mdx-chip-lines';
      span.textContent = this.lines === 1 ? '1 line' : `${this.lines} lines`;
    }
    const reveal = chip.appendChild(document.createElement('button'));
    reveal.type = 'button';
    reveal.className = 'cm-mdx-chip-reveal';
    reveal.textContent = '</>';
    reveal.title = `Reveal raw JSX (${revealGesture()})`;
    chip.addEventListener('mousedown', (event) => {
      event.preventDefault();
      // The widget may have moved with the text since it was drawn: ask the view where it is now.
      const from = view.posAtDOM(chip) + this.indent;
      const handler = view.state.facet(chipPressHandler);
      if (event.button !== 0 || event.altKey || event.target === reveal || !tag || tag.fragment || !handler) {
        revealAt(view, from);
        return;
      }
      handler(view, { from, to: from + this.text.length, text: this.text });
    });
    return chip;
  }

  ignoreEvent(): boolean {
    return true;
  }
}

class StripWidget extends WidgetType {
  constructor(readonly names: string[], readonly count: number, readonly from: number) {
    super();
  }

  eq(other: StripWidget): boolean {
    return other.from === this.from && other.count === this.count && other.names.join() === this.names.join();
  }

  toDOM(view: EditorView): HTMLElement {
    const strip = document.createElement('div');
    strip.className = 'cm-mdx-strip';
    strip.setAttribute('role', 'button');
    const count = strip.appendChild(document.createElement('span'));
    count.className = 'cm-mdx-strip-count';
    count.textContent = `${this.count} ${this.count === 1 ? 'import' : 'imports'}`;
    for (const name of this.names.slice(0, 6)) {
      const span = strip.appendChild(document.createElement('span'));
      span.className = 'cm-mdx-strip-name';
      span.textContent = name;
    }
    if (this.names.length > 6) {
      const more = strip.appendChild(document.createElement('span'));
      more.className = 'cm-mdx-strip-name';
      more.textContent = `+${this.names.length - 6}`;
    }
    strip.addEventListener('mousedown', (event) => {
      event.preventDefault();
      revealAt(view, view.state.doc.lineAt(view.posAtDOM(strip)).to);
    });
    return strip;
  }

  ignoreEvent(): boolean {
    return true;
  }
}

/** The names a statement imports (local names) or exports. */
function statementNames(text: string): string[] {
  const names = moduleImports(text).flatMap((entry) => entry.names.map((n) => n.local));
  if (names.length) return names;
  const exported = /^export\s+(?:default\s+)?(?:async\s+)?(?:const|let|var|function\*?|class)\s+([\w$]+)/.exec(text);
  return exported ? [exported[1]] : [];
}

const touches = (state: EditorState, from: number, to: number) => state.selection.ranges.some((r) => r.from <= to && r.to >= from);

const COMPONENTS = new Set<string>([MDX_NODES.block, MDX_NODES.selfClosing]);
const activeLine = Decoration.line({ class: 'cm-mdx-active' });
const esmLine = Decoration.line({ class: 'cm-mdx-esm' });
const esmActiveLine = Decoration.line({ class: 'cm-mdx-esm cm-mdx-active' });
const expressionLine = Decoration.line({ class: 'cm-mdx-expression' });
const degradedLine = Decoration.line({ class: 'cm-mdx-degraded', attributes: { title: 'Unclosed component tag: chip disabled, shown as raw text' } });

interface ChipSets {
  replace: DecorationSet;
  lines: DecorationSet;
  /** The components and strip, and which of them the selection touches, to tell when to draw again. */
  targets: Target[];
  touched: string;
  /** How far the syntax tree reached when drawn. */
  parsed: number;
}

function lineMarks(state: EditorState, from: number, to: number, deco: Decoration, out: Range<Decoration>[], limit = Infinity) {
  const first = state.doc.lineAt(from).number;
  const last = Math.min(state.doc.lineAt(to).number, first + limit - 1);
  for (let n = first; n <= last; n++) out.push(deco.range(state.doc.line(n).from));
}

/** A component or the strip: where it is, and whether a cursor resting at its start touches it. */
type Target = [from: number, to: number, strip: boolean];

const isTouched = (state: EditorState, [from, to, strip]: Target) =>
  strip ? state.selection.ranges.some((r) => r.to > from && r.from <= to) : touches(state, from, to);

/** Which of the note's components and strip the selection touches. */
const touchedKey = (state: EditorState, targets: Target[]) => targets.map((t) => (isTouched(state, t) ? '1' : '0')).join('');

function build(state: EditorState): ChipSets {
  const replace: Range<Decoration>[] = [];
  const lines: Range<Decoration>[] = [];
  const targets: Target[] = [];
  const diags = new Map(state.field(diagnostics).list.filter((d) => d.kind !== 'unused').map((d) => [d.from, d.kind]));
  const tree = syntaxTree(state);
  let leading = true;
  const run: { from: number; to: number }[] = [];
  for (let node = tree.topNode.firstChild; node; node = node.nextSibling) {
    if (node.name === 'Frontmatter') continue;
    if (node.name === MDX_NODES.esm) {
      if (leading) run.push({ from: node.from, to: node.to });
      else lineMarks(state, node.from, node.to, esmLine, lines);
      continue;
    }
    leading = false;
    if (COMPONENTS.has(node.name)) {
      targets.push([node.from, node.to, false]);
      if (touches(state, node.from, node.to)) {
        lineMarks(state, node.from, node.to, activeLine, lines, ACTIVE_LINES);
        continue;
      }
      const first = state.doc.lineAt(node.from);
      const last = state.doc.lineAt(node.to);
      const nameNode = node.node.getChild('MdxOpenTag')?.getChild('MdxTagName');
      const count = node.name === MDX_NODES.block ? Math.max(0, last.number - first.number - 1) : null;
      const widget = new ChipWidget(state.sliceDoc(node.from, node.to), node.from, false, count === null || count === 0 && first.number === last.number ? null : count,
        nameNode ? (diags.get(nameNode.from) ?? null) : null, node.from - first.from);
      replace.push(Decoration.replace({ widget, block: true }).range(first.from, last.to));
    } else if (node.name === MDX_NODES.unclosed) {
      lineMarks(state, node.from, node.to, degradedLine, lines);
    } else if (node.name === MDX_NODES.flow) {
      lineMarks(state, node.from, node.to, expressionLine, lines);
    } else {
      node.toTree().iterate({
        enter: (ref) => {
          if (ref.name === 'FencedCode' || ref.name === 'InlineCode' || ref.name === 'CodeBlock') return false;
          if (ref.name !== MDX_NODES.inline) return undefined;
          const from = node!.from + ref.from;
          const to = node!.from + ref.to;
          targets.push([from, to, false]);
          if (!touches(state, from, to)) {
            replace.push(Decoration.replace({ widget: new ChipWidget(state.sliceDoc(from, to), from, true, null, null) }).range(from, to));
          }
          return false;
        },
      });
    }
  }
  if (run.length) {
    const from = run[0].from;
    const to = run[run.length - 1].to;
    // A cursor resting just before the strip, where a note opens, leaves it drawn.
    targets.push([from, to, true]);
    if (isTouched(state, [from, to, true])) lineMarks(state, from, to, esmActiveLine, lines);
    else {
      const names = run.flatMap((s) => statementNames(state.sliceDoc(s.from, s.to)));
      const first = state.doc.lineAt(from);
      const last = state.doc.lineAt(to);
      replace.unshift(Decoration.replace({ widget: new StripWidget(names, run.length, from), block: true }).range(first.from, last.to));
    }
  }
  return {
    replace: Decoration.set(replace, true), lines: Decoration.set(lines, true), targets, touched: touchedKey(state, targets), parsed: tree.length,
  };
}

export const chips = StateField.define<ChipSets>({
  create: build,
  update(value, tr) {
    const namesChanged = tr.state.field(catalogueNames) !== tr.startState.field(catalogueNames);
    const diagsChanged = tr.state.field(diagnostics) !== tr.startState.field(diagnostics) && !tr.state.field(diagnostics).mapped;
    if (namesChanged || diagsChanged || !isProseEdit(tr, value.replace) || (syntaxTree(tr.state) !== syntaxTree(tr.startState) && parsedTo(tr) > value.parsed && !tr.docChanged)) {
      return build(tr.state);
    }
    let next = value;
    if (tr.docChanged) {
      const targets = value.targets.map(([from, to, strip]): Target => [tr.changes.mapPos(from, 1), tr.changes.mapPos(to, -1), strip]);
      next = { ...value, replace: value.replace.map(tr.changes), lines: value.lines.map(tr.changes), targets, parsed: parsedTo(tr) };
    }
    if ((tr.selection || tr.docChanged) && touchedKey(tr.state, next.targets) !== next.touched) return build(tr.state);
    return next;
  },
  provide: (field) => [
    EditorView.decorations.from(field, (v) => v.replace),
    EditorView.decorations.from(field, (v) => v.lines),
    EditorView.atomicRanges.of((view) => view.state.field(field).replace),
  ],
});

export const mdxChips: Extension = chips;
