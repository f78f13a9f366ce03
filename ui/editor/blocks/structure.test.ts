import { forceParsing } from '@codemirror/language';
import type { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { workspace } from '../../workspace/workspace.svelte';
import { parseDirectiveHead } from './callouts';
import { leftAsText, tagBalance } from './html';
import { blockStep, registeredBlocks } from './registry';
import { parseTable, splitCells } from './tables';
import { moveTo, noteView, shownRows } from './test-view';
import { installEditorHost } from '../../workspace/editor-host';

installEditorHost();

// The full icon set is large; a small one stands in for it.
vi.mock('../../frontmatter/properties/icon-map', () => ({
  ICON_MAP: new Map([['rocketLaunch', '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256"><path d="M0 0h9"/></svg>']]),
}));

let view: EditorView;
afterEach(() => view?.destroy());
beforeAll(() => noteView('# warm').destroy(), 30_000);

describe('callouts', () => {
  it.each([
    ['a type alone shows its name', 'x\n\n> [!tip]\n> body', 'Tip'],
    ['a written title stays, the marker goes', 'x\n\n> [!tip] Read this\n> body', 'Read this'],
  ])('%s', (_name, text, title) => {
    view = noteView(text);
    const head = view.contentDOM.querySelector('.cm-callout-first')!;
    expect(head.textContent).toBe(title);
    expect(head.className).toContain('cm-callout-tip');
    expect(view.contentDOM.querySelector('.cm-callout-last')!.textContent).toBe('body');
  });

  it('shows its marker where the cursor is', () => {
    view = noteView('x\n\n> [!tip]\n> body', 11);
    expect(view.contentDOM.querySelector('.cm-callout-first')!.textContent).toBe('> [!tip]');
  });

  it('starts collapsed with "-" and opens while the selection is in its body', () => {
    view = noteView('x\n\n> [!faq]- Why\n> hidden body\n> more\n\nafter');
    expect(shownRows(view).join('\n')).not.toContain('hidden body');
    expect(view.contentDOM.querySelector('.cm-callout-collapsed')).not.toBeNull();
    expect(view.contentDOM.querySelector('[aria-label="Expand callout"]')).not.toBeNull();
    moveTo(view, view.state.doc.toString().indexOf('hidden'));
    expect(shownRows(view).join('\n')).toContain('hidden body');
  });
  it('folds from its chevron after text is typed above it', () => {
    view = noteView('x\n\n> [!faq]+ Why\n> body\n\nafter');
    view.dispatch({ changes: { from: 0, insert: 'more text\n' } });
    const chevron = view.contentDOM.querySelector('[aria-label="Collapse callout"]')!;
    chevron.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    expect(view.contentDOM.querySelector('.cm-callout-collapsed')).not.toBeNull();
    expect(shownRows(view).join('\n')).not.toContain('body');
  });
});

describe('directives', () => {
  it.each([
    [':::caution', false, { type: 'danger', title: 'Danger' }],
    [':::caution', true, { type: 'warning', title: 'Caution' }],
    [':::note[Heads up]', false, { type: 'info', title: 'Heads up' }],
    [':::tip{title="Try" icon="rocket"}', false, { type: 'tip', title: 'Try', icon: 'rocket' }],
    [':::custom Some title', false, { type: 'custom', title: 'Some title' }],
    [':::', false, null],
  ])('%s (starlight %s)', (line, starlight, expected) => {
    const head = parseDirectiveHead(line, starlight);
    if (expected === null) expect(head).toBeNull();
    else expect(head).toMatchObject(expected);
  });

  it('draws a closed block with its title and hides the closing line; an unclosed one stays text', () => {
    view = noteView('x\n\n:::note\nInside\n:::\n\nafter');
    expect(view.contentDOM.querySelector('.cm-callout-info.cm-callout-first')!.textContent).toBe('Note');
    expect(shownRows(view)).not.toContain(':::');
    view.destroy();
    view = noteView('x\n\n:::note\nInside');
    expect(view.contentDOM.querySelector('.cm-callout')).toBeNull();
  });

  it('masks the head with the icon it names, built in at once and from the full set once loaded', async () => {
    view = noteView('x\n\n:::tip{icon="star"}\nInside\n:::\n\n:::note{icon="rocket-launch"}\nMore\n:::\n\n:::note{icon="no-such-icon"}\nLast\n:::');
    const heads = () => [...view.contentDOM.querySelectorAll<HTMLElement>('.cm-callout-first')];
    const iconOf = (el: HTMLElement) => el.style.getPropertyValue('--vk-callout-icon');
    expect(heads()[0].classList.contains('cm-callout-custom-icon')).toBe(true);
    expect(iconOf(heads()[0])).toMatch(/^url\("data:image\/svg\+xml,%3Csvg/);
    await vi.waitFor(() => expect(iconOf(heads()[1])).toContain('data:image/svg+xml'), { timeout: 30_000 });
    expect(iconOf(heads()[1])).not.toBe(iconOf(heads()[0]));
    expect(heads()[2].classList.contains('cm-callout-custom-icon')).toBe(false);
  });

  it.each([
    [null, 'cm-callout-danger', 'Danger'],
    ['starlight', 'cm-callout-warning', 'Caution'],
  ])('draws a caution block on a site of theme family %s', (family, cls, title) => {
    workspace.site.themeFamily = family;
    try {
      view = noteView('x\n\n:::caution\nCareful\n:::\n');
      const head = view.contentDOM.querySelector('.cm-callout-first')!;
      expect(head.classList.contains(cls)).toBe(true);
      expect(head.textContent).toBe(title);
    } finally {
      workspace.site.themeFamily = null;
    }
  });

  it('draws a repository card', () => {
    view = noteView('x\n\n::github{repo="acme/rocket"}\n');
    const card = view.contentDOM.querySelector('.vk-repo-card')!;
    expect(card.getAttribute('aria-label')).toBe('GitHub repository acme/rocket');
    expect(card.textContent).toBe('rocketgithub.com/acme/rocket');
  });
});

describe('tables', () => {
  it.each([
    ['a | b |', ['a', 'b']],
    ['| a \\| b | c', ['a \\| b', 'c']],
    ['|a||b|', ['a', '', 'b']],
  ])('splits %s', (line, cells) => expect(splitCells(line)).toEqual(cells));

  it('reads alignment from the delimiter row and pads short rows', () => {
    expect(parseTable(['| a | b | c |', '|:--|:-:|--:|', '| 1 |'])).toEqual({
      header: ['a', 'b', 'c'],
      align: [null, 'center', 'right'],
      rows: [['1', '', '']],
    });
  });

  it('draws a table away from the cursor, with inline cells, and the source at the cursor', () => {
    const text = 'x\n\n| a | b |\n|---|---|\n| **bold** `code` | [site](https://e.x) \\| pipe |\n\nafter';
    view = noteView(text);
    const table = view.contentDOM.querySelector('.vk-table')!;
    expect(table.querySelector('strong')!.textContent).toBe('bold');
    expect(table.querySelector('code')!.textContent).toBe('code');
    expect(table.querySelector('a')!.title).toBe('https://e.x');
    expect(table.querySelectorAll('td')[1].textContent).toBe('site | pipe');
    moveTo(view, view.state.doc.toString().indexOf('| a'));
    expect(view.contentDOM.querySelector('.vk-table')).toBeNull();
  });

  it('draws a table inside a quote without the quote marks in its cells', () => {
    view = noteView('x\n\n> | a | b |\n> |---|---|\n> | 1 | 2 |\n');
    expect([...view.contentDOM.querySelectorAll('.vk-table td')].map((td) => td.textContent)).toEqual(['1', '2']);
  });

  it('follows edits: moved along by typing elsewhere, grown by a row typed below it', () => {
    view = noteView('x\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\nafter');
    view.dispatch({ changes: { from: 0, insert: 'more ' } });
    expect(registeredBlocks(view.state)).toEqual([{ from: 8, to: 37 }]);
    view.dispatch({ changes: { from: 37, insert: '\n| 3 | 4 |' } });
    forceParsing(view, view.state.doc.length, 5000);
    expect([...view.contentDOM.querySelectorAll('.vk-table td')].map((td) => td.textContent)).toEqual(['1', '2', '3', '4']);
    view.dispatch({ changes: { from: 0, insert: '```\n' } });
    forceParsing(view, view.state.doc.length, 5000);
    expect(view.contentDOM.querySelector('.vk-table')).toBeNull();
  });

  it('Down from the line above steps into the table and shows its source', () => {
    view = noteView('x\n| a | b |\n|---|---|\n| 1 | 2 |\n');
    const pos = blockStep(view, true);
    expect(pos).toBe(2);
  });
});

describe('HTML', () => {
  it.each([
    ['<div>\n<p>x</p>\n</div>', 0],
    ['<div class="a">', 1],
    ['<img src="a.png"><br/>', 0],
    ['<!-- <div> -->', 0],
  ])('balance of %s', (text, count) => expect(tagBalance(text).count).toBe(count));

  it.each([
    ['<!-- note -->', true],
    ['<iframe src="https://e.x/v"></iframe>', true],
    ['<blockquote class="twitter-tweet"><a href="https://x.com/a/status/1">x</a></blockquote>', true],
    ['</div>', true],
    ['<div>text</div>', false],
  ])('%s left as text: %s', (source, expected) => expect(leftAsText(source)).toBe(expected));

  it('draws a div closed ten lines later as one block without its script or handler', () => {
    const body = Array.from({ length: 9 }, (_, i) => `<p onclick="alert(1)">line ${i}</p>`).join('\n');
    view = noteView(`x\n\n<div class="box">\n${body}\n<script>alert(2)</script>\n</div>\n\nafter`);
    const blocks = view.contentDOM.querySelectorAll('.vk-html-block');
    expect(blocks).toHaveLength(1);
    expect(blocks[0].querySelectorAll('p')).toHaveLength(9);
    expect(blocks[0].innerHTML).not.toMatch(/script|onclick|alert/);
  });

  it('an unclosed div takes the following lines until twenty lines hold no tag', () => {
    const quiet = Array.from({ length: 25 }, (_, i) => `plain ${i}`).join('\n');
    view = noteView(`x\n\n<div>\n${quiet}`);
    const block = view.contentDOM.querySelector('.vk-html-block')!;
    expect(block.textContent).toContain('plain 18');
    expect(block.textContent).not.toContain('plain 20');
  });

  it('draws inline tag pairs and entities away from the cursor', () => {
    view = noteView('x\n\nPress <kbd>Ctrl</kbd> &amp; H<sub>2</sub>O &bogus;');
    expect(shownRows(view)[2]).toBe('Press Ctrl & H2O &bogus;');
    expect(view.contentDOM.querySelector('.vk-ihtml-kbd')!.textContent).toBe('Ctrl');
    moveTo(view, view.state.doc.length);
    expect(shownRows(view)[2]).toBe('Press <kbd>Ctrl</kbd> &amp; H<sub>2</sub>O &bogus;');
  });
});
