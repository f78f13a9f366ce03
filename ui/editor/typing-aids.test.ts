import { describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { EditorSelection, EditorState } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { deleteBracketPair } from '@codemirror/autocomplete';
import { noteLanguage } from './markdown';
import { pasteAddress, pastedAddresses, typingAids } from './typing-aids';
import { markSelection, viewOf } from './test-support';

function view(marked: string) {
  const v = viewOf(marked, [noteLanguage(), typingAids(), EditorState.allowMultipleSelections.of(true)]);
  ensureSyntaxTree(v.state, v.state.doc.length, 5000);
  return v;
}

/** Types `text` as the browser would: the input handlers first, else a plain insertion. */
function type(v: EditorView, text: string) {
  const { from, to } = v.state.selection.main;
  const handled = v.state.facet(EditorView.inputHandler).some((h) => h(v, from, to, text, () => v.state.update({ changes: { from, to, insert: text } })));
  if (!handled) v.dispatch(v.state.replaceSelection(text));
}

describe('typing', () => {
  it.each([
    ['a parenthesis gets its partner', 'x |', '(', 'x (|)'],
    ['a bracket', '|', '[', '[|]'],
    ['a brace', '|', '{', '{|}'],
    ['an asterisk in prose', 'a |', '*', 'a *|*'],
    ['a backtick', '|', '`', '`|`'],
    ['an asterisk in a fenced block stays alone', '```\ncode |\n```', '*', '```\ncode *|\n```'],
    ['an underscore in inline code stays alone', 'see `snake|` here', '_', 'see `snake_|` here'],
    ['a backtick in a fenced block stays alone', '```\n|\n```', '`', '```\n`|\n```'],
    ['"=" around a selection keeps it selected', 'a |word| b', '=', 'a =|word|= b'],
    ['"~" around a selection', 'a |word| b', '~', 'a ~|word|~ b'],
    ['"=" with nothing selected is typed', 'a |', '=', 'a =|'],
  ])('%s', (_, before, text, after) => {
    const v = view(before);
    type(v, text);
    expect(markSelection(v.state)).toBe(after);
  });

  it('a second "=" gives a double wrap', () => {
    const v = view('|word|');
    type(v, '=');
    type(v, '=');
    expect(markSelection(v.state)).toBe('==|word|==');
  });

  it('wraps every selected range', () => {
    const v = view('one two');
    v.dispatch({ selection: EditorSelection.create([EditorSelection.range(0, 3), EditorSelection.range(4, 7)]) });
    type(v, '$');
    expect(v.state.doc.toString()).toBe('$one$ $two$');
    expect(v.state.selection.ranges.map((r) => v.state.sliceDoc(r.from, r.to))).toEqual(['one', 'two']);
  });

  it('Backspace between a fresh pair removes both', () => {
    const v = view('x |');
    type(v, '(');
    deleteBracketPair(v);
    expect(markSelection(v.state)).toBe('x |');
  });
});

describe('pasting an address', () => {
  const line = (pos: number) => (pos < 10 ? 1 : 2);
  const sel = (from: number, to: number) => ({ from, to, empty: from === to });

  it.each([
    ['one address for every range', 'https://a.example ', [sel(0, 3), sel(5, 5)], ['https://a.example', 'https://a.example']],
    ['one address per line for as many ranges', 'https://a.example\n https://b.example', [sel(0, 1), sel(2, 3)], ['https://a.example', 'https://b.example']],
    ['line count differs from range count', 'https://a.example\nhttps://b.example', [sel(0, 1)], null],
    ['not an address', 'just words', [sel(0, 3)], null],
    ['a relative path is no address', '/blog/post', [sel(0, 3)], null],
    ['nothing selected', 'https://a.example', [sel(2, 2)], null],
    ['a selection across lines', 'https://a.example', [sel(5, 12)], null],
  ])('%s', (_, clip, ranges, expected) => {
    expect(pastedAddresses(clip, ranges, line)).toEqual(expected);
  });

  it('links the selected text and puts the cursor after the link', () => {
    const v = view('see |foo| now');
    expect(pasteAddress(v, 'https://x.example/p')).toBe(true);
    expect(markSelection(v.state)).toBe('see [foo](https://x.example/p)| now');
  });
});
