import { history, undo } from '@codemirror/commands';
import type { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { parseDocument } from 'yaml';
import { viewOf } from '../../editor/test-support';
import { emptyContext, type PanelContext } from './context';
import { CONTROLLER, type PanelController } from './controller';
import { frontmatterPanel } from './panel';
import { commitFocusedField } from './pending';

const NOTE = [
  '---',
  '# the page title',
  "title: 'Hello'",
  'draft: false',
  'tags: [a, b]',
  'count: 3',
  '---',
  '',
  'Body text.',
  '',
].join('\n');

let views: EditorView[] = [];
afterEach(() => {
  for (const view of views) view.destroy();
  views = [];
});

function open(text: string, ctx: Partial<PanelContext> = {}): EditorView {
  const view = viewOf(text, [history(), frontmatterPanel({ getContext: () => ({ ...emptyContext(), ...ctx }) })], false);
  views.push(view);
  return view;
}

function controller(view: EditorView): PanelController {
  const dom = view.dom.querySelector('.vk-fm-panel');
  expect(dom).not.toBeNull();
  return (dom as unknown as Record<symbol, PanelController>)[CONTROLLER];
}

function row(view: EditorView, key: string): HTMLElement {
  const el = view.dom.querySelector<HTMLElement>(`.vk-fm-row[data-key="${key}"]`);
  expect(el, `row ${key}`).not.toBeNull();
  return el!;
}

describe('the properties panel in an editor', () => {
  it('shows one row per key with an editor fitting the value', () => {
    const view = open(NOTE);
    const keys = [...view.dom.querySelectorAll<HTMLElement>('.vk-fm-row')].map((r) => r.dataset.key);
    expect(keys).toEqual(['title', 'draft', 'tags', 'count']);
    expect(row(view, 'draft').querySelector<HTMLInputElement>('input[type=checkbox]')!.checked).toBe(false);
    expect([...row(view, 'tags').querySelectorAll('.vk-fm-pill')].map((p) => p.firstChild!.textContent)).toEqual(['a', 'b']);
    expect(row(view, 'count').querySelector<HTMLInputElement>('input[type=number]')!.value).toBe('3');
    // The block is replaced by the panel: its YAML is not in the editor's lines.
    expect(view.contentDOM.textContent).not.toContain('draft: false');
  });

  it('changes only the edited lines, and one undo restores the text', () => {
    const view = open(NOTE);
    const box = row(view, 'draft').querySelector<HTMLInputElement>('input[type=checkbox]')!;
    box.checked = true;
    box.dispatchEvent(new Event('change'));
    expect(view.state.doc.toString()).toBe(NOTE.replace('draft: false', 'draft: true'));

    controller(view).setValue('title', 'Goodbye');
    expect(view.state.doc.toString()).toBe(NOTE.replace('draft: false', 'draft: true').replace("'Hello'", "'Goodbye'"));

    undo(view);
    expect(view.state.doc.toString()).toBe(NOTE.replace('draft: false', 'draft: true'));
    undo(view);
    expect(view.state.doc.toString()).toBe(NOTE);
  });

  it('edits a mapping as a tree: a leaf, a list and a checkbox each change only their own line', () => {
    const text = ['---', 'title: A', 'author:', '  name: Ada', '  links: [1, 2]', '  site:', '    live: false', '---', ''].join('\n');
    const view = open(text);
    const tree = row(view, 'author').querySelector('.vk-fm-tree')!;
    expect([...tree.querySelectorAll<HTMLElement>('[data-vk-path]')].map((el) => el.dataset.vkPath)).toEqual(['name', 'links', 'site.live']);
    const input = (path: string) => row(view, 'author').querySelector<HTMLInputElement>(`[data-vk-path="${path}"] input`)!;

    input('name').value = 'Grace';
    input('name').dispatchEvent(new FocusEvent('blur'));
    let expected = text.replace('name: Ada', 'name: Grace');
    expect(view.state.doc.toString()).toBe(expected);

    input('links').value = '1, 2, 3';
    input('links').dispatchEvent(new FocusEvent('blur'));
    expected = expected.replace('[1, 2]', '[1, 2, 3]');
    expect(view.state.doc.toString()).toBe(expected);

    input('site.live').checked = true;
    input('site.live').dispatchEvent(new Event('change'));
    expect(view.state.doc.toString()).toBe(expected.replace('live: false', 'live: true'));
    undo(view);
    expect(view.state.doc.toString()).toBe(expected);
  });

  it.each([
    ['a leaf of the tree takes the image at its own path', 'image.file', undefined, '    file: ./hero.png'],
    ["the documentation theme's hero takes it at image.file, with its alt text", undefined, { key: 'image.file', alt: 'image.alt' }, '    alt: A hero'],
  ])('%s', async (_, leafPath, objectKeys, line) => {
    const text = ['---', 'hero:', '  tagline: Hi', '  image:', '    file: ./old.png', '---', ''].join('\n');
    const asked: string[] = [];
    const view = open(text, {
      imageObjectKeys: () => objectKeys ?? null,
      saveFieldImage: async (key) => {
        asked.push(key);
        return { path: './hero.png', description: 'A hero' };
      },
    });
    const target = leafPath ? row(view, 'hero').querySelector<HTMLElement>(`[data-vk-path="${leafPath}"] input`)! : row(view, 'hero');
    target.dispatchEvent(new CustomEvent('vk-fm-image-drop', { detail: [new File(['x'], 'a.png', { type: 'image/png' })], bubbles: true }));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(asked).toEqual(['hero.image.file']);
    const lines = view.state.doc.toString().split('\n');
    expect(lines).toContain('    file: ./hero.png');
    expect(lines).toContain(line);
    expect(lines).toContain('  tagline: Hi');
  });

  it('edits each mapping of a list as JSON of its own', () => {
    const text = ['---', 'authors:', '  - name: Ada', '  - name: Bob', '---', ''].join('\n');
    const view = open(text);
    const areas = row(view, 'authors').querySelectorAll<HTMLTextAreaElement>('.vk-fm-json');
    expect(areas).toHaveLength(2);
    areas[1].value = '{"name": "Grace"}';
    areas[1].dispatchEvent(new FocusEvent('blur'));
    expect(view.state.doc.toString()).toBe(text.replace('name: Bob', 'name: Grace'));
  });

  it('adds a tag without its "#", in the flow style the list was written in', () => {
    const view = open(NOTE);
    const input = row(view, 'tags').querySelector<HTMLInputElement>('.vk-fm-list-input')!;
    input.value = '#c';
    input.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.state.doc.toString()).toBe(NOTE.replace('tags: [a, b]', 'tags: [a, b, c]'));
  });

  it('names a new field and writes it after the others', () => {
    const view = open(NOTE);
    controller(view).addField();
    const key = view.dom.querySelector<HTMLInputElement>('.vk-fm-row[data-key=""] .vk-fm-key')!;
    key.value = 'summary';
    key.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.state.doc.toString()).toBe(NOTE.replace('count: 3\n', 'count: 3\nsummary:\n'));
  });

  it('refuses a key another row has in another case, and an emptied key', () => {
    const view = open(NOTE);
    const key = row(view, 'count').querySelector<HTMLInputElement>('.vk-fm-key')!;
    key.value = 'TITLE';
    key.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.state.doc.toString()).toBe(NOTE);
    expect(view.dom.querySelector('.vk-fm-notice')!.textContent).toBe('Field already exists');
    expect(row(view, 'title').classList.contains('vk-fm-flash')).toBe(true);
    key.value = ' ';
    key.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
    expect(view.dom.querySelector('.vk-fm-notice')!.textContent).toBe('Field name cannot be empty.');
    expect(key.value).toBe('count');
  });

  it('removing every row removes the whole block and the line after it', () => {
    const view = open(NOTE);
    for (const key of ['title', 'draft', 'tags', 'count']) controller(view).removeField(key);
    expect(view.state.doc.toString()).toBe('\nBody text.\n');
    expect(view.dom.querySelector('.vk-fm-panel')).toBeNull();
  });

  it('shows "Invalid frontmatter" above the text when the block is not a mapping', () => {
    const view = open('---\n- one\n- two\n---\nBody\n');
    const panel = view.dom.querySelector('.vk-fm-invalid-panel');
    expect(panel?.textContent).toContain('Invalid frontmatter');
    expect(view.dom.querySelector('.vk-fm-panel')).toBeNull();
    expect(view.contentDOM.textContent).toContain('- one');
  });

  it('shows a mismatch read-only with a warning, and a chosen type from the context', () => {
    const view = open('---\nwhen: 2026-10-03\nodd: [[1]]\n---\n', {
      getType: (key) => (key === 'when' ? 'date' : key === 'odd' ? 'multitext' : null),
    });
    expect(row(view, 'when').querySelector<HTMLInputElement>('input[type=date]')!.value).toBe('2026-10-03');
    const odd = row(view, 'odd');
    expect(odd.classList.contains('vk-fm-mismatch')).toBe(true);
    expect(odd.querySelector('.vk-fm-icon')!.getAttribute('title')).toBe('Type mismatch, expected List');
    expect(odd.querySelector('.vk-fm-readonly')!.textContent).toBe('[[1]]');
  });

  it.each([
    ['plain, keeping the space and seconds', '2024-05-01 08:15:42', '2026-10-03 09:30:00'],
    ['quoted where the field wants text', '"2024-05-01 08:15:42"', '"2026-10-03 09:30:00"'],
  ])('writes a picked date %s', (_, written, expected) => {
    const view = open(`---\nwhen: ${written}\n---\n`, {
      getType: () => 'datetime',
      pickedDate: (_key, text) => {
        const yaml = written.startsWith('"') ? JSON.stringify(text) : text;
        return { text, written: parseDocument(yaml).contents };
      },
    });
    const input = row(view, 'when').querySelector<HTMLInputElement>('input[type="datetime-local"]')!;
    input.value = '2026-10-03T09:30';
    input.dispatchEvent(new Event('blur'));
    expect(view.state.doc.toString()).toBe(`---\nwhen: ${expected}\n---\n`);
  });
  it.each([
    ['a text field', 'title', '.vk-fm-text-area', (el: HTMLElement) => (el.textContent = 'Typed'), "title: 'Typed'"],
    ['a number', 'count', 'input[type=number]', (el: HTMLElement) => ((el as HTMLInputElement).value = '7'), 'count: 7'],
    ['a list item', 'tags', '.vk-fm-list-input', (el: HTMLElement) => ((el as HTMLInputElement).value = 'c'), 'tags: [a, b, c]'],
  ])('a save writes %s still being typed, and the field keeps the focus', (_what, key, css, type, line) => {
    const view = open(NOTE);
    const field = row(view, key).querySelector<HTMLElement>(css)!;
    field.focus();
    type(field);
    commitFocusedField();
    expect(view.state.doc.toString().split('\n')).toContain(line);
    expect(document.activeElement?.closest(`.vk-fm-row[data-key="${key}"]`)).not.toBeNull();
  });

  it("lets the window's Ctrl shortcuts through from a field, but not the field's own keys", () => {
    const view = open(NOTE);
    const reached: string[] = [];
    const listen = (event: KeyboardEvent) => reached.push(`${event.ctrlKey ? 'Ctrl+' : ''}${event.key}`);
    window.addEventListener('keydown', listen);
    try {
      const area = row(view, 'title').querySelector<HTMLElement>('.vk-fm-text-area')!;
      const other = open('---\nmeta: {a: 1}\nmixed: [1, {a: 2}]\n---\n').dom;
      const leaf = other.querySelector<HTMLElement>('.vk-fm-tree-input')!;
      const json = other.querySelector<HTMLElement>('textarea.vk-fm-json')!;
      for (const field of [area, leaf, json]) {
        for (const [key, ctrlKey] of [['s', true], ['p', true], ['a', true], ['z', true], ['j', false]] as const) {
          field.dispatchEvent(new KeyboardEvent('keydown', { key, ctrlKey, bubbles: true, cancelable: true }));
        }
      }
    } finally {
      window.removeEventListener('keydown', listen);
    }
    expect(reached).toEqual(['Ctrl+s', 'Ctrl+p', 'Ctrl+s', 'Ctrl+p', 'Ctrl+s', 'Ctrl+p']);
  });
  it.each([
    ['a note that is all frontmatter', '---\ntitle: A\n---', '---\ntitle: A\n---\nHi'],
    ['a note with a body', '---\ntitle: A\n---\nBody', '---\ntitle: A\n---\nHiBody'],
  ])('text typed at the end of the closing line of %s goes below the block', (_what, text, expected) => {
    const view = open(text);
    const end = text.indexOf('---', 4) + 3;
    view.dispatch({ changes: { from: end, insert: 'Hi' }, userEvent: 'input.type' });
    expect(view.state.doc.toString()).toBe(expected);
    expect(view.state.selection.main.head).toBe(expected.indexOf('Hi') + 2);
    expect(view.dom.querySelector('.vk-fm-panel')).not.toBeNull();
    // A line break there is left where it is typed.
    view.dispatch({ changes: { from: end, insert: '\n' }, userEvent: 'input.type' });
    expect(view.state.doc.toString()).toBe(expected.slice(0, end) + '\n' + expected.slice(end));
  });
});
