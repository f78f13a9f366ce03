import { afterEach, describe, expect, it, vi } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { noteLanguage } from './markdown';
import { brokenLinkMarks, LINK_RECHECK_MS, recheckLinks } from './broken-links';
import { viewOf } from './test-support';

/** The texts marked broken in `text`, with `missing` standing in for the site's page check. */
function marked(text: string, broken: ((href: string) => boolean) | null = null) {
  let check = broken;
  const view = viewOf(text, [noteLanguage(), brokenLinkMarks({ brokenSiteLink: () => check })], false);
  ensureSyntaxTree(view.state, view.state.doc.length, 5000);
  view.dispatch({ effects: recheckLinks.of(null) });
  const shown = () => [...view.contentDOM.querySelectorAll('.cm-vk-broken-link')].map((e) => e.textContent);
  return { shown, view, setCheck: (c: typeof check) => (check = c) };
}

const missingBlogPost = (href: string) => href.startsWith('/blog/old');

describe('broken-link marks', () => {
  it.each([
    ['a link to a missing page', 'see [old](/blog/old-post) here', ['[old](/blog/old-post)']],
    ['a reference definition', '[ref]: /blog/old-thing\n\nuse [ref]', ['/blog/old-thing']],
    ['an image is not a link', '![pic](/blog/old.png)', []],
    ['a link in code is not looked at', 'a `[x](/blog/old-post)` b', []],
    ['a link in a fenced block', '```\n[x](/blog/old-post)\n```', []],
    ['a heading anchor that exists', '## Setup\n\nsee [s](#setup)', []],
    ['a heading anchor that does not', '## Setup\n\nsee [s](#set-up)', ['[s](#set-up)']],
    ['an anchor written as the heading text', '## Set Up Now\n\n[s](#Set%20Up%20Now)', []],
    ['an explicit {#id}', '## Title {#custom}\n\n[s](#custom)', []],
    ['an id attribute', '<div id="box"></div>\n\n[s](#box)', []],
  ])('%s', (_, text, expected) => {
    expect(marked(text, missingBlogPost).shown()).toEqual(expected);
  });

  afterEach(() => {
    vi.useRealTimers();
  });

  it('marks site links only once the site\'s pages are known; while typing the marks move with the text and are made again after a pause', () => {
    vi.useFakeTimers();
    const { shown, view, setCheck } = marked('[a](/blog/old-post)');
    expect(shown()).toEqual([]);
    setCheck(missingBlogPost);
    view.dispatch({ effects: recheckLinks.of(null) });
    expect(shown()).toEqual(['[a](/blog/old-post)']);
    view.dispatch({ changes: { from: 0, insert: 'x ' } });
    expect(shown()).toEqual(['[a](/blog/old-post)']);
    view.dispatch({ changes: { from: 12, to: 15, insert: 'new' } });
    vi.advanceTimersByTime(LINK_RECHECK_MS - 1);
    expect(view.state.doc.toString()).toBe('x [a](/blog/new-post)');
    vi.advanceTimersByTime(1);
    expect(shown()).toEqual([]);
    view.destroy();
  });
});
