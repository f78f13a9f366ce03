// Syntax hiding in live mode: heading marks, emphasis, strikethrough and code marks, link marks and addresses,
// and quote marks are hidden until a selection touches their construct; bullets become glyphs by depth.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { Decoration, type EditorView, WidgetType } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { shownImageSources } from '../images/rows';
import { DecorationCollector, eachInView, livePlugin, selectionTouches, selectionTouchesLine } from './reveal';

const INLINE_MARKS: Record<string, string> = {
  Emphasis: 'EmphasisMark',
  StrongEmphasis: 'EmphasisMark',
  Strikethrough: 'StrikethroughMark',
  InlineCode: 'CodeMark',
};

/** Hides `mark` and one space after it. */
function hideWithSpace(out: DecorationCollector, state: EditorState, mark: SyntaxNode): void {
  const after = state.doc.sliceString(mark.to, mark.to + 1);
  out.hide(mark.from, after === ' ' ? mark.to + 1 : mark.to);
}

/** Whether a link is the bracketed type marker of a callout ("> [!note]" on a quote's first line). */
function isCalloutMarker(state: EditorState, link: SyntaxNode): boolean {
  if (state.doc.sliceString(link.from, link.from + 2) !== '[!') return false;
  for (let up = link.parent; up; up = up.parent) {
    if (up.name === 'Blockquote') return state.doc.lineAt(up.from).number === state.doc.lineAt(link.from).number;
  }
  return false;
}

/** Whether an image's source is shown above its picture, so its marks stay. */
function sourceShown(state: EditorState, image: SyntaxNode): boolean {
  return state.facet(shownImageSources).some((set) => {
    let inside = false;
    set.between(image.from, image.to, () => {
      inside = true;
      return false;
    });
    return inside;
  });
}

function hideLink(out: DecorationCollector, state: EditorState, link: SyntaxNode): void {
  if (selectionTouches(state, link.from, link.to) || isCalloutMarker(state, link)) return;
  if (link.name === 'Image' && sourceShown(state, link)) return;
  // A bare "[text]" that is neither inline nor a reference is shown as written by Markdown renderers too.
  if (!link.getChild('URL') && !link.getChild('LinkLabel')) return;
  for (let child = link.firstChild; child; child = child.nextSibling) {
    if (child.name === 'LinkMark' || child.name === 'URL' || child.name === 'LinkTitle' || child.name === 'LinkLabel') {
      out.hide(child.from, child.to);
    }
  }
  // Spaces between the address and a title, and around them, go with the marks.
  const open = link.getChildren('LinkMark').find((m) => state.doc.sliceString(m.from, m.to) === '(');
  if (open) out.hide(open.from, link.to);
}

function buildHiding(view: EditorView) {
  const { state } = view;
  const out = new DecorationCollector();
  const tree = syntaxTree(state);
  for (const { from, to } of view.visibleRanges) {
    tree.iterate({
      from,
      to,
      enter: (ref) => {
        const name = ref.name;
        if (/^ATXHeading[1-6]$/.test(name)) {
          const mark = ref.node.firstChild;
          if (mark?.name === 'HeaderMark' && !selectionTouchesLine(state, ref.from)) hideWithSpace(out, state, mark);
        } else if (name in INLINE_MARKS) {
          if (selectionTouches(state, ref.from, ref.to)) return name === 'InlineCode' ? false : undefined;
          for (const mark of ref.node.getChildren(INLINE_MARKS[name])) out.hide(mark.from, mark.to);
          if (name === 'InlineCode') return false;
        } else if (name === 'Link' || name === 'Image') {
          hideLink(out, state, ref.node);
        } else if (name === 'QuoteMark') {
          if (!selectionTouchesLine(state, ref.from)) hideWithSpace(out, state, ref.node);
        } else if (name === 'FencedCode' || name === 'CodeBlock' || name === 'Frontmatter' || name === 'HTMLBlock') {
          return false;
        }
        return undefined;
      },
    });
  }
  return out.finish();
}

/** Hides Markdown marks away from the selection; also drawn again when pictures come or go below sources. */
export const syntaxHiding = livePlugin(buildHiding, true, (u) => u.startState.facet(shownImageSources) !== u.state.facet(shownImageSources));

const GLYPHS = ['•', '◦', '▪'];

class BulletWidget extends WidgetType {
  constructor(readonly glyph: string) {
    super();
  }
  eq(other: BulletWidget) {
    return other.glyph === this.glyph;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'cm-vk-bullet';
    span.textContent = this.glyph;
    return span;
  }
}

const bulletWidgets = GLYPHS.map((glyph) => Decoration.replace({ widget: new BulletWidget(glyph) }));

function buildBullets(view: EditorView) {
  const { state } = view;
  const out = new DecorationCollector();
  eachInView(view, new Set(['ListMark']), (mark) => {
    if (mark.parent?.parent?.name !== 'BulletList') return;
    if (mark.nextSibling?.name === 'Task' || selectionTouchesLine(state, mark.from)) return;
    let depth = -1;
    for (let up: SyntaxNode | null = mark.parent; up; up = up.parent) if (up.name === 'BulletList') depth++;
    out.add(mark.from, mark.to, bulletWidgets[Math.min(depth, GLYPHS.length - 1)]);
  });
  return out.finish();
}

/** Draws bullet list marks as glyphs by nesting depth. */
export const bullets = livePlugin(buildBullets);
