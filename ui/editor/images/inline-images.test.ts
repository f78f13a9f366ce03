import { moveLineDown } from '@codemirror/commands';
import { forceParsing, syntaxTree } from '@codemirror/language';
import type { TransactionSpec } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { beforeAll, describe, expect, it, vi } from 'vitest';
import { syntaxHiding } from '../live/syntax-hiding';
import { noteLanguage } from '../markdown';
import { viewOf } from '../test-support';
import { defaultImageGridRules, type ImageGridRules } from '../../markdown/dialect/grid-rules';
import { inlineImages } from './index';
import { pickedImage, type InlineImageContext } from './rows';

beforeAll(() => {
  let n = 0;
  URL.createObjectURL ??= () => `blob:test/${n++}`;
  URL.revokeObjectURL ??= () => {};
});

const MISSING = 'gone.png';

function contextWith(grids: ImageGridRules | null = null): InlineImageContext {
  return {
    resolve: (src) => (src === MISSING || /^https?:/.test(src) ? null : `/vault/${src}`),
    load: (path) => (path.includes('broken') ? Promise.reject(new Error('no file')) : Promise.resolve(new Uint8Array([1, 2, 3]))),
    wikiEmbeds: true,
    imageGrids: () => grids,
  };
}

/** A note view; "|" marks the cursor. */
function open(text: string, grids: ImageGridRules | null = null, marked = true): EditorView {
  const view = viewOf(text, [noteLanguage(), syntaxHiding, inlineImages(contextWith(grids))], marked);
  forceParsing(view, view.state.doc.length, 5000);
  view.dispatch({});
  return view;
}

/** Applies `spec` and lets the parse catch up with it, as the editor's background parse does a moment later. */
function edit(view: EditorView, spec: TransactionSpec): void {
  view.dispatch(spec);
  forceParsing(view, view.state.doc.length, 5000);
}

const rows = (view: EditorView) => [...view.contentDOM.querySelectorAll<HTMLElement>('.vk-image-row')];
const shownLines = (view: EditorView) => [...view.contentDOM.querySelectorAll('.cm-line')].map((l) => l.textContent);
const settle = () => new Promise((r) => setTimeout(r, 0));

function press(el: Element, detail = 1): void {
  el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, detail }));
}

describe('rows of pictures', () => {
  it('joins consecutive image lines into one row and splits rows at a blank line', () => {
    const view = open('|Top\n\n![a](a.png)\n![b](b.png) ![c](c.png)\n\n![d](d.png)');
    expect(rows(view).map((r) => r.children.length)).toEqual([3, 1]);
    expect(shownLines(view)).toEqual(['Top', '', '']);
  });

  it('keeps a line with text visible, its image source whole, with its pictures below', () => {
    const view = open('|Top\n\nSee ![a](a.png) here and [a link](x.md)');
    expect(shownLines(view)).toContain('See ![a](a.png) here and a link');
    expect(rows(view)).toHaveLength(1);
    expect(rows(view)[0].classList.contains('vk-image-row-below')).toBe(true);
  });

  it('shows the text of a line whose image does not resolve, with the resolved picture below', () => {
    const view = open(`|Top\n\n![a](a.png) ![x](${MISSING})`);
    expect(shownLines(view)).toContain(`![a](a.png) ![x](${MISSING})`);
    expect(rows(view).map((r) => r.children.length)).toEqual([1]);
  });

  it('shows the source above the row while the cursor is in it, and replaces it again when the cursor leaves', () => {
    const view = open('Top\n\n![a](a.png)|\n![b](b.png)');
    expect(shownLines(view)).toEqual(['Top', '', '![a](a.png)', '![b](b.png)']);
    expect(rows(view)).toHaveLength(1);
    view.dispatch({ selection: { anchor: 0 } });
    expect(shownLines(view)).toEqual(['Top', '']);
  });

  it('says which picture is missing', async () => {
    const view = open('|Top\n\n![A cat](broken.png) ![](dir/broken%20dog.png)');
    await settle();
    await settle();
    expect([...view.contentDOM.querySelectorAll('.vk-image-missing')].map((m) => m.textContent)).toEqual([
      'Missing image: A cat',
      'Missing image: broken dog.png',
    ]);
  });
});

describe('grids', () => {
  it.each([
    ['five images in one paragraph, by the default rules', '|Top\n\n![a](1.png) ![b](2.png)\n![c](3.png) ![d](4.png) ![e](5.png)\n', defaultImageGridRules(), 'vk-grid-5'],
    ['seven images, capped at 6', '|x\n\n![](1.png)![](2.png)![](3.png)![](4.png)![](5.png)![](6.png)![](7.png)', defaultImageGridRules(), 'vk-grid-6'],
    ['a site without grids', '|x\n\n![](1.png) ![](2.png)', null, ''],
    ['one image', '|x\n\n![](1.png)', defaultImageGridRules(), ''],
    ['a hard line break', '|x\n\n![](1.png)  \n![](2.png)', defaultImageGridRules(), ''],
    ['text right above', '|x\n![](1.png) ![](2.png)', defaultImageGridRules(), ''],
    ['a sized image when sized ones are skipped', '|x\n\n![a|300](1.png) ![](2.png)', defaultImageGridRules(true), ''],
    ['a sized image when sized ones count', '|x\n\n![a|300](1.png) ![](2.png)', defaultImageGridRules(false), 'vk-grid-2'],
  ])('%s', (_, text, grids, expected) => {
    // The cursor stays on the first line.
    const view = open(text.slice(1), grids, false);
    const grid = rows(view)[0].className.match(/vk-grid-\d/)?.[0] ?? '';
    expect(grid).toBe(expected);
  });
});

describe('rows after edits', () => {
  it('follow typing elsewhere and see text written next to a grid', () => {
    const view = open('Top|\n\n![a](1.png) ![b](2.png)\n\nEnd', defaultImageGridRules());
    const gridClass = () => rows(view)[0].className.match(/vk-grid-\d/)?.[0] ?? '';
    edit(view, { changes: { from: 0, insert: 'A longer ' }, selection: { anchor: 12 } });
    expect(gridClass()).toBe('vk-grid-2');
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    expect(view.state.field(pickedImage)).toMatchObject({ from: 14, to: 25 });
    view.dispatch({ selection: { anchor: view.state.doc.length } });
    const blank = view.state.doc.line(4);
    edit(view, { changes: { from: blank.from, insert: 'x' } });
    expect(gridClass()).toBe('');
  });
});

describe('picking while the text is still being parsed', () => {
  it('picks the pressed picture even when the edit before it left the parse short of its line', () => {
    const view = open('Top|\n\n![a](1.png) ![b](2.png)\n\nEnd', defaultImageGridRules());
    // A loaded machine: the parse that follows an edit runs out of its time before it reaches the pictures.
    let now = Date.now();
    const clock = vi.spyOn(Date, 'now').mockImplementation(() => (now += 1000));
    try {
      view.dispatch({ changes: { from: 0, insert: 'A longer ' }, selection: { anchor: 12 } });
    } finally {
      clock.mockRestore();
    }
    expect(syntaxTree(view.state).length).toBeLessThan(view.state.doc.length);
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    expect(view.state.field(pickedImage)).toMatchObject({ from: 14, to: 25 });
  });
});

describe('picking and editing', () => {
  const text = 'Intro\n\n![photo](p.png)\n\nEnd|';

  it('picks an image on a press, keeping its row drawn, and removes it whole with Backspace', () => {
    const view = open(text);
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    expect(view.state.field(pickedImage)).toMatchObject({ from: 7, to: 22 });
    expect(view.state.selection.main.head).toBe(22);
    expect(rows(view)[0].querySelector('.vk-image-selected')).not.toBeNull();
    expect(view.dom.classList.contains('vk-image-picked')).toBe(true);
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key: 'Backspace', bubbles: true }));
    expect(view.state.doc.toString()).toBe('Intro\n\nEnd');
    expect(view.state.field(pickedImage)).toBeNull();
  });

  it('opens the source on a double press without picking', () => {
    const view = open(text);
    press(rows(view)[0].querySelector('.vk-image-frame')!, 2);
    expect(view.state.field(pickedImage)).toBeNull();
    expect(view.state.selection.main.head).toBe(22);
    expect(shownLines(view)).toContain('![photo](p.png)');
  });

  it.each([
    ['Escape', 'Intro\n\n![photo](p.png)\n\nEnd'],
    ['Enter', 'Intro\n\n![photo](p.png)\n\n\nEnd'],
  ])('%s with an image picked', (key, expected) => {
    const view = open(text);
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    view.contentDOM.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    expect(view.state.doc.toString()).toBe(expected);
    expect(view.state.field(pickedImage)).toBeNull();
  });

  it('follows its image when the line is moved, and lets go on any other change', () => {
    const view = open('![photo](p.png)\nnext|');
    view.dispatch({ selection: { anchor: 0 } });
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    moveLineDown(view);
    expect(view.state.doc.toString()).toBe('next\n![photo](p.png)');
    expect(view.state.field(pickedImage)).toMatchObject({ from: 5, to: 20 });
    view.dispatch({ selection: { anchor: 0 } });
    expect(view.state.field(pickedImage)).toBeNull();
  });

  it('copies and cuts the picked image as its text', () => {
    const view = open('a ![photo](p.png) b|');
    press(rows(view)[0].querySelector('.vk-image-frame')!);
    const clip = (type: string) => {
      const data = new Map<string, string>();
      const event = new Event(type, { bubbles: true, cancelable: true });
      Object.defineProperty(event, 'clipboardData', { value: { setData: (k: string, v: string) => data.set(k, v) } });
      view.contentDOM.dispatchEvent(event);
      return data.get('text/plain');
    };
    expect(clip('copy')).toBe('![photo](p.png)');
    expect(view.state.doc.toString()).toBe('a ![photo](p.png) b');
    expect(clip('cut')).toBe('![photo](p.png)');
    expect(view.state.doc.toString()).toBe('a b');
  });

  it('writes the size the grip is let go at and keeps the image picked', async () => {
    const view = open(text);
    await settle();
    const frame = rows(view)[0].querySelector('.vk-image-frame')!;
    const img = frame.querySelector('img')!;
    img.getBoundingClientRect = () => ({ width: 200, height: 100 }) as DOMRect;
    Object.defineProperty(view.contentDOM, 'clientWidth', { value: 700, configurable: true });
    frame.querySelector('.vk-image-grip')!.dispatchEvent(new MouseEvent('mousedown', { bubbles: true, button: 0, clientX: 10, clientY: 10 }));
    window.dispatchEvent(new MouseEvent('mousemove', { clientX: 60, clientY: 40 }));
    expect(img.style.width).toBe('250px');
    window.dispatchEvent(new MouseEvent('mouseup', { clientX: 110, clientY: 40 }));
    expect(view.state.doc.toString()).toBe('Intro\n\n![photo|300](p.png)\n\nEnd');
    expect(view.state.field(pickedImage)).toMatchObject({ from: 7, to: 26 });
  });
});
