// Internal links: which note a link target names, and opening links, wikilinks and autolinks on a click.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import type { SyntaxNode } from '@lezer/common';
import { headingOutline } from '../markdown/outline';
import { commands } from '../lib/commands';
import { relativeTo, slashPath } from '../lib/paths';
import type { NoteMeta } from '../lib/records';
import { editorHost } from './host';
import { presentation } from './live/lines';
import { selectionTouches } from './live/reveal';

const NOTE_EXT = /\.(md|mdx|markdown)$/i;

/** A path with "." segments dropped and ".." taking away the segment before it. */
function normalise(path: string): string {
  const out: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return out.join('/');
}

const key = (path: string) => slashPath(path).toLowerCase().replace(/^\.\//, '').replace(/^\/+/, '');

/** The note a link target names, seen from the note at `notePath`: by its path relative to the note's
 * folder or the content root (with the note extensions and index files tried), else by its last segment. */
export function resolveInternalLink(
  notePath: string,
  target: string,
  index: readonly NoteMeta[],
  contentRoot: string | null,
): NoteMeta | null {
  let t = target.trim().split('#')[0].split('?')[0];
  try {
    t = decodeURIComponent(t);
  } catch {
    // Left as written.
  }
  if (t === '') return null;
  const rel = contentRoot ? relativeTo(notePath, contentRoot) : null;
  const folder = rel === null ? '' : rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/')) : '';
  const joined = t.startsWith('/') ? [normalise(t)] : [normalise(`${folder}/${t}`), normalise(t)];
  const candidates = new Set<string>();
  for (const path of joined) {
    for (const suffix of ['', '.md', '.mdx', '.markdown', '/index.md', '/index.mdx']) candidates.add(key(path + suffix));
  }
  const byPath = index.find((note) => candidates.has(key(normalise(slashPath(note.relPath)))));
  if (byPath) return byPath;
  const last = (t.split('/').filter(Boolean).pop() ?? '').replace(NOTE_EXT, '');
  if (last === '') return null;
  return (
    index.find((note) => {
      const segments = slashPath(note.relPath).split('/');
      const stem = segments[segments.length - 1].replace(NOTE_EXT, '');
      return stem === last || (stem === 'index' && segments[segments.length - 2] === last);
    }) ?? null
  );
}

/** Scrolls the shown note to the heading with `anchor`. */
function scrollToAnchor(view: EditorView, anchor: string): void {
  const heading = headingOutline(view.state.doc.toString()).find((h) => h.anchor === anchor);
  if (!heading) return;
  view.dispatch({
    selection: { anchor: heading.from },
    effects: EditorView.scrollIntoView(heading.from, { y: 'start', yMargin: 48 }),
  });
}

/** The link, wikilink or autolink at `pos`, with the target it leads to. */
function linkAt(state: EditorState, pos: number): { node: SyntaxNode; target: string; wiki: boolean } | null {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (node.name === 'WikiLink') {
      const inner = state.sliceDoc(node.from + 2, node.to - 2);
      return { node, target: inner.split('|')[0], wiki: true };
    }
    if (node.name === 'Link' || node.name === 'Autolink' || (node.name === 'URL' && node.parent?.name !== 'Link')) {
      const url = node.name === 'URL' ? node : node.getChild('URL');
      if (!url) return null;
      return { node, target: state.sliceDoc(url.from, url.to).replace(/^<|>$/g, ''), wiki: false };
    }
  }
  return null;
}

/** Opens what a link leads to: a web address in the browser, an anchor in this note, else the note. */
export async function openLinkTarget(view: EditorView, notePath: string, target: string, wiki: boolean): Promise<void> {
  if (!wiki) {
    if (/^https?:/i.test(target)) {
      await commands.openUrl(target).catch(() => {});
      return;
    }
    if (/^[a-z][a-z0-9+.-]*:/i.test(target)) return;
  }
  const hash = target.indexOf('#');
  const anchor = hash >= 0 ? target.slice(hash + 1) : '';
  const path = hash >= 0 ? target.slice(0, hash) : target;
  if (path.trim() === '' && anchor) {
    scrollToAnchor(view, anchor);
    return;
  }
  const note = resolveInternalLink(notePath, path, editorHost.vault.notesIndex, editorHost.vault.contentRoot);
  if (!note) {
    editorHost.setStatus(`No note found for "${target}"`, 4000);
    return;
  }
  if (key(note.path) !== key(notePath)) {
    if (!editorHost.openFile || !(await editorHost.openFile(note.path))) return;
  }
  const active = editorHost.activeTab();
  if (anchor && active && key(active) === key(note.path)) scrollToAnchor(view, anchor);
}

/** The link opener: a plain left click on a link opens it; in source mode only with Ctrl held, and in the
 * other modes a click on a link the selection touches is left to editing unless Ctrl is held. */
export function linkOpener(ref: { path: string }) {
  return EditorView.domEventHandlers({
    mousedown(event, view) {
      if (event.button !== 0 || event.altKey || event.shiftKey) return false;
      const modifier = event.ctrlKey || event.metaKey;
      if (view.state.facet(presentation) === 'source' && !modifier) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      if (pos === null) return false;
      const link = linkAt(view.state, pos);
      if (!link) return false;
      if (!modifier && selectionTouches(view.state, link.node.from, link.node.to)) return false;
      event.preventDefault();
      void openLinkTarget(view, ref.path, link.target, link.wiki);
      return true;
    },
  });
}
