import { forceParsing } from '@codemirror/language';
import { EditorState, Transaction } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { beforeAll, describe, expect, it } from 'vitest';
import { noteLanguage } from '../markdown';
import { markSelection, viewOf } from '../test-support';
import {
  clearFormatting,
  cycleHeading,
  insertHorizontalRule,
  toggleBold,
  toggleBulletList,
  toggleHighlight,
  toggleInlineCode,
  toggleItalic,
  toggleNumberedList,
  toggleQuote,
  toggleStrikethrough,
  toggleTaskList,
  toggleTaskStatus,
} from './index';

type Command = (view: EditorView) => boolean;

function run(command: Command, before: string, readOnly = false) {
  const view = viewOf(before, [noteLanguage(), EditorState.readOnly.of(readOnly)]);
  forceParsing(view, view.state.doc.length, 5000);
  const changed = command(view);
  const after = markSelection(view.state);
  view.destroy();
  return { changed, after };
}

// The first view loads the language; under a loaded machine that can take a while.
beforeAll(() => void run(toggleBold, 'warm|'), 30_000);

const cases: [string, Command, string, string][] = [
  // Inline wraps.
  ['bold wraps the word at the cursor', toggleBold, 'some wo|rd here', 'some **wo|rd** here'],
  ['bold again unwraps through the tree', toggleBold, 'some **wo|rd** here', 'some wo|rd here'],
  ['bold on empty space inserts four stars', toggleBold, 'a | b', 'a **|** b'],
  ['bold wraps a selection and keeps it', toggleBold, 'x |bold| y', 'x **|bold|** y'],
  ['bold unwraps a selection inside the span', toggleBold, 'x **|bold|** y', 'x |bold| y'],
  ['italic wraps only the text, not the spaces', toggleItalic, 'x| text |y', 'x *|text|* y'],
  ['italic unwraps', toggleItalic, 'x *|text|* y', 'x |text| y'],
  ['strikethrough wraps and unwraps', toggleStrikethrough, '|gone|', '~~|gone|~~'],
  ['strikethrough unwraps', toggleStrikethrough, '~~|gone|~~', '|gone|'],
  ['highlight wraps', toggleHighlight, 'a |hot| b', 'a ==|hot|== b'],
  ['highlight removes markers around the span', toggleHighlight, 'a ==|hot|== b', 'a |hot| b'],
  ['highlight removes markers inside the selection', toggleHighlight, 'a |==hot==| b', 'a |hot| b'],
  ['inline code wraps', toggleInlineCode, 'run |make|', 'run `|make|`'],
  ['inline code opened with two backquotes loses two', toggleInlineCode, 'a ``|co`de|`` b', 'a |co`de| b'],
  // Headings.
  ['a plain line becomes a level-1 heading', cycleHeading, 'Ti|tle', '# Ti|tle'],
  ['level 1 becomes level 2', cycleHeading, '# Ti|tle', '## Ti|tle'],
  ['level 3 becomes plain', cycleHeading, '### Ti|tle', 'Ti|tle'],
  // Lists.
  ['bullet list on plain lines', toggleBulletList, '|one\n\ntwo|', '- |one\n\n- two|'],
  ['bullet list again removes the marks', toggleBulletList, '|- one\n- two|', '|one\ntwo|'],
  ['bullet list turns tasks and numbers into bullets', toggleBulletList, '|- [ ] a\n2. b\n- c|', '|- a\n- b\n- c|'],
  ['numbered list over three bullets', toggleNumberedList, '|- a\n- b\n- c|', '|1. a\n2. b\n3. c|'],
  ['numbered list again removes the numbers', toggleNumberedList, '|1. a\n2. b\n3. c|', '|a\nb\nc|'],
  ['numbered list keeps the indentation', toggleNumberedList, '  |a|', '  1. |a|'],
  ['a range ending at a line start leaves that line out', toggleNumberedList, '|a\n|b', '1. |a\n|b'],
  ['quote every selected line, blank ones too', toggleQuote, '|a\n\nb|', '> |a\n> \n> b|'],
  ['unquote', toggleQuote, '|> a\n>b|', '|a\nb|'],
  ['task list', toggleTaskList, '|- a\n1. b\nc|', '|- [ ] a\n- [ ] b\n- [ ] c|'],
  ['task list again removes the boxes', toggleTaskList, '|- [ ] a\n- [x] b|', '|a\nb|'],
  // Task status.
  ['ticks both when the first is open', toggleTaskStatus, '|- [ ] a\n- [x] b|', '|- [x] a\n- [x] b|'],
  ['clears both when the first is done', toggleTaskStatus, '|- [X] a\n- [ ] b|', '|- [ ] a\n- [ ] b|'],
  ['a plain line becomes an open task', toggleTaskStatus, 'wr|ite', '- [ ] wr|ite'],
  ['a list item gets a box after its mark', toggleTaskStatus, '> 1. ite|m', '> 1. [ ] ite|m'],
  [
    'frontmatter and fenced code are skipped',
    toggleTaskStatus,
    '|---\ntitle: x\n---\n```\ncode\n```\nreal|',
    '|---\ntitle: x\n---\n```\ncode\n```\n- [ ] real|',
  ],
  // Rule and clearing.
  ['a rule at the start of the document is preceded by an empty line', insertHorizontalRule, '|text', '\n---\n\n|text'],
  ['a rule inside a line', insertHorizontalRule, 'ab|', 'ab\n\n---\n|'],
  ['a rule at a line start after a blank line', insertHorizontalRule, 'a\n\n|', 'a\n\n---\n|'],
  ['a rule at a line start after text', insertHorizontalRule, 'a\n|', 'a\n\n---\n|'],
  ['clearing a cursor cleans its line', clearFormatting, '**bo|ld** and `x`', 'bo|ld and x'],
  ['clearing a selection selects the clean text', clearFormatting, 'a |*b* ==c==| d', 'a |b c| d'],
];

describe('formatting commands', () => {
  it.each(cases)('%s', (_name, command, before, after) => {
    const result = run(command, before);
    expect(result.after).toBe(after);
    expect(result.changed).toBe(true);
  });

  it('does nothing in a read-only editor', () => {
    for (const command of [toggleBold, cycleHeading, toggleTaskStatus, insertHorizontalRule, clearFormatting]) {
      expect(run(command, 'some **wo|rd**', true)).toMatchObject({ changed: false, after: 'some **wo|rd**' });
    }
  });

  it('tags formatting as "input.format" and clearing as "delete.format"', () => {
    const events: string[] = [];
    const record = EditorView.updateListener.of((u) => u.transactions.forEach((tr) => tr.docChanged && events.push(String(tr.annotation(Transaction.userEvent)))));
    const view = viewOf('a |b| c', [noteLanguage(), record]);
    toggleBold(view);
    cycleHeading(view);
    view.dispatch({ selection: { anchor: 0 } });
    clearFormatting(view);
    view.destroy();
    expect(events).toEqual(['input.format', 'input.format', 'delete.format']);
  });

  it('clearing plain text changes nothing', () => {
    expect(run(clearFormatting, 'pl|ain')).toMatchObject({ changed: false, after: 'pl|ain' });
  });
});
