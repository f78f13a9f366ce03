import { describe, expect, it } from 'vitest';
import { history, undo } from '@codemirror/commands';
import { EditorState } from '@codemirror/state';
import { STARTER_SNIPPETS } from '../settings/defaults';
import { expandSnippet, insertSnippet } from './snippets';
import { markSelection, viewOf } from './test-support';

const values = { date: '2025-03-07', time: '09:05', title: 'My post' };
const starter = (id: string) => STARTER_SNIPPETS.find((s) => s.id === id)!.body;

describe('expandSnippet', () => {
  it.each([
    ['every placeholder', '{{date}} {{time}} {{title}}: {{selection}}', 'sel', '2025-03-07 09:05 My post: sel', null],
    ['the caret where the first cursor stood', 'a{{cursor}}b{{cursor}}c', '', 'ab{{cursor}}c', 1],
    ['placeholders inside the selection stay as written', '[{{selection}}]{{cursor}}', '{{date}} {{cursor}}', '[{{date}} {{cursor}}]', 21],
    ['unknown placeholders stay', '{{slug}} {{ date }}', '', '{{slug}} {{ date }}', null],
  ])('fills %s', (_, body, selection, text, cursor) => {
    expect(expandSnippet(body, selection, values)).toEqual({ text, cursor });
  });
});

describe('insertSnippet', () => {
  const run = (doc: string, body: string) => {
    const view = viewOf(doc, EditorState.allowMultipleSelections.of(true));
    insertSnippet(view, body, values);
    return view;
  };

  it.each([
    ['a note callout wraps the selection', 'Intro\n|Watch out|\n', starter('starter-callout'), 'Intro\n> [!note]\n> Watch out|\n\n'],
    ['a warning callout at the caret', '|', starter('starter-callout-warning'), '> [!warning]\n> |\n'],
    [
      'a collapsible section puts the caret in its summary',
      'x |body| y',
      starter('starter-details'),
      'x <details>\n<summary>|Summary</summary>\n\nbody\n\n</details>\n y',
    ],
    ['no cursor: after the text', 'on |', 'dated {{date}}', 'on dated 2025-03-07|'],
  ])('%s', (_, doc, body, expected) => {
    expect(markSelection(run(doc, body).state)).toBe(expected);
  });

  it('is one undoable edit', () => {
    const view = viewOf('a|b|c', [history()]);
    insertSnippet(view, '<{{selection}}>', values);
    expect(view.state.doc.toString()).toBe('a<b>c');
    undo(view);
    expect(view.state.doc.toString()).toBe('abc');
  });
});
