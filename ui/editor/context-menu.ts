// The editor's right-click menu, in place of the webview's own: link, clipboard and formatting actions, a
// heading link, insertions, and on an underlined word the checker's suggestions. Shift keeps the webview's.
import { syntaxTree } from '@codemirror/language';
import type { EditorState } from '@codemirror/state';
import type { SyntaxNode } from '@lezer/common';
import { EditorView } from '@codemirror/view';
import { commands } from '../lib/commands';
import { shellCall } from '../lib/bridge';
import { closeContextMenu, contextMenu, showContextMenu, type MenuEntry } from '../shell/notices';
import { plainText } from '../markdown/plain-text';
import { toggleBold, toggleInlineCode, toggleItalic, toggleStrikethrough } from './format/wrap';
import { misspelledAt, recheckSpelling } from './spellcheck';

/** What the host offers at the moment of the click; a missing action leaves its entry out. */
export interface ContextHost {
  insertLink?: () => void;
  copyHeadingLink?: () => void;
  openExternal?: (url: string) => void;
  isMdx?: boolean;
  insertComponent?: () => void;
  insertImage?: () => void;
}

const HEADING_CHARS = 28;

/** The address of the link under `pos`: a Markdown link's URL part, or a bare URL or autolink. */
export function linkAddressAt(state: EditorState, pos: number): string | null {
  for (let node: SyntaxNode | null = syntaxTree(state).resolveInner(pos, 1); node; node = node.parent) {
    if (node.name === 'Link' || node.name === 'Autolink') {
      const url = node.getChild('URL');
      return url ? state.sliceDoc(url.from, url.to).replace(/^<|>$/g, '') : null;
    }
    if (node.name === 'URL') return state.sliceDoc(node.from, node.to).replace(/^<|>$/g, '');
  }
  return null;
}

/** The nearest heading at or above the line of `pos`, as plain text cut to 28 characters. */
export function headingAbove(state: EditorState, pos: number): string | null {
  for (let n = state.doc.lineAt(pos).number; n >= 1; n--) {
    const match = /^ {0,3}(#{1,6})[ \t]+(.*?)[ \t#]*$/.exec(state.doc.line(n).text);
    if (!match) continue;
    const text = plainText(match[2]).trim();
    return text.length > HEADING_CHARS ? `${text.slice(0, HEADING_CHARS)}…` : text;
  }
  return null;
}

/** Runs a page editing command through the window, falling back to the page's clipboard access. */
async function clipboard(view: EditorView, command: 'cut' | 'copy' | 'paste'): Promise<void> {
  view.focus();
  try {
    await shellCall('edit.command', { command });
    return;
  } catch {
    // Not in the desktop window (a browser or tests): the page's own clipboard access, when it has it.
  }
  try {
    const { from, to } = view.state.selection.main;
    if (command === 'paste') {
      const text = await navigator.clipboard.readText();
      view.dispatch(view.state.replaceSelection(text), { userEvent: 'input.paste', scrollIntoView: true });
      return;
    }
    await navigator.clipboard.writeText(view.state.sliceDoc(from, to));
    if (command === 'cut') view.dispatch({ changes: { from, to }, userEvent: 'delete.cut' });
  } catch {
    // Clipboard failures are not the user's problem to solve here.
  }
}

/** The menu entries for a click at `pos`, without the spelling section. */
export function baseEntries(view: EditorView, pos: number, host: ContextHost): MenuEntry[] {
  const { state } = view;
  const sel = state.selection.main;
  const entries: MenuEntry[] = [];
  const act = (run: () => unknown) => () => {
    view.focus();
    run();
  };
  const address = linkAddressAt(state, pos);
  if (address) {
    if (host.openExternal) entries.push({ label: 'Open link', run: () => host.openExternal!(address) });
    entries.push({ label: 'Copy link address', run: () => void navigator.clipboard?.writeText(address).catch(() => {}) });
    entries.push('separator');
  }
  if (!sel.empty) {
    entries.push({ label: 'Cut', run: () => void clipboard(view, 'cut') });
    entries.push({ label: 'Copy', run: () => void clipboard(view, 'copy') });
  }
  entries.push({ label: 'Paste', run: () => void clipboard(view, 'paste') });
  if (!sel.empty) {
    entries.push('separator');
    entries.push({ label: 'Bold', run: act(() => toggleBold(view)) });
    entries.push({ label: 'Italic', run: act(() => toggleItalic(view)) });
    entries.push({ label: 'Strikethrough', run: act(() => toggleStrikethrough(view)) });
    entries.push({ label: 'Code', run: act(() => toggleInlineCode(view)) });
    if (host.insertLink) entries.push({ label: 'Link…', run: () => host.insertLink!() });
  }
  const tail: MenuEntry[] = [];
  const heading = headingAbove(state, pos);
  if (heading !== null && host.copyHeadingLink) tail.push({ label: `Copy link to “${heading}”`, run: () => host.copyHeadingLink!() });
  if (host.insertImage) tail.push({ label: 'Insert image…', run: () => host.insertImage!() });
  if (host.isMdx && host.insertComponent) tail.push({ label: 'Insert component…', run: () => host.insertComponent!() });
  if (tail.length > 0) entries.push('separator', ...tail);
  entries.push('separator', { label: 'Select all', run: act(() => view.dispatch({ selection: { anchor: 0, head: state.doc.length } })) });
  return entries;
}

/** The spelling section for a word: its suggestions (or "No suggestions") and the dictionary entry. */
export function spellingEntries(view: EditorView, word: { from: number; to: number; word: string }, suggestions: string[]): MenuEntry[] {
  const entries: MenuEntry[] = suggestions.length === 0
    ? [{ label: 'No suggestions', run: () => {}, disabled: true }]
    : suggestions.map((s) => ({
      label: s,
      run: () => {
        view.focus();
        // The word may have moved since the menu opened; replace it only where it still stands.
        if (view.state.sliceDoc(word.from, word.to) !== word.word) return;
        view.dispatch({ changes: { from: word.from, to: word.to, insert: s }, selection: { anchor: word.from + s.length }, userEvent: 'input.spell' });
      },
    }));
  entries.push('separator', {
    label: `Add “${word.word}” to dictionary`,
   
    run: () => {
      void commands.spellAdd(word.word).then(() => view.dispatch({ effects: recheckSpelling.of(null) }), () => {});
    },
  });
  return entries;
}

/** The editor's context menu. `host` is asked at each click. */
export function editorContextMenu(host: () => ContextHost) {
  return EditorView.domEventHandlers({
    contextmenu(event, view) {
      if (event.shiftKey) return false;
      const target = event.target as Element | null;
      if (target?.closest?.('.vk-fm-container, .vk-banner')) return false;
      const pos = view.posAtCoords({ x: event.clientX, y: event.clientY });
      if (pos === null) return false;
      const sel = view.state.selection.main;
      if (sel.empty || pos < sel.from || pos > sel.to) view.dispatch({ selection: { anchor: pos } });
      const base = baseEntries(view, pos, host());
      const word = misspelledAt(view, pos);
      if (!word) {
        showContextMenu(event, base);
        return true;
      }
      const checking: MenuEntry[] = [{ label: 'Checking spelling…', run: () => {}, disabled: true }, 'separator'];
      showContextMenu(event, [...checking, ...base]);
      const doc = view.state.doc;
      void commands.spellSuggest(word.word).then((suggestions) => {
        // Only when the user is still looking at this menu for this text.
        if (view.state.doc !== doc || !contextMenu.open) return;
        closeContextMenu();
        showContextMenu(event, [...spellingEntries(view, word, suggestions), 'separator', ...base]);
      }, () => {});
      return true;
    },
  });
}
