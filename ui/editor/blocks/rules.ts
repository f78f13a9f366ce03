// Horizontal rules drawn as a line, footnote references as small links to their definitions, and ":link"
// directives with a web address as links; each gives way to its source where the selection touches it.
import { syntaxTree } from '@codemirror/language';
import type { EditorState, Range } from '@codemirror/state';
import { Decoration, type EditorView, WidgetType } from '@codemirror/view';
import { commands } from '../../lib/commands';
import { livePlugin, selectionTouches } from '../live/reveal';

/** Where the frontmatter ends (0 when there is none): only a first line of exactly "---" opens it. */
export function frontmatterEnd(state: EditorState): number {
  if (state.doc.lines < 2 || !/^---\s*$/.test(state.doc.line(1).text)) return 0;
  for (let n = 2; n <= state.doc.lines; n++) {
    const line = state.doc.line(n);
    if (/^(?:---|\.\.\.)$/.test(line.text.trimEnd())) return line.to;
  }
  return 0;
}

class RuleWidget extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    const wrap = document.createElement('span');
    wrap.className = 'cm-hr-wrap';
    wrap.setAttribute('aria-hidden', 'true');
    wrap.appendChild(document.createElement('span')).className = 'cm-hr-rule';
    (wrap.firstChild as HTMLElement).style.display = 'block';
    return wrap;
  }
}

class FootnoteRef extends WidgetType {
  constructor(readonly id: string) {
    super();
  }
  eq(other: FootnoteRef) {
    return other.id === this.id;
  }
  toDOM() {
    const a = document.createElement('a');
    a.className = 'cm-footnote-ref';
    a.href = `#fn-${encodeURIComponent(this.id)}`;
    a.textContent = this.id;
    a.title = `Footnote ${this.id}`;
    a.addEventListener('click', (event) => event.preventDefault());
    return a;
  }
  ignoreEvent() {
    return false;
  }
}

class DirectiveLink extends WidgetType {
  constructor(readonly label: string, readonly address: string) {
    super();
  }
  eq(other: DirectiveLink) {
    return other.label === this.label && other.address === this.address;
  }
  toDOM() {
    const a = document.createElement('a');
    a.className = 'cm-directive-link';
    a.href = this.address;
    a.title = this.address;
    a.textContent = this.label;
    a.addEventListener('mousedown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      void commands.openUrl(this.address).catch(() => {});
    });
    a.addEventListener('click', (event) => event.preventDefault());
    return a;
  }
  ignoreEvent() {
    return true;
  }
}

const RULE_LINE = /^ {0,3}([-*_])(?:\s*\1){2,}\s*$/;
const DEFINITION = /^(\[\^([^\s\]:]+)\]:|\^([^\s:]+):) ?/;
const REFERENCE = /\[\^([^\s\]]+)\](?!:)/g;
const LINK_DIRECTIVE = /:link\[?([^{\n]*?)\]?\{id=([^\s}]+)\}/g;

const rule = Decoration.replace({ widget: new RuleWidget() });

/** The decorations of the visible lines, sorted, overlapping and empty ones dropped. */
export function ruleAndFootnoteRanges(view: EditorView): Range<Decoration>[] {
  const { state } = view;
  const fmEnd = frontmatterEnd(state);
  const tree = syntaxTree(state);
  const ranges: Range<Decoration>[] = [];
  const ruled = new Set<number>();
  const addRule = (lineFrom: number, lineTo: number) => {
    if (ruled.has(lineFrom) || lineFrom <= fmEnd && fmEnd > 0 || selectionTouches(state, lineFrom, lineTo)) return;
    ruled.add(lineFrom);
    ranges.push(rule.range(lineFrom, lineTo));
  };
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        if (ref.name === 'HorizontalRule') {
          const line = state.doc.lineAt(ref.from);
          addRule(line.from, line.to);
        }
        return ref.name === 'FencedCode' || ref.name === 'CodeBlock' || ref.name === 'Paragraph' ? false : undefined;
      },
    });
    for (let pos = Math.max(from, fmEnd > 0 ? fmEnd + 1 : 0); pos <= to; ) {
      const line = state.doc.lineAt(pos);
      pos = line.to + 1;
      if (RULE_LINE.test(line.text)) {
        const node = tree.resolveInner(line.from, 1);
        if (!/Code|Frontmatter/.test(node.name) && node.parent?.name !== 'FencedCode') addRule(line.from, line.to);
        continue;
      }
      const def = DEFINITION.exec(line.text);
      if (def) {
        const id = def[2] ?? def[3];
        ranges.push(Decoration.mark({ class: 'cm-footnote-def-mark', attributes: { id: `fn-${id}` } }).range(line.from, line.from + def[1].length));
        continue;
      }
      if (line.text.includes('[^')) {
        for (const m of line.text.matchAll(REFERENCE)) {
          const start = line.from + m.index!;
          const end = start + m[0].length;
          if (!selectionTouches(state, start, end)) ranges.push(Decoration.replace({ widget: new FootnoteRef(m[1]) }).range(start, end));
        }
      }
      if (line.text.includes(':link')) {
        for (const m of line.text.matchAll(LINK_DIRECTIVE)) {
          const label = m[1].replace(/^\[|\]$/g, '').trim();
          if (!label || !/^https?:\/\//i.test(m[2])) continue;
          const start = line.from + m.index!;
          const end = start + m[0].length;
          if (!selectionTouches(state, start, end)) ranges.push(Decoration.replace({ widget: new DirectiveLink(label, m[2]) }).range(start, end));
        }
      }
    }
  }
  ranges.sort((a, b) => a.from - b.from || a.to - b.to);
  const kept: Range<Decoration>[] = [];
  let end = -1;
  for (const r of ranges) {
    if (r.from < end || (r.from === r.to && r.value.point)) continue;
    kept.push(r);
    end = Math.max(end, r.to);
  }
  return kept;
}

/** Rules, footnotes and link directives over the visible lines. */
export const ruleAndFootnoteDecorations = livePlugin((view) => Decoration.set(ruleAndFootnoteRanges(view), true));
