// Live renderers of wikilinks, highlights, task boxes and the external-link mark.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { NodeType, type SyntaxNode, Tree, TreeBuffer } from '@lezer/common';
import { DecorationCollector, eachInView, livePlugin, selectionTouches, selectionTouchesLine } from './reveal';

const wikilink = Decoration.mark({ class: 'cm-wikilink' });
const wikilinkActive = Decoration.mark({ class: 'cm-wikilink cm-wikilink-active' });

/** "[[Page|Alias]]" shows "Alias", "[[Page]]" shows "Page"; the whole source while the selection touches it. */
export const wikilinks = livePlugin((view) => {
  const out = new DecorationCollector();
  const { state } = view;
  eachInView(view, new Set(['WikiLink']), (node) => {
    if (selectionTouches(state, node.from, node.to)) {
      out.add(node.from, node.to, wikilinkActive);
      return;
    }
    const inner = state.doc.sliceString(node.from + 2, node.to - 2);
    const bar = inner.indexOf('|');
    const textFrom = bar < 0 ? node.from + 2 : node.from + 3 + bar;
    out.hide(node.from, textFrom);
    if (node.to - 2 > textFrom) out.add(textFrom, node.to - 2, wikilink);
    out.hide(node.to - 2, node.to);
  });
  return out.finish();
});

const hl = Decoration.mark({ class: 'vk-hl' });
const hlMark = Decoration.mark({ class: 'vk-hl vk-hl-mark' });

/** "==text==": the text highlighted, its markers hidden away from the selection. */
export const highlights = livePlugin((view) => {
  const out = new DecorationCollector();
  const { state } = view;
  eachInView(view, new Set(['Highlight']), (node) => {
    const marks = node.getChildren('HighlightMark');
    if (marks.length !== 2) return;
    const [open, close] = marks;
    if (open.to < close.from) out.add(open.to, close.from, hl);
    if (selectionTouches(state, node.from, node.to)) {
      out.add(open.from, open.to, hlMark);
      out.add(close.from, close.to, hlMark);
    } else {
      out.hide(open.from, open.to);
      out.hide(close.from, close.to);
    }
  });
  return out.finish();
});

class TaskBoxWidget extends WidgetType {
  constructor(readonly done: boolean) {
    super();
  }
  eq(other: TaskBoxWidget) {
    return other.done === this.done;
  }
  toDOM() {
    const box = document.createElement('span');
    box.className = this.done ? 'vk-task-checkbox vk-checked' : 'vk-task-checkbox';
    box.setAttribute('role', 'checkbox');
    box.setAttribute('aria-checked', String(this.done));
    return box;
  }
  ignoreEvent() {
    return false;
  }
}

const taskBoxWidgets = [false, true].map((done) => Decoration.replace({ widget: new TaskBoxWidget(done) }));
const taskDone = Decoration.mark({ class: 'vk-task-done' });

function isDone(state: EditorState, marker: SyntaxNode): boolean {
  return /x/i.test(state.doc.sliceString(marker.from + 1, marker.from + 2));
}

/** Toggles the task box whose marker starts at `from`: a space becomes "x", "x" or "X" a space. */
export function toggleTaskAt(view: EditorView, from: number): boolean {
  const mark = view.state.doc.sliceString(from, from + 3);
  if (!/^\[[ xX]\]$/.test(mark)) return false;
  view.dispatch({
    changes: { from: from + 1, to: from + 2, insert: mark[1] === ' ' ? 'x' : ' ' },
    userEvent: 'input.task',
  });
  return true;
}

/** Task items: a check box in place of the list mark and "[ ]", done items crossed out. */
export const taskBoxes = livePlugin((view) => {
  const out = new DecorationCollector();
  const { state } = view;
  eachInView(view, new Set(['TaskMarker']), (marker) => {
    const done = isDone(state, marker);
    const line = state.doc.lineAt(marker.from);
    if (done) {
      const textFrom = Math.min(line.to, marker.to + 1);
      if (textFrom < line.to) out.add(textFrom, line.to, taskDone);
    }
    if (selectionTouchesLine(state, marker.from)) return;
    const listMark = marker.parent?.parent?.getChild('ListMark');
    if (listMark) out.hide(listMark.from, marker.from);
    out.add(marker.from, marker.to, taskBoxWidgets[done ? 1 : 0]);
  });
  return out.finish();
});

/** Pressing a task box toggles it. */
export const taskBoxClicks = EditorView.domEventHandlers({
  mousedown(event, view) {
    const target = event.target as HTMLElement | null;
    if (!target?.classList?.contains('vk-task-checkbox') || event.button !== 0) return false;
    event.preventDefault();
    return toggleTaskAt(view, view.posAtDOM(target));
  },
});

/** Whether a link address leads outside the site: "//" or a scheme other than "file". */
export function isExternalAddress(address: string): boolean {
  const a = address.trim();
  if (a.startsWith('//')) return true;
  const scheme = /^([a-z][a-z0-9+.-]*):/i.exec(a);
  return scheme !== null && scheme[1].toLowerCase() !== 'file';
}

class ExternalIconWidget extends WidgetType {
  eq() {
    return true;
  }
  toDOM() {
    const span = document.createElement('span');
    span.className = 'vk-external-icon';
    span.setAttribute('aria-hidden', 'true');
    return span;
  }
}

const externalIcon = Decoration.widget({ widget: new ExternalIconWidget(), side: 1 });

/** The reference definitions among the top-level blocks of `node` (a part of the document's node starting
 * at `offset`), as lower-cased label and address, in order. Parts the parser kept from the last parse hold
 * the same text, so their definitions are remembered with them and a keystroke scans only what it changed. */
const definitionsOfPart = new WeakMap<Tree, readonly [string, string][]>();
function definitionsIn(state: EditorState, node: Tree | TreeBuffer, offset: number): readonly [string, string][] {
  if (node instanceof Tree && node.type.isAnonymous) {
    const known = definitionsOfPart.get(node);
    if (known) return known;
    const found = node.children.flatMap((child, i) => definitionsIn(state, child, offset + node.positions[i]));
    definitionsOfPart.set(node, found);
    return found;
  }
  const found: [string, string][] = [];
  // A buffer holds several blocks; wrapped in a nameless tree, its top-level ones are the tree's children.
  const tree = new Tree(NodeType.none, [node], [0], node.length);
  tree.iterate({
    from: 0,
    to: tree.length,
    enter: (ref) => {
      if (ref.type.isAnonymous) return undefined;
      if (ref.name !== 'LinkReference') return false;
      const label = ref.node.getChild('LinkLabel');
      const url = ref.node.getChild('URL');
      if (label && url) {
        const key = state.doc.sliceString(offset + label.from + 1, offset + label.to - 1).trim().toLowerCase();
        found.push([key, state.doc.sliceString(offset + url.from, offset + url.to)]);
      }
      return false;
    },
  });
  return found;
}

/** The address of each reference definition, by lower-cased label; the first definition of a label wins. */
function referenceDefinitions(state: EditorState): Map<string, string> {
  const found = new Map<string, string>();
  const top = syntaxTree(state);
  top.children.forEach((child, i) => {
    for (const [key, url] of definitionsIn(state, child, top.positions[i])) if (!found.has(key)) found.set(key, url);
  });
  return found;
}

/** The address a link leads to: its own, or its reference definition's. */
function linkAddress(state: EditorState, link: SyntaxNode, refs: () => Map<string, string>): string | null {
  if (link.name === 'Autolink' || link.name === 'URL') {
    const url = link.name === 'URL' ? link : link.getChild('URL');
    return url ? state.doc.sliceString(url.from, url.to) : null;
  }
  const url = link.getChild('URL');
  if (url) return state.doc.sliceString(url.from, url.to).replace(/^<|>$/g, '');
  const label = link.getChild('LinkLabel');
  const marks = link.getChildren('LinkMark');
  const text = label
    ? state.doc.sliceString(label.from + 1, label.to - 1)
    : marks.length >= 2
      ? state.doc.sliceString(marks[0].to, marks[1].from)
      : '';
  return refs().get(text.trim().toLowerCase()) ?? null;
}

const OWNS_URL = new Set(['Link', 'Image', 'Autolink', 'LinkReference']);

/** A small mark after every link whose address is external. */
export const externalLinkMarks = livePlugin((view) => {
  const out = new DecorationCollector();
  const { state } = view;
  let refs: Map<string, string> | null = null;
  const lazyRefs = () => (refs ??= referenceDefinitions(state));
  eachInView(view, new Set(['Link', 'Autolink', 'URL']), (node) => {
    // An address inside a link, an image, an autolink or a definition belongs to it.
    if (node.name === 'URL' && OWNS_URL.has(node.parent?.name ?? '')) return;
    const address = linkAddress(state, node, lazyRefs);
    if (address && isExternalAddress(address)) out.add(node.to, node.to, externalIcon);
  });
  return out.finish();
}, false);
