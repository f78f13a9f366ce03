import { forceParsing } from '@codemirror/language';
import { Compartment } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { noteExtensions } from '../extensions';
import { viewOf } from '../test-support';
import { componentCatalogue, type Component } from './catalogue';
import { diagnose } from './diagnostics';
import { importChange, insertComponent, noteImportPath, parseTagForEdit, replaceComponent, tagText } from './edit';
import { mdxExtensions } from './index';
import { slashMenu } from './slash';
import { catalogueNames } from './diagnostics';

const CATALOGUE = componentCatalogue([
  { name: 'Counter', importPath: '@/components/Counter.tsx', framework: 'react', acceptsChildren: false, props: [{ name: 'start', type: 'number', optional: false }] },
  { name: 'Note', importPath: '@/components/Note.astro', importKind: 'default', acceptsChildren: true, props: [{ name: 'title', type: 'string', optional: false }] },
], 'starlight');

const status = vi.fn();
const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function mdx(text: string, onChipPress?: (view: EditorView, press: { from: number; to: number; text: string }) => void): EditorView {
  const view = viewOf(text, mdxExtensions({ catalogue: () => CATALOGUE, status, onChipPress }));
  forceParsing(view, view.state.doc.length, 5000);
  view.dispatch({});
  views.push(view);
  return view;
}

const classes = (view: EditorView, selector: string) => [...view.contentDOM.querySelectorAll(selector)].map((el) => el.textContent);
const chipTexts = (view: EditorView) => classes(view, '.cm-mdx-chip').map((t) => t!.replace('</>', '').trim());

const FRONT = '---\ntitle: T\n---\n';
const ASIDE = `<Aside type="tip" title="Careful">\nLine one\n\nLine three\n</Aside>`;

describe('chips and the import strip', () => {
  it('draws leading imports as one strip with their names', () => {
    const view = mdx(`${FRONT}import { Aside } from '@astrojs/starlight/components';\nimport Note from '@/components/Note.astro';\n` +
      `import * as Icons from './icons';\n\n|Text\n\n${ASIDE}\n<Note title="x">hi</Note>\n`);
    expect(classes(view, '.cm-mdx-strip')).toEqual(['3 importsAsideNoteIcons']);
  });

  it('draws a five-line Aside as one chip reading 3 lines, its props cut to three', () => {
    const view = mdx(`|Intro\n\n<Aside type="tip" title="A very long title that goes on and on" icon="x" hidden>\nOne\n\nThree\n</Aside>\n\nAfter`);
    const parts = [...view.contentDOM.querySelectorAll('.cm-mdx-chip-prop, .cm-mdx-chip-lines')].map((el) => el.textContent);
    expect(parts).toEqual(['type=tip', 'title=A very long title that g…', 'icon=x', '+1', '3 lines']);
    expect(view.contentDOM.querySelector('.cm-mdx-chip')!.getAttribute('aria-label')).toBe('Aside component, 4 props. Click to edit, Alt-click to reveal.');
  });

  it('shows the source, marked active, while the selection touches it; atomic otherwise', () => {
    const view = mdx(`Intro\n\n${ASIDE}\n\n|After`);
    expect(view.contentDOM.querySelectorAll('.cm-mdx-active').length).toBe(0);
    const at = view.state.doc.toString().indexOf('Line one');
    view.dispatch({ selection: { anchor: at } });
    expect(view.contentDOM.querySelectorAll('.cm-mdx-chip').length).toBe(0);
    expect(view.contentDOM.querySelectorAll('.cm-mdx-active').length).toBe(5);
  });

  it('a press edits; Alt-press and the reveal button put the cursor at the chip', () => {
    const pressed = vi.fn();
    const view = mdx(`Intro\n\n${ASIDE}\n\n|After`, pressed);
    const chip = () => view.contentDOM.querySelector('.cm-mdx-chip') as HTMLElement;
    chip().dispatchEvent(new MouseEvent('mousedown', { button: 0, bubbles: true }));
    expect(pressed).toHaveBeenCalledWith(view, { from: 7, to: 7 + ASIDE.length, text: ASIDE });
    chip().dispatchEvent(new MouseEvent('mousedown', { button: 0, altKey: true, bubbles: true }));
    expect(view.state.selection.main.head).toBe(7);
    expect(pressed).toHaveBeenCalledTimes(1);
  });

  it('marks an unclosed tag as degraded and draws no chip; an inline component is an inline chip', () => {
    const view = mdx(`|Text\n\n<Aside type="note">\nNever closed\n\nSee <Badge text="New" /> here.\n`);
    expect(view.contentDOM.querySelector('.cm-mdx-degraded')?.getAttribute('title')).toBe('Unclosed component tag: chip disabled, shown as raw text');
    expect(classes(view, '.cm-mdx-chip-block')).toEqual([]);
    expect(chipTexts(view)).toEqual(['◇BadgeNew']);
  });

  it('leaves components in fenced code alone, and a closing tag inside code does not close the block', () => {
    const view = mdx("|Text\n\n```mdx\n<Aside>\n```\n\n<Note title=\"a\">\n```\n</Note>\n```\n</Note>\n");
    expect(chipTexts(view)).toEqual(['◇Notetitle=a3 lines']);
  });
});

describe('while typing', () => {
  it('prose edits move the chips; a new tag draws a new chip and its diagnostic', () => {
    const view = mdx(`Intro|\n\n${ASIDE}\n\nEnd\n`);
    view.dispatch({ changes: { from: 5, insert: ' words' }, selection: { anchor: 11 } });
    expect(chipTexts(view).length).toBe(1);
    (view.contentDOM.querySelector('.cm-mdx-chip') as HTMLElement).dispatchEvent(new MouseEvent('mousedown', { button: 0, altKey: true, bubbles: true }));
    expect(view.state.selection.main.head).toBe(13);
    const end = view.state.doc.length;
    view.dispatch({ changes: { from: end, insert: '\n<Badge text="x" />\n' }, selection: { anchor: 0 } });
    forceParsing(view, view.state.doc.length, 5000);
    view.dispatch({});
    expect(chipTexts(view)).toEqual(['◇Asidetype=tiptitle=Careful3 lines', '◇Badgetext=x']);
    expect(view.contentDOM.querySelectorAll('.cm-mdx-chip.cm-mdx-diag-missing').length).toBe(2);
  });
});

describe('diagnostics', () => {
  it('marks unknown, missing and unused components', () => {
    const view = mdx(`import { Aside, Tabs } from '@astrojs/starlight/components';\n\n|Text\n\n<Mystery />\n\n<Note title="x" />\n\n<Aside>hi</Aside>\n`);
    expect(diagnose(view.state, view.state.field(catalogueNames)).map((d) => [view.state.sliceDoc(d.from, d.to), d.kind])).toEqual([
      ['Tabs', 'unused'], ['Mystery', 'unknown'], ['Note', 'missing'],
    ]);
    expect(view.contentDOM.querySelector('.cm-mdx-chip.cm-mdx-diag-missing')?.getAttribute('title')).toBe('Component used but not imported');
  });
});

describe('imports and insertion', () => {
  const note = CATALOGUE.find((c) => c.name === 'Note')!;
  const aside = CATALOGUE.find((c) => c.name === 'Aside')!;
  const tabs = CATALOGUE.find((c) => c.name === 'Tabs')!;
  const cases: [string, string, Component, string][] = [
    ['after the last import', `import A from './a';\nimport B from './b';\n\nText`, note, `import A from './a';\nimport B from './b';\nimport Note from '@/components/Note.astro';\n\nText`],
    ['into existing braces', `import { Aside } from '@astrojs/starlight/components';\n`, tabs, `import { Aside, Tabs } from '@astrojs/starlight/components';\n`],
    ['into empty braces', `import {} from '@astrojs/starlight/components';\n`, tabs, `import { Tabs } from '@astrojs/starlight/components';\n`],
    ['after a trailing comma', `import { Aside, } from '@astrojs/starlight/components';\n`, tabs, `import { Aside, Tabs } from '@astrojs/starlight/components';\n`],
    ['after the frontmatter', `${FRONT}Text`, aside, `${FRONT}import { Aside } from '@astrojs/starlight/components';\n\nText`],
    ['after the frontmatter, before a blank line', `${FRONT}\nText`, aside, `${FRONT}import { Aside } from '@astrojs/starlight/components';\n\nText`],
    ['at the start without frontmatter', `Text`, aside, `import { Aside } from '@astrojs/starlight/components';\nText`],
    ['nothing when imported under an alias', `import { Aside as Tip, Aside } from '@astrojs/starlight/components';\n`, aside, `import { Aside as Tip, Aside } from '@astrojs/starlight/components';\n`],
  ];
  it.each(cases)('%s', (_name, doc, component, want) => {
    const view = mdx(doc);
    const change = importChange(view.state, component);
    if (change) view.dispatch({ changes: change });
    expect(view.state.doc.toString()).toBe(want);
  });

  it('inserts a component with its props as tab stops and its import', () => {
    const view = mdx(`import A from './a';\n\nText |`);
    const counter = CATALOGUE.find((c) => c.name === 'Counter')!;
    expect(insertComponent(view, counter, ['start'], 'client:load')).toBe(true);
    expect(view.state.doc.toString()).toBe(`import A from './a';\nimport Counter from '@/components/Counter.tsx';\n\nText <Counter start={0} client:load />`);
    expect(view.state.sliceDoc(view.state.selection.main.from, view.state.selection.main.to)).toBe('0');
  });

  it('replaces an edited tag only while the text is unchanged', () => {
    const view = mdx(`${ASIDE}\n`);
    const edit = parseTagForEdit(ASIDE, CATALOGUE)!;
    expect(edit.enabledProps).toEqual(['type', 'title']);
    expect(edit.children).toBe('Line one\n\nLine three');
    const range = { from: 0, to: ASIDE.length };
    const values = { ...edit.values, title: { kind: 'string' as const, text: 'Watch out' } };
    expect(replaceComponent(view, range, 'stale', edit.component, ['type', 'title'], 'none', values, edit.children).ok).toBe(false);
    expect(replaceComponent(view, range, ASIDE, edit.component, ['type', 'title', 'icon'], 'none', values, edit.children)).toEqual({ ok: true, imported: true });
    expect(view.state.doc.toString()).toBe(
      `import { Aside } from '@astrojs/starlight/components';\n<Aside type="tip" title="Watch out" icon="">\nLine one\n\nLine three\n</Aside>\n`);
    expect(tagText(CATALOGUE.find((c) => c.name === 'Counter')!, ['start', 'extra'], 'client:idle', {}, null)).toBe('<Counter start={0} extra client:idle />');
  });
});

describe('the slash menu', () => {
  const type = (view: EditorView, text: string) => {
    for (const ch of text) view.dispatch({ changes: { from: view.state.selection.main.head, insert: ch }, selection: { anchor: view.state.selection.main.head + 1 }, userEvent: 'input.type' });
  };
  const labels = (view: EditorView) => slashMenu(view.state)?.items.map((i) => (i.kind === 'block' ? i.block.label : i.component.name)) ?? null;

  it('offers headings for "/head" at a line start, nothing after other text or in code', () => {
    const view = mdx('|');
    type(view, '/head');
    expect(labels(view)).toEqual(['Heading 1', 'Heading 2', 'Heading 3']);
    const after = mdx('Some text |');
    type(after, '/head');
    expect(labels(after)).toBeNull();
    const code = mdx('```\n|\n```');
    type(code, '/');
    expect(labels(code)).toBeNull();
  });

  it('ranks components by prefix, then by containment, and keeps Escape until the "/" changes', () => {
    const view = mdx('|');
    type(view, '/card');
    expect(labels(view)).toEqual(['Card', 'CardGrid', 'LinkCard']);
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(labels(view)).toBeNull();
    type(view, 'g');
    expect(labels(view)).toBeNull();
  });

  it('inserts a component with its import after the last import, cursor in its first string prop', () => {
    const view = mdx(`import { Aside } from '@astrojs/starlight/components';\n\n|`);
    type(view, '/Note');
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.state.doc.toString()).toBe(`import { Aside } from '@astrojs/starlight/components';\nimport Note from '@/components/Note.astro';\n\n<Note title="">\n\n</Note>`);
    expect(view.state.doc.toString().slice(view.state.selection.main.head - 9, view.state.selection.main.head)).toBe('e title="');
    expect(status).toHaveBeenCalledWith('Imported Note from @/components/Note.astro', 3000);
  });

  it('imports a component the site reaches by no alias from the note\'s folder', () => {
    const callout = componentCatalogue([{ name: 'Callout', importPath: 'src/components/Callout.astro', filePath: '/site/src/components/Callout.astro' }], null)[0];
    const view = viewOf('|', mdxExtensions({ catalogue: () => [callout], status, importPath: (c) => noteImportPath(c, '/site/src/content/blog/post.mdx', '/site') }));
    forceParsing(view, view.state.doc.length, 5000);
    views.push(view);
    type(view, '/Callout');
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.state.doc.toString()).toBe(`import Callout from '../../components/Callout.astro';\n<Callout>\n\n</Callout>`);
    expect(status).toHaveBeenCalledWith('Imported Callout from ../../components/Callout.astro', 3000);
  });

  it('inserts a block and moves the choice cyclically', () => {
    const view = mdx('|');
    type(view, '/table');
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowUp', bubbles: true }));
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'Tab', bubbles: true }));
    expect(view.state.doc.toString()).toBe('| Column | Column |\n| --- | --- |\n|  |  |');
    expect(view.state.selection.main.head).toBe(2);
  });
});

describe('Markdown notes', () => {
  it('an .md note gets none of it', () => {
    const view = viewOf(`import A from './a';\n\n<Aside>\nx\n</Aside>\n`, noteExtensions({ ref: { path: '/v/a.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} }), false);
    views.push(view);
    forceParsing(view, view.state.doc.length, 5000);
    expect(view.contentDOM.querySelectorAll('.cm-mdx-chip, .cm-mdx-strip').length).toBe(0);
  });
});

describe('the catalogue', () => {
  it('offers the theme components only on a site of that family, and a project component of the same name wins', () => {
    const names = (theme: string | null) => componentCatalogue([{ name: 'Card', importPath: '@/components/Card.astro' }], theme).map((c) => `${c.name}:${c.importPath}`);
    expect(names(null)).toEqual(['Card:@/components/Card.astro', 'Image:astro:assets', 'Picture:astro:assets']);
    const starlight = names('starlight');
    expect(starlight).toContain('Aside:@astrojs/starlight/components');
    expect(starlight.filter((n) => n.startsWith('Card:'))).toEqual(['Card:@/components/Card.astro']);
  });
});

describe('the path a note imports a component from', () => {
  const scanned = (importPath: string, filePath?: string): Component =>
    ({ name: 'X', importPath, importKind: 'default', framework: 'astro', acceptsChildren: false, props: [], filePath });
  it.each<[string, Component, string, string | null, string]>([
    ['a project path, from a note two folders down', scanned('src/components/Callout.astro', '/site/src/components/Callout.astro'), '/site/src/content/blog/post.mdx', '/site', '../../components/Callout.astro'],
    ['a project path without its .tsx', scanned('src/components/Counter', '/site/src/components/Counter.tsx'), '/site/src/pages/x.mdx', '/site', '../components/Counter'],
    ['a project path beside the note', scanned('src/components/Callout.astro', '/site/src/components/Callout.astro'), '/site/src/components/demo.mdx', '/site', './Callout.astro'],
    ['a path through an alias', scanned('@/components/Note.astro', '/site/src/components/Note.astro'), '/site/src/content/a.mdx', '/site', '@/components/Note.astro'],
    ['a built-in component', CATALOGUE.find((c) => c.name === 'Aside')!, '/site/src/content/a.mdx', '/site', '@astrojs/starlight/components'],
    ['no open project', scanned('src/components/Callout.astro', '/site/src/components/Callout.astro'), '/site/src/content/a.mdx', null, 'src/components/Callout.astro'],
    ['a note outside the project', scanned('src/components/Callout.astro', '/site/src/components/Callout.astro'), '/notes/a.mdx', '/site', 'src/components/Callout.astro'],
  ])('%s', (_name, component, note, root, want) => expect(noteImportPath(component, note, root)).toBe(want));
});
