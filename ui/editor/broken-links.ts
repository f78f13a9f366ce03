// Marks on links that go nowhere: a site-absolute link to a page the site does not have, and a link to an
// anchor of this page that no heading, "{#id}" or id attribute gives. Only the visible ranges are looked at.
// The marks are made again at once after a scroll or a change of the site's pages; while the user types they
// move with the text and are made again after a pause, since the anchors come from the whole note.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Extension, RangeSetBuilder, StateEffect } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView, ViewPlugin, type ViewUpdate } from '@codemirror/view';
import { headingOutline } from '../markdown/outline';
import { headingSlug } from '../markdown/plain-text';

export const BROKEN_PAGE_TITLE = 'No page on your site has this address. It may have been renamed or deleted.';
export const BROKEN_ANCHOR_TITLE = 'No heading on this page has this anchor, so the link goes nowhere.';

/** Asks for the marks to be made again (the site's pages changed). */
export const recheckLinks = StateEffect.define<null>();

export interface LinkCheckOptions {
  /** Whether a site-absolute address names no page of the site; null when the site's pages are unknown. */
  brokenSiteLink: () => ((href: string) => boolean) | null;
}

const pageMark = Decoration.mark({ class: 'cm-vk-broken-link', attributes: { title: BROKEN_PAGE_TITLE } });
const anchorMark = Decoration.mark({ class: 'cm-vk-broken-link', attributes: { title: BROKEN_ANCHOR_TITLE } });

/** Every anchor this note gives: its headings' anchors, "{#id}" marks and id attributes. */
export function noteAnchors(text: string): Set<string> {
  const anchors = new Set(headingOutline(text).map((h) => h.anchor));
  for (const m of text.matchAll(/\{#([^}\s]+)\}/g)) anchors.add(m[1]);
  for (const m of text.matchAll(/\bid\s*=\s*["']([^"']+)["']/g)) anchors.add(m[1]);
  return anchors;
}

function decode(text: string): string {
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

interface Found {
  from: number;
  to: number;
  kind: 'page' | 'anchor';
}

/** The broken links among the links and reference definitions in `ranges`. */
export function brokenLinks(state: EditorState, ranges: readonly { from: number; to: number }[], brokenSite: ((href: string) => boolean) | null): Found[] {
  const found: Found[] = [];
  let anchors: Set<string> | null = null;
  const tree = syntaxTree(state);
  for (const { from, to } of ranges) {
    tree.iterate({
      from, to,
      enter(node) {
        if (node.name !== 'Link' && node.name !== 'LinkReference') return;
        const url = node.node.getChild('URL');
        if (!url) return false;
        const href = state.sliceDoc(url.from, url.to).replace(/^<|>$/g, '');
        // A link's whole span is marked: away from the cursor only its text shows.
        const span = node.name === 'Link' ? { from: node.from, to: node.to } : { from: url.from, to: url.to };
        if (href.startsWith('/') && brokenSite?.(href)) {
          found.push({ ...span, kind: 'page' });
        } else if (node.name === 'Link' && href.startsWith('#') && href.length > 1) {
          anchors ??= noteAnchors(state.doc.toString());
          const anchor = decode(href.slice(1));
          if (!anchors.has(anchor) && !anchors.has(headingSlug(anchor))) found.push({ ...span, kind: 'anchor' });
        }
        return false;
      },
    });
  }
  return found;
}

/** How long after the last edit the marks are made again. */
export const LINK_RECHECK_MS = 300;

// Longhands: WebKit reads the shorthand's line values only, and drops the whole declaration.
const theme = EditorView.baseTheme({
  '.cm-vk-broken-link': {
    textDecorationLine: 'underline',
    textDecorationStyle: 'dashed',
    textDecorationColor: 'var(--danger, #e5534b)',
    textDecorationThickness: '1px',
    textUnderlineOffset: '3px',
  },
});

export function brokenLinkMarks(options: LinkCheckOptions): Extension {
  return [theme, ViewPlugin.fromClass(class {
    decorations: DecorationSet;
    timer: ReturnType<typeof setTimeout> | null = null;

    constructor(readonly view: EditorView) {
      this.decorations = this.build(view);
    }

    update(update: ViewUpdate) {
      const asked = update.transactions.some((tr) => tr.effects.some((e) => e.is(recheckLinks)));
      // The parser works in the background: a tree that grew may hold links the last pass did not see.
      const parsed = syntaxTree(update.startState) !== syntaxTree(update.state);
      if (asked || (update.viewportChanged && !update.docChanged)) {
        this.cancel();
        this.decorations = this.build(update.view);
      } else if (update.docChanged || parsed) {
        this.decorations = this.decorations.map(update.changes);
        this.cancel();
        this.timer = setTimeout(() => {
          this.timer = null;
          this.view.dispatch({ effects: recheckLinks.of(null) });
        }, LINK_RECHECK_MS);
      }
    }

    cancel() {
      if (this.timer !== null) clearTimeout(this.timer);
      this.timer = null;
    }

    destroy() {
      this.cancel();
    }

    build(view: EditorView): DecorationSet {
      const builder = new RangeSetBuilder<Decoration>();
      const seen = new Set<number>();
      for (const f of brokenLinks(view.state, view.visibleRanges, options.brokenSiteLink())) {
        if (seen.has(f.from)) continue;
        seen.add(f.from);
        builder.add(f.from, f.to, f.kind === 'page' ? pageMark : anchorMark);
      }
      return builder.finish();
    }
  }, { decorations: (plugin) => plugin.decorations })];
}
