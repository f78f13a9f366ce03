import { foldable, forceParsing } from '@codemirror/language';
import { Compartment } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { noteExtensions } from '../extensions';
import type { DialectView, EditorMode } from '../store';
import { viewOf } from '../test-support';
import { installEditorHost } from '../../workspace/editor-host';

let view: EditorView;
afterEach(() => view?.destroy());

function open(doc: string, mode: EditorMode = 'live', dialect: DialectView | null = null): EditorView {
  view = viewOf(doc, noteExtensions({ ref: { path: 'a.md' }, live: new Compartment(), mode, dialect, onChange: () => {} }), false);
  forceParsing(view, view.state.doc.length, 5000);
  view.dispatch({}); // let the plugins see the finished tree
  return view;
}

function lineEl(n: number): HTMLElement {
  return view.contentDOM.querySelectorAll<HTMLElement>('.cm-line')[n - 1];
}

/** What a person reads on line `n` (widgets show their glyphs). */
function shown(n: number): string {
  return lineEl(n).textContent ?? '';
}

function moveTo(pos: number): void {
  view.dispatch({ selection: { anchor: pos } });
}

// The properties panel comes from the app, as it does when the interface starts.
installEditorHost();

// The first view loads the language and its highlighters; under a loaded machine that can take a while.
beforeAll(() => {
  open('# warm');
  view.destroy();
}, 30_000);

// For each construct: the note, the line it is on, what it shows away from the cursor, and cursor positions
// (with what the line shows there) as the cursor moves through it.
const constructs: [string, string, number, string, [number, string][]][] = [
  ['ATX heading', 'x\n## Title', 2, 'Title', [[2, '## Title'], [9, '## Title']]],
  ['bold, only inside the span', 'x\na **bold** b', 2, 'a bold b', [[3, 'a bold b'], [4, 'a **bold** b'], [10, 'a **bold** b'], [13, 'a bold b']]],
  ['italic', 'x\na *it* b', 2, 'a it b', [[5, 'a *it* b'], [2, 'a it b']]],
  ['strikethrough', 'x\n~~gone~~', 2, 'gone', [[4, '~~gone~~']]],
  ['inline code', 'x\nrun `make` now', 2, 'run make now', [[8, 'run `make` now'], [3, 'run make now']]],
  ['link', 'x\nsee [text](/notes/a) ok', 2, 'see text ok', [[7, 'see [text](/notes/a) ok'], [20, 'see [text](/notes/a) ok'], [24, 'see text ok']]],
  ['quote', 'x\n> quoted', 2, 'quoted', [[2, '> quoted']]],
  ['bullets by depth', 'x\n- one\n  - two\n    - three', 2, '• one', [[2, '- one']]],
  ['second-level bullet', 'x\n- one\n  - two\n    - three', 3, '  ◦ two', [[9, '  - two']]],
  ['third-level bullet', 'x\n- one\n  - two\n    - three', 4, '    ▪ three', [[18, '    - three']]],
  ['numbered marks stay', 'x\n1. one', 2, '1. one', [[2, '1. one']]],
  ['wikilink with alias', 'x\n[[Page|Alias]] ok', 2, 'Alias ok', [[4, '[[Page|Alias]] ok'], [16, '[[Page|Alias]] ok'], [19, 'Alias ok']]],
  ['wikilink', 'x\n[[Page]] ok', 2, 'Page ok', [[5, '[[Page]] ok']]],
  ['wikilink in inline code', 'x\n`[[Page]]` ok', 2, '[[Page]] ok', [[14, '[[Page]] ok']]],
  ['highlight', 'x\nsome ==hot== text', 2, 'some hot text', [[9, 'some ==hot== text'], [2, 'some hot text']]],
  ['open task', 'x\n- [ ] todo', 2, ' todo', [[2, '- [ ] todo']]],
  ['done task', 'x\n- [X] done', 2, ' done', [[10, '- [X] done']]],
  ['callout marker gives way to its title', 'x\n> [!note] Title', 2, 'Title', [[2, '> [!note] Title']]],
];

describe('live rendering: markers show where the cursor touches', () => {
  it.each(constructs)('%s', (_name, doc, line, away, along) => {
    open(doc);
    moveTo(0);
    expect(shown(line)).toBe(away);
    for (const [pos, text] of along) {
      moveTo(pos);
      expect(shown(line), `cursor at ${pos}`).toBe(text);
    }
    moveTo(0);
    expect(shown(line)).toBe(away);
  });

  it('a selection reaching a construct reveals it', () => {
    open('a **bold** b\n\nend');
    view.dispatch({ selection: { anchor: 14, head: 6 } });
    expect(shown(1)).toBe('a **bold** b');
  });

  it('styles wikilinks, highlights and done tasks, with the active wikilink marked', () => {
    open('[[Page]] ==hot==\n- [x] done\n\nend');
    moveTo(view.state.doc.length);
    expect(lineEl(1).querySelector('.cm-wikilink')?.textContent).toBe('Page');
    expect(lineEl(1).querySelector('.vk-hl')?.textContent).toBe('hot');
    expect(lineEl(2).querySelector('.vk-task-done')?.textContent).toBe('done');
    const box = lineEl(2).querySelector('.vk-task-checkbox')!;
    expect(box.classList.contains('vk-checked')).toBe(true);
    expect(box.getAttribute('role')).toBe('checkbox');
    moveTo(3);
    expect(lineEl(1).querySelector('.cm-wikilink-active')?.textContent).toBe('[[Page]]');
  });

  it('pressing a task box toggles it', () => {
    open('- [X] done\n\nend');
    moveTo(14);
    const box = lineEl(1).querySelector('.vk-task-checkbox')!;
    box.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    expect(view.state.doc.line(1).text).toBe('- [ ] done');
    lineEl(1).querySelector('.vk-task-checkbox')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0 }));
    expect(view.state.doc.line(1).text).toBe('- [x] done');
  });

  it('marks external links only', () => {
    open('[a](https://x.org) [b](/in) [c](#top) <https://y.org> [d][r] [e](file:///f)\n\n[r]: //cdn.example/x\n\nend');
    moveTo(view.state.doc.length);
    const marks = lineEl(1).querySelectorAll('.vk-external-icon');
    expect(marks.length).toBe(3);
  });

  it('follows reference definitions of a long note as they are edited', () => {
    const filler = Array.from({ length: 3000 }, (_, i) => `Paragraph ${i} of some filler text.\n`).join('\n');
    open(`[r]: https://far.example/x\n\n[r]: /second\n\n${filler}\nend [d][r]`);
    const endLine = () => [...view.contentDOM.querySelectorAll('.cm-line')].find((el) => el.textContent?.startsWith('end '))!;
    const marked = () => endLine().querySelectorAll('.vk-external-icon').length;
    view.dispatch({ selection: { anchor: view.state.doc.line(view.state.doc.lines - 1).from }, scrollIntoView: true });
    expect(marked()).toBe(1);
    for (const ch of 'abc') view.dispatch({ changes: { from: view.state.doc.length, insert: ch } });
    expect(marked()).toBe(1);
    // The first definition wins; made internal, the mark goes, though the rest of the note is kept.
    view.dispatch({ changes: { from: 5, to: 25, insert: '/here' } });
    forceParsing(view, view.state.doc.length, 5000);
    expect(marked()).toBe(0);
  });
});

describe('line classes', () => {
  const doc = '---\ntitle: x\n---\n# One\nSetext\n===\n> quote\n```js\ncode\n```\n    indented\n\nplain';
  const classesOf = () => [...view.contentDOM.querySelectorAll('.cm-line')].map((el) =>
    [...el.classList].filter((c) => c !== 'cm-line' && c !== 'cm-activeLine' && !c.startsWith('vk-')).join(' '),
  );

  it('marks headings, quotes and code in live mode, where the properties panel stands for the frontmatter', () => {
    open(doc);
    expect(view.contentDOM.querySelector('.vk-fm-panel')).not.toBeNull();
    expect(classesOf()).toEqual([
      'cm-line-h1', 'cm-line-h1', 'cm-line-h1', 'cm-bq',
      'cm-codeline', 'cm-codeline', 'cm-codeline', 'cm-codeline', '', '',
    ]);
  });

  it('in source mode hides nothing and marks only code lines', () => {
    open(doc + '\n**b** [[w]] - [ ] t', 'source');
    expect(classesOf().filter(Boolean)).toEqual(['cm-codeline', 'cm-codeline', 'cm-codeline', 'cm-codeline']);
    expect(shown(4)).toBe('# One');
    expect(shown(14)).toBe('**b** [[w]] - [ ] t');
  });
});

describe('unrendered marks', () => {
  const off = (feature: string, note?: string): DialectView => ({ features: { [feature]: { renders: false, note } } });

  it('leaves highlights as written and marks them when the site does not render them', () => {
    open('x\nsome ==hot== text `==no==`', 'live', off('highlights'));
    expect(shown(2)).toBe('some ==hot== text ==no==');
    const marks = lineEl(2).querySelectorAll('.cm-vk-unrendered');
    expect(marks.length).toBe(1);
    expect(marks[0].textContent).toBe('==hot==');
    expect(marks[0].getAttribute('title')).toBe(
      'Your site has no plugin for highlights, so it shows the equals signs. If Velk has this wrong, correct it in Settings > Content.',
    );
  });

  it('marks wikilinks, heading ids and mermaid fences, in source mode too', () => {
    const dialect: DialectView = { features: { wikilinks: { renders: false }, headingIds: { renders: false }, mermaid: { renders: false } } };
    open('[[Page]] and [[Page]](x)\n## Title {#t}\n```mermaid\ngraph\n```', 'source', dialect);
    expect([...lineEl(1).querySelectorAll('.cm-vk-unrendered')].map((m) => m.textContent)).toEqual(['[[Page]]']);
    expect(lineEl(2).querySelector('.cm-vk-unrendered')?.textContent).toBe('{#t}');
    expect(lineEl(3).classList.contains('cm-vk-unrendered-line')).toBe(true);
  });

  it('words dropped directives by their note', () => {
    open(':::note\ntext\n:::', 'live', off('directives', 'dropped'));
    expect(lineEl(1).querySelector('.cm-vk-unrendered')?.getAttribute('title')).toMatch(/^Your site reads ::: blocks/);
  });
});

describe('folding', () => {
  it('a level-2 heading folds to the next heading of level 1 or 2, not at level 3', () => {
    open('# A\n## B\ntext\n### C\nmore\n## D\nend');
    const b = view.state.doc.line(2);
    expect(foldable(view.state, b.from, b.to)).toEqual({ from: b.to, to: view.state.doc.line(5).to });
    const d = view.state.doc.line(6);
    expect(foldable(view.state, d.from, d.to)).toEqual({ from: d.to, to: view.state.doc.length });
  });

  it('a list item folds its more indented lines; plain lines and code do not fold', () => {
    open('- a\n  - b\n\n\tc\n- d\nplain\n```\n# not\n```');
    const a = view.state.doc.line(1);
    expect(foldable(view.state, a.from, a.to)).toEqual({ from: a.to, to: view.state.doc.line(4).to });
    for (const n of [5, 6, 7, 8]) {
      const line = view.state.doc.line(n);
      expect(foldable(view.state, line.from, line.to), `line ${n}`).toBeNull();
    }
  });
});
