import { describe, expect, it } from 'vitest';
import { SearchQuery, setSearchQuery } from '@codemirror/search';
import { EditorSelection } from '@codemirror/state';
import { countText, findPanel, openFindPanel } from './find-panel';
import { markSelection, viewOf } from './test-support';

const count = (marked: string, query: ConstructorParameters<typeof SearchQuery>[0]) => {
  const view = viewOf(marked, findPanel);
  return countText(view.state, new SearchQuery(query));
};

describe('the find panel count', () => {
  it.each([
    ['no query', 'a a', { search: '' }, ''],
    ['a bad expression', 'a a', { search: 'a(', regexp: true }, 'Invalid pattern'],
    ['nothing found', 'a a', { search: 'z' }, 'No results'],
    ['one match, not selected', 'a b', { search: 'a' }, '1 result'],
    ['the selection on the second of three', 'x |x| x', { search: 'x' }, '2 of 3'],
    ['whole word', 'cat cats cat', { search: 'cat', wholeWord: true }, '2 results'],
  ])('%s', (_, marked, query, expected) => {
    expect(count(marked, query)).toBe(expected);
  });

  it('stops counting at 1000', () => {
    expect(count('a'.repeat(1200), { search: 'a' })).toBe('1000+ results');
  });
});

describe('typing in the find field', () => {
  function typeQuery(view: ReturnType<typeof viewOf>, text: string) {
    const input = view.dom.querySelector<HTMLInputElement>('.vk-find-input')!;
    input.value = text;
    input.dispatchEvent(new Event('input'));
  }

  it('jumps from where the user put the cursor, not from the panel\'s own selection, and wraps', () => {
    const view = viewOf('cat one cat two | cat three', findPanel);
    openFindPanel(view, false);
    typeQuery(view, 'ca');
    expect(markSelection(view.state)).toBe('cat one cat two  |ca|t three');
    typeQuery(view, 'cat t');
    // Still measured from the user's cursor: "cat two" lies before it, so the match after it is taken.
    expect(markSelection(view.state)).toBe('cat one cat two  |cat t|hree');
    typeQuery(view, 'cat o');
    expect(markSelection(view.state)).toBe('|cat o|ne cat two  cat three');
    typeQuery(view, 'zzz');
    expect(markSelection(view.state)).toBe('cat one cat two | cat three');
  });

  it('a cursor the user moves becomes the new starting point', () => {
    const view = viewOf('ab |ab ab', findPanel);
    openFindPanel(view, false);
    view.dispatch({ selection: EditorSelection.cursor(0), userEvent: 'select.pointer' });
    typeQuery(view, 'ab');
    expect(markSelection(view.state)).toBe('|ab| ab ab');
    expect(view.dom.querySelector('.vk-find-count')!.textContent).toBe('1 of 3');
  });

  it('shows a query set from outside and opens the replace row on request', () => {
    const view = viewOf('x', findPanel);
    openFindPanel(view, true);
    view.dispatch({ effects: setSearchQuery.of(new SearchQuery({ search: 'x', regexp: true })) });
    expect(view.dom.querySelector<HTMLInputElement>('.vk-find-input')!.value).toBe('x');
    expect(view.dom.querySelector<HTMLElement>('.vk-replace-row')!.hidden).toBe(false);
  });
});
