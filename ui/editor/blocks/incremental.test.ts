import { ensureSyntaxTree, forceParsing, syntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { Compartment, EditorState, type Extension, type RangeSet, type RangeValue, StateEffect, type TransactionSpec } from '@codemirror/state';
import type { Decoration, EditorView, WidgetType } from '@codemirror/view';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { noteExtensions } from '../extensions';
import { viewOf } from '../test-support';
import { allCandidates, blockFields } from './registry';

/** One section of every construct the block renderers draw. */
function section(n: number): string {
  return [
    `## Section ${n}`,
    '',
    `> [!note] Callout ${n}`,
    '> With a body line.',
    '',
    `> [!faq]- Folded ${n}`,
    '> hidden',
    '',
    ':::tip',
    `A directive ${n}.`,
    ':::',
    '',
    '::github{repo="acme/rocket"}',
    '',
    '| Name | Value |',
    '|:-----|------:|',
    `| row ${n} | ${n} |`,
    '',
    `<div class="box"><b>HTML ${n}</b></div>`,
    '',
    '<!-- a comment left as text -->',
    '',
    '<iframe src="https://example.com/frame"></iframe>',
    '',
    '```ts title="file.ts"',
    `const value${n} = ${n};`,
    '```',
    '',
    '```mermaid',
    `graph LR; A${n} --> B`,
    '```',
    '',
    `Inline $x_${n}$ and %%a comment ${n}%% and $$y$$ in text.`,
    '',
    '%%',
    'a whole comment',
    '%%',
    '',
    '$$',
    `\\frac{${n}}{2}`,
    '$$',
    '',
    '$$   $$',
    '',
  ].join('\n');
}

/** About 80 kB of sections: long enough that the parser keeps the leading blocks of the old tree. */
function longNote(): string {
  const parts = ['---\ntitle: Long\n---\n\n# Long\n'];
  for (let n = 0, size = 0; size < 80_000; n++) {
    parts.push(section(n));
    size += parts[parts.length - 1].length;
  }
  return `${parts.join('\n')}\nThe end`;
}

/** What a block field holds, in a form two states can be compared by. */
function describeSet(set: RangeSet<RangeValue>, show: (value: RangeValue) => string = () => ''): string[] {
  const out: string[] = [];
  for (const iter = set.iter(); iter.value; iter.next()) out.push(`${iter.from}-${iter.to} ${show(iter.value)}`);
  return out;
}

/** A decoration as the editor tells two apart: its kind and attributes, and its widget by the widget's
 * own comparison (a widget kept while the text moves may hold old places that do not count). */
function describeDecoration(value: RangeValue): string {
  const { spec } = value as Decoration;
  const widget = spec.widget as WidgetType | undefined;
  let id = '';
  if (widget) {
    let n = widgets.findIndex((w) => w.constructor === widget.constructor && w.eq(widget));
    if (n < 0) n = widgets.push(widget) - 1;
    id = `widget ${n}`;
  }
  return `${spec.class ?? ''} ${JSON.stringify(spec.attributes ?? {})} ${spec.block ? 'block' : ''} ${id}`;
}
let widgets: WidgetType[] = [];

function drawing(state: EditorState) {
  return state.facet(blockFields).map((field) => {
    const value = state.field(field);
    return {
      candidates: allCandidates(value),
      decorations: describeSet(value.decorations, describeDecoration),
      replacing: describeSet(value.replacing, describeDecoration),
      drawn: describeSet(value.drawn),
    };
  });
}

/** The drawing the block fields make of `state` from nothing, with the tree it has. */
const fromScratch = (state: EditorState, extensions: Extension) => drawing(state.update({ effects: StateEffect.reconfigure.of(extensions) }).state);

let view: EditorView;
afterEach(() => {
  view?.destroy();
  widgets = [];
});

describe('block fields kept up to date', () => {
  beforeAll(async () => {
    // Fenced code is parsed by its own language once that has loaded.
    await languages.find((l) => l.name === 'TypeScript')!.load();
  });

  const at = (state: EditorState, text: string, nth = 0) => {
    let pos = -1;
    for (let i = 0; i <= nth; i++) pos = state.doc.toString().indexOf(text, pos + 1);
    if (pos < 0) throw new Error(`no ${text}`);
    return pos;
  };
  const middle = (state: EditorState, text: string) => at(state, text, 40);
  const type = (pos: number, insert: string): TransactionSpec => ({ changes: { from: pos, insert }, selection: { anchor: pos + insert.length } });

  const edits: [string, (s: EditorState) => TransactionSpec][] = [
    ['typing at the end', (s) => type(s.doc.length, 'x')],
    ['typing a line at the end', (s) => type(s.doc.length, '\n\nmore text')],
    ['typing inside a callout', (s) => type(middle(s, '> With a body') + 7, 'word ')],
    ['moving into a folded callout', (s) => ({ selection: { anchor: middle(s, '> hidden') + 3 } })],
    ['typing inside a table', (s) => type(middle(s, '| row') + 5, '9')],
    ['a line typed below a table', (s) => type(middle(s, '| row') + 12, '\n| 7 | 8 |')],
    ['opening a fence near the top', (s) => type(at(s, '# Long'), '```\n')],
    ['closing it again', (s) => ({ changes: { from: at(s, '```\n# Long'), to: at(s, '```\n# Long') + 4 } })],
    ['opening a "$$" near the top', (s) => type(at(s, '# Long'), '$$\n')],
    ['opening a "%%" near the end', (s) => type(s.doc.length - 7, '%% ')],
    ['deleting a callout marker', (s) => ({ changes: { from: middle(s, '[!note]'), to: middle(s, '[!note]') + 7 } })],
    ['deleting a directive closing line', (s) => ({ changes: { from: middle(s, '\n:::\n'), to: middle(s, '\n:::\n') + 4 } })],
    ['a tag opened inside an HTML block', (s) => type(middle(s, '<b>HTML'), '<section>\n')],
    ['pasting sections in the middle', (s) => type(middle(s, '## Section'), section(900) + section(901))],
    ['deleting a stretch across blocks', (s) => ({ changes: { from: middle(s, '<div'), to: middle(s, '<div') + 900 } })],
  ];

  it('draws after each edit what drawing the text from nothing draws', () => {
    const extensions = noteExtensions({ ref: { path: '/vault/a.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} });
    view = viewOf(longNote(), extensions, false);
    forceParsing(view, view.state.doc.length, 1e9);
    for (const [name, edit] of edits) {
      view.dispatch(edit(view.state));
      // Right after the edit, with the whole text parsed, the fields match a drawing made with that tree
      // (while the tree stops short, what lies past it is kept until the parse reaches it).
      if (syntaxTree(view.state).length === view.state.doc.length) {
        expect(drawing(view.state), `${name}, as edited`).toEqual(fromScratch(view.state, extensions));
      }
      forceParsing(view, view.state.doc.length, 1e9);
      // Once parsed, a new state of the same text (its line indexes built afresh) draws the same.
      const fresh = EditorState.create({ doc: view.state.doc, selection: view.state.selection, extensions });
      ensureSyntaxTree(fresh, fresh.doc.length, 1e9);
      expect(drawing(view.state), `${name}, parsed`).toEqual(fromScratch(fresh, extensions));
    }
  }, 300_000);

  it('follows a parse that finishes in steps', () => {
    const extensions = noteExtensions({ ref: { path: '/vault/a.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} });
    view = viewOf(longNote(), extensions, false);
    const length = view.state.doc.length;
    expect(syntaxTree(view.state).length).toBeLessThan(length);
    for (const upto of [5_000, 20_000, 45_000, length]) {
      forceParsing(view, upto, 1e9);
      expect(drawing(view.state), `parsed to ${upto}`).toEqual(fromScratch(view.state, extensions));
    }
  }, 120_000);
});
