// Marks on syntax the site will not render, with a title that says why, in every mode. Only the features
// the site's dialect reports as not rendered are looked for, and only in view.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { Decoration, type EditorView } from '@codemirror/view';
import { type DialectFeature, type DialectView, featureOn } from '../store';
import { DecorationCollector, livePlugin } from './reveal';

const CORRECT_IT = ' If Velk has this wrong, correct it in Settings > Content.';

const WARNINGS: Record<DialectFeature, string> = {
  callouts: 'Your site has no plugin for callouts, so it shows this as a plain quote.',
  highlights: 'Your site has no plugin for highlights, so it shows the equals signs.',
  comments: 'Your site does not remove %% comments, so this one will be visible on the page.',
  wikilinks: 'Your site has no plugin for wikilinks, so it shows the brackets as text.',
  embeds: 'Your site has no plugin for embeds, so it shows this as text or a broken image.',
  imageGrids: 'Your site has no plugin for image grids, so it shows these images one after another.',
  math: 'Your site has no plugin for math, so it shows the TeX instead of an equation.',
  directives: 'Your site has no plugin for ::: blocks, so it shows the colons as text.',
  mermaid: 'Your site has no plugin for Mermaid, so it shows this diagram as code.',
  headingIds: 'Your site has no plugin for heading ids, so it shows the {#id} in the heading.',
};

const DROPPED_DIRECTIVES =
  'Your site reads ::: blocks but has no plugin to show them, so this block is left off the page.';

/** The warning for a feature the site does not render. */
export function unrenderedWarning(feature: DialectFeature, dialect: DialectView | null): string {
  const text =
    feature === 'directives' && dialect?.features?.directives?.note === 'dropped' ? DROPPED_DIRECTIVES : WARNINGS[feature];
  return text + CORRECT_IT;
}

/** Patterns found on one line of text (code spans blanked), with the feature they belong to. */
const INLINE_PATTERNS: [DialectFeature, RegExp][] = [
  ['comments', /%%.*?%%/g],
  ['highlights', /==(?:(?!==)[^\n])+==/g],
  ['math', /\$\$.*?\$\$|(?<![\\$\w])\$(?!\$)[^$\n]*?[\\^_{}][^$\n]*?\$/g],
];
const WIKI = /(!?)\[\[[^[\]\n]+\]\](?!\()/g;
const CALLOUT = /^(?:\s*>\s?)+(\[![^\]\s]+\][+-]?)/;
const DIRECTIVE = /^\s*(:{2,}[A-Za-z][\w-]*)/;
const HEADING_ID = /\{#[^}]*\}\s*$/;

function marksFor(dialect: DialectView | null) {
  const cache = new Map<string, Decoration>();
  return (feature: DialectFeature, line: boolean) => {
    const key = `${feature}${line}`;
    let deco = cache.get(key);
    if (!deco) {
      const spec = { class: line ? 'cm-vk-unrendered-line' : 'cm-vk-unrendered', attributes: { title: unrenderedWarning(feature, dialect) } };
      deco = line ? Decoration.line(spec) : Decoration.mark(spec);
      cache.set(key, deco);
    }
    return deco;
  };
}

/** The line's text with inline code blanked, or null when the line lies in code or frontmatter. */
function scannableText(state: EditorState, from: number, to: number, text: string): string | null {
  let blanked = text;
  let skip = false;
  syntaxTree(state).iterate({
    from,
    to,
    enter: (ref) => {
      if (ref.name === 'FencedCode' || ref.name === 'CodeBlock' || ref.name === 'Frontmatter' || ref.name === 'CommentBlock') {
        skip = true;
        return false;
      }
      if (ref.name === 'InlineCode') {
        const a = Math.max(ref.from, from) - from;
        const b = Math.min(ref.to, to) - from;
        blanked = blanked.slice(0, a) + ' '.repeat(b - a) + blanked.slice(b);
        return false;
      }
      return undefined;
    },
  });
  return skip ? null : blanked;
}

/** The unrendered marks for the given dialect (nothing when it renders everything). */
export function unrenderedMarks(dialect: DialectView | null) {
  const off = (Object.keys(WARNINGS) as DialectFeature[]).filter((f) => !featureOn(dialect, f));
  if (off.length === 0) return [];
  const isOff = new Set(off);
  const mark = marksFor(dialect);
  return livePlugin((view: EditorView) => {
    const { state } = view;
    const out = new DecorationCollector();
    for (const visible of view.visibleRanges) {
      for (let pos = visible.from; pos <= visible.to; ) {
        const line = state.doc.lineAt(pos);
        pos = line.to + 1;
        const fence = /^\s{0,3}(?:```|~~~)\s*(mermaid|embed)\b/.exec(line.text);
        if (fence) {
          const feature = fence[1] === 'mermaid' ? 'mermaid' : 'embeds';
          if (isOff.has(feature)) out.add(line.from, line.from, mark(feature, true));
          continue;
        }
        const text = scannableText(state, line.from, line.to, line.text);
        if (text === null) continue;
        for (const [feature, pattern] of INLINE_PATTERNS) {
          if (!isOff.has(feature)) continue;
          for (const m of text.matchAll(pattern)) out.add(line.from + m.index, line.from + m.index + m[0].length, mark(feature, false));
        }
        if (isOff.has('wikilinks') || isOff.has('embeds')) {
          for (const m of text.matchAll(WIKI)) {
            const feature = m[1] ? 'embeds' : 'wikilinks';
            if (isOff.has(feature)) out.add(line.from + m.index, line.from + m.index + m[0].length, mark(feature, false));
          }
        }
        const callout = isOff.has('callouts') ? CALLOUT.exec(text) : null;
        if (callout) {
          const at = callout.index + callout[0].length - callout[1].length;
          out.add(line.from + at, line.from + at + callout[1].length, mark('callouts', false));
        }
        const directive = isOff.has('directives') ? DIRECTIVE.exec(text) : null;
        if (directive) {
          const at = directive[0].length - directive[1].length;
          out.add(line.from + at, line.from + directive[0].length, mark('directives', false));
        }
        const headingId = isOff.has('headingIds') && /^\s{0,3}#{1,6}\s/.test(text) ? HEADING_ID.exec(text) : null;
        if (headingId) out.add(line.from + headingId.index, line.to, mark('headingIds', false));
      }
    }
    return out.finish();
  }, false);
}
