// Completion while a link is typed: after "[[" the site's pages, inserted as a standard Markdown link; after
// "](" their destinations; after "](#" the headings of this note. It is the editor's only completion source.
import {
  acceptCompletion, autocompletion, type Completion, type CompletionContext, type CompletionResult,
} from '@codemirror/autocomplete';
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Extension, Prec } from '@codemirror/state';
import { EditorView, keymap } from '@codemirror/view';
import { headingOutline } from '../markdown/outline';

/** A page a link can lead to. */
export interface LinkTarget {
  /** The last path segment without its extension, or for an index note its folder's name. */
  name: string;
  title: string;
  relPath: string;
  /** The page's route; "" when its collection has none. */
  url: string;
  /** The link destination in the site's link form. */
  dest: string;
}

export const MAX_OPTIONS = 50;
const FRONTMATTER_SCAN = 20_000;
const FRONTMATTER = /^---\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/;
const CODE = new Set(['InlineCode', 'FencedCode', 'CodeBlock', 'CodeText']);

/** Whether completion must stay quiet at `pos`: inside code or inside the frontmatter. */
function quietAt(state: EditorState, pos: number): boolean {
  const head = FRONTMATTER.exec(state.sliceDoc(0, Math.min(FRONTMATTER_SCAN, state.doc.length)));
  if (head && pos < head[0].length) return true;
  for (let node: ReturnType<ReturnType<typeof syntaxTree>['resolveInner']> | null = syntaxTree(state).resolveInner(pos, -1); node; node = node.parent) {
    if (CODE.has(node.name)) return true;
  }
  return false;
}

/** The first 50 of `targets` ranked by `rank` (lower first; null leaves a target out), then by shorter title,
 * then by title. An empty query keeps index order. */
export function rankTargets(targets: LinkTarget[], query: string, rank: (t: LinkTarget, q: string) => number | null): LinkTarget[] {
  const q = query.toLowerCase();
  if (q === '') return targets.slice(0, MAX_OPTIONS);
  const ranked: { t: LinkTarget; r: number }[] = [];
  for (const t of targets) {
    const r = rank(t, q);
    if (r !== null) ranked.push({ t, r });
  }
  ranked.sort((a, b) => a.r - b.r || a.t.title.length - b.t.title.length || a.t.title.localeCompare(b.t.title));
  return ranked.slice(0, MAX_OPTIONS).map((x) => x.t);
}

export function wikiRank(t: LinkTarget, q: string): number | null {
  const title = t.title.toLowerCase();
  const name = t.name.toLowerCase();
  if (title.startsWith(q)) return 0;
  if (title.includes(q)) return 1;
  if (name.startsWith(q)) return 2;
  if (name.includes(q)) return 3;
  if (t.relPath.toLowerCase().includes(q)) return 4;
  return null;
}

export function destinationRank(t: LinkTarget, q: string): number | null {
  const url = t.url.toLowerCase();
  const dest = t.dest.toLowerCase();
  const title = t.title.toLowerCase();
  if (url.startsWith(q) || dest.startsWith(q)) return 0;
  if (title.startsWith(q)) return 1;
  if (title.includes(q)) return 2;
  if (url.includes(q) || dest.includes(q)) return 3;
  if (t.relPath.toLowerCase().includes(q)) return 4;
  return null;
}

/** Link text with every "[" and "]" escaped, so it cannot close the link early. */
export const escapeLinkText = (text: string) => text.replace(/[[\]]/g, '\\$&');

function wikiCompletion(context: CompletionContext, targets: LinkTarget[]): CompletionResult | null {
  const before = context.matchBefore(/\[\[[^[\]]*$/);
  if (!before) return null;
  const query = before.text.slice(2);
  if (query.includes('|') || quietAt(context.state, context.pos)) return null;
  const options: Completion[] = rankTargets(targets, query, wikiRank).map((t) => ({
    label: t.title,
    detail: t.dest,
    apply: (view, _completion, from, to) => {
      const after = view.state.sliceDoc(to, to + 2);
      const end = to + (after.startsWith(']]') ? 2 : after.startsWith(']') ? 1 : 0);
      const insert = `[${escapeLinkText(t.title)}](${t.dest})`;
      view.dispatch({ changes: { from, to: end, insert }, selection: { anchor: from + insert.length }, userEvent: 'input.complete' });
    },
  }));
  return { from: before.from, to: context.pos, options, filter: false };
}

function headingCompletion(context: CompletionContext, from: number, query: string): CompletionResult {
  const q = query.toLowerCase();
  const options: Completion[] = headingOutline(context.state.doc.toString())
    .filter((h) => q === '' || h.anchor.includes(query) || h.text.toLowerCase().includes(q))
    .slice(0, MAX_OPTIONS)
    .map((h) => ({ label: h.text, detail: `#${h.anchor}`, apply: `#${h.anchor}` }));
  return { from, to: context.pos, options, filter: false };
}

function destinationCompletion(context: CompletionContext, targets: LinkTarget[]): CompletionResult | null {
  const before = context.matchBefore(/(?:^|[^!\\])\[[^\]]*\]\([^\s()]*$/);
  if (!before) return null;
  const open = before.text.lastIndexOf('](');
  const from = before.from + open + 2;
  const query = before.text.slice(open + 2);
  if (quietAt(context.state, context.pos)) return null;
  if (query.startsWith('#')) return headingCompletion(context, from, query.slice(1));
  if (/^[a-z][a-z0-9+.-]*:/i.test(query) || query.startsWith('//')) return null;
  const options: Completion[] = rankTargets(targets, query, destinationRank).map((t) => ({
    label: t.dest,
    detail: t.title,
    apply: (view, _completion, start, to) => {
      const close = view.state.sliceDoc(to, to + 1) === ')' ? '' : ')';
      view.dispatch({
        changes: { from: start, to, insert: t.dest + close },
        selection: { anchor: start + t.dest.length },
        userEvent: 'input.complete',
      });
    },
  }));
  return { from, to: context.pos, options, filter: false };
}

/** The completion source over the targets `list` gives; only targets with a page address are offered. */
export function linkCompletionSource(list: () => LinkTarget[]) {
  return (context: CompletionContext): CompletionResult | null => {
    const targets = () => list().filter((t) => t.url !== '');
    return wikiCompletion(context, targets()) ?? destinationCompletion(context, targets());
  };
}

// The options look like the link picker's rows: the title, then where the link will point, faint.
const completionTheme = EditorView.baseTheme({
  '.cm-tooltip.cm-tooltip-autocomplete': {
    background: 'var(--modal-surface, var(--bg-1))',
    border: '1px solid var(--modal-border, var(--border))',
    borderRadius: '8px',
    boxShadow: 'var(--shadow-3)',
    padding: '4px',
  },
  '.cm-tooltip.cm-tooltip-autocomplete > ul': { fontFamily: 'inherit', maxHeight: '18em', maxWidth: 'min(560px, 90vw)' },
  '.cm-tooltip.cm-tooltip-autocomplete > ul > li': {
    display: 'flex',
    alignItems: 'baseline',
    gap: '10px',
    padding: '6px 10px',
    borderRadius: '6px',
    color: 'var(--text)',
  },
  '.cm-tooltip.cm-tooltip-autocomplete > ul > li[aria-selected]': { background: 'var(--bg-active)', color: 'var(--text)' },
  // The title keeps its room; a long destination gives way first.
  '.cm-tooltip-autocomplete .cm-completionLabel': { flex: '0 1 auto', minWidth: '0', overflow: 'hidden', textOverflow: 'ellipsis' },
  '.cm-tooltip-autocomplete .cm-completionDetail': {
    flex: '0 100 auto',
    minWidth: '0',
    marginLeft: '0',
    color: 'var(--text-faint)',
    fontSize: '12px',
    fontStyle: 'normal',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
  },
});

/** Link completion for a note. */
export function linkCompletion(list: () => LinkTarget[]): Extension {
  return [
    completionTheme,
    autocompletion({ override: [linkCompletionSource(list)], icons: false, maxRenderedOptions: MAX_OPTIONS, activateOnTyping: true }),
    Prec.high(keymap.of([{ key: 'Tab', run: acceptCompletion }])),
  ];
}
