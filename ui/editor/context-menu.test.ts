import { describe, expect, it, vi } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { noteLanguage } from './markdown';
import { baseEntries, editorContextMenu, headingAbove, linkAddressAt, spellingEntries } from './context-menu';
import { contextMenu, type MenuEntry } from '../shell/notices';
import { markSelection, viewOf } from './test-support';

function view(text: string) {
  const v = viewOf(text, [noteLanguage(), editorContextMenu(() => ({ insertLink: () => {} }))]);
  ensureSyntaxTree(v.state, v.state.doc.length, 5000);
  return v;
}
const labels = (entries: MenuEntry[]) => entries.map((e) => (e === 'separator' ? '-' : e.label));

describe('what the click is on', () => {
  it.each([
    ['a Markdown link', 'see [site](https://a.example/x) now', 12, 'https://a.example/x'],
    ['an autolink', 'see <https://b.example> now', 8, 'https://b.example'],
    ['a bare address', 'see https://c.example/p now', 8, 'https://c.example/p'],
    ['plain text', 'see nothing', 5, null],
  ])('%s', (_, text, pos, address) => {
    expect(linkAddressAt(view(text).state, pos)).toBe(address);
  });

  it.each([
    ['the heading above, as plain text', '# The **bold** start\n\ntext', 22, 'The bold start'],
    ['on the heading line itself', 'x\n## Here', 4, 'Here'],
    ['a long heading is cut', '# An uncommonly long heading for a small menu\nx', 46, 'An uncommonly long heading f…'],
    ['no heading above', 'text\n# Later', 1, null],
  ])('%s', (_, text, pos, heading) => {
    expect(headingAbove(view(text).state, pos)).toBe(heading);
  });
});

describe('the menu entries', () => {
  it('offers clipboard, formatting and link entries for a selection, only Paste without one', () => {
    const host = { insertLink: () => {}, openExternal: () => {} };
    expect(labels(baseEntries(view('|some| text'), 2, host))).toEqual(
      ['Cut', 'Copy', 'Paste', '-', 'Bold', 'Italic', 'Strikethrough', 'Code', 'Link…', '-', 'Select all'],
    );
    expect(labels(baseEntries(view('[a](https://x.example) |'), 2, host))).toEqual(
      ['Open link', 'Copy link address', '-', 'Paste', '-', 'Select all'],
    );
  });

  it('names the heading and the insertions the host offers', () => {
    const host = { copyHeadingLink: () => {}, insertImage: () => {}, insertComponent: () => {}, isMdx: true };
    expect(labels(baseEntries(view('# Top\n|x'), 7, host))).toEqual(
      ['Paste', '-', 'Copy link to “Top”', 'Insert image…', 'Insert component…', '-', 'Select all'],
    );
  });

  it('a suggestion replaces the word and puts the cursor after it', () => {
    const v = view('a speling test|');
    const entries = spellingEntries(v, { from: 2, to: 9, word: 'speling' }, ['spelling', 'spieling']);
    expect(labels(entries)).toEqual(['spelling', 'spieling', '-', 'Add “speling” to dictionary']);
    (entries[0] as { run: () => void }).run();
    expect(markSelection(v.state)).toBe('a spelling| test');
  });

  it('"No suggestions" is shown disabled', () => {
    const [first] = spellingEntries(view('x'), { from: 0, to: 1, word: 'x' }, []);
    expect(first).toMatchObject({ label: 'No suggestions', disabled: true });
  });
});

describe('the right click', () => {
  function rightClick(v: ReturnType<typeof view>, pos: number, shiftKey = false) {
    v.posAtCoords = () => pos;
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, shiftKey, clientX: 1, clientY: 1 });
    v.contentDOM.dispatchEvent(event);
    return event;
  }

  it('keeps a selection it lands in, moves the cursor otherwise, and leaves Shift to the webview', () => {
    contextMenu.open = false;
    const v = view('one |two| three');
    rightClick(v, 5);
    expect(markSelection(v.state)).toBe('one |two| three');
    expect(labels(contextMenu.entries)).toContain('Bold');
    rightClick(v, 11);
    expect(markSelection(v.state)).toBe('one two thr|ee');
    contextMenu.open = false;
    const event = rightClick(v, 1, true);
    expect(event.defaultPrevented).toBe(false);
    expect(contextMenu.open).toBe(false);
  });

  it('a click inside the properties panel is left alone', () => {
    const v = view('text');
    const panel = document.createElement('div');
    panel.className = 'vk-fm-container';
    v.contentDOM.appendChild(panel);
    v.posAtCoords = vi.fn(() => 0);
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true });
    panel.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
  });
});
