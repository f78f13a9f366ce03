import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { noteLanguage } from './markdown';
import { collectSpellWords, misspelledWords, recheckSpelling, spellcheckExtension } from './spellcheck';
import { viewOf } from './test-support';

function words(text: string): string[] {
  const view = viewOf(text, noteLanguage(), false);
  ensureSyntaxTree(view.state, view.state.doc.length, 5000);
  return collectSpellWords(view).map((w) => w.word);
}

describe('collectSpellWords', () => {
  it.each([
    ['short words are skipped', 'an ox ate hay', ['ate', 'hay']],
    ['inner apostrophes, straight and curly, keep one word', "don't won’t rock'n'roll", ["don't", 'won’t', "rock'n'roll"]],
    ['letters of any script', 'Größe naïve 東京都', ['Größe', 'naïve', '東京都']],
    ['inline code', 'see `wrongg code` here', ['see', 'here']],
    ['fenced code', 'top\n\n```js\nconst wrongg = 1;\n```\n\nend', ['top', 'end']],
    ['a bare address and an autolink', 'visit https://exampel.com/pathh or <https://exampel.org> now', ['visit', 'now']],
    ['a link keeps its text, not its address', 'the [linkk text](https://exampel.com/pathh) here', ['the', 'linkk', 'text', 'here']],
    ['HTML', 'before <span class="wrongg">inside</span> after', ['before', 'inside', 'after']],
    ['frontmatter', '---\ntitle: Wrongg title\n---\nbody words', ['body', 'words']],
    ['frontmatter closed by "..."', '---\ntitle: Wrongg\n...\nbody', ['body']],
    ['an image and an embed are not prose', 'see ![Alt wrongg](pic.png) and ![[clipp.webm]] too', ['see', 'and', 'too']],
    ['an unclosed frontmatter is prose', '---\ntitle words', ['title', 'words']],
  ])('%s', (_, text, expected) => {
    expect(words(text)).toEqual(expected);
  });
});

describe('spellcheck timing and answers', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function setup(text: string, enabled = () => true) {
    const calls: { words: string[]; resolve: (wrong: number[]) => void }[] = [];
    const check = (w: string[]) => new Promise<number[]>((resolve) => calls.push({ words: w, resolve }));
    const view = viewOf(text, [noteLanguage(), spellcheckExtension({ enabled, check })], false);
    const underlined = () => view.state.field(misspelledWords).map((w) => view.state.sliceDoc(w.from, w.to));
    return { view, calls, underlined };
  }

  it('checks after creation, then 600 ms after the last keystroke, and drops an answer for older text', async () => {
    const { view, calls, underlined } = setup('helo world');
    await vi.advanceTimersByTimeAsync(120);
    expect(calls).toHaveLength(1);
    view.dispatch({ changes: { from: 10, insert: ' agian' } });
    calls[0].resolve([0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual([]);
    for (let i = 0; i < 5; i++) {
      view.dispatch({ changes: { from: view.state.doc.length, insert: 'x' } });
      await vi.advanceTimersByTimeAsync(500);
    }
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(100);
    expect(calls).toHaveLength(2);
    calls[1].resolve([0, 2]);
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual(['helo', 'agianxxxxx']);
  });

  it('underlines follow edits, and an empty one goes', async () => {
    const { view, calls, underlined } = setup('one helo two');
    await vi.advanceTimersByTimeAsync(120);
    calls[0].resolve([1]);
    await vi.advanceTimersByTimeAsync(0);
    view.dispatch({ changes: { from: 0, insert: 'new ' } });
    expect(underlined()).toEqual(['helo']);
    view.dispatch({ changes: { from: 8, to: 12 } });
    expect(view.state.field(misspelledWords)).toEqual([]);
  });

  it('turning the setting off removes the underlines at the next check', async () => {
    let on = true;
    const { view, calls, underlined } = setup('helo there', () => on);
    await vi.advanceTimersByTimeAsync(120);
    calls[0].resolve([0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual(['helo']);
    on = false;
    view.dispatch({ effects: recheckSpelling.of(null) });
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual([]);
    expect(calls).toHaveLength(1);
  });

  it('a recheck runs at once and a failed check keeps the underlines', async () => {
    const calls: number[] = [];
    let fail = false;
    const check = async (w: string[]) => {
      calls.push(w.length);
      if (fail) throw new Error('down');
      return [0];
    };
    const view = viewOf('helo there', [noteLanguage(), spellcheckExtension({ enabled: () => true, check })], false);
    await vi.advanceTimersByTimeAsync(120);
    expect(view.state.field(misspelledWords)).toHaveLength(1);
    fail = true;
    view.dispatch({ effects: recheckSpelling.of(null) });
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(2);
    expect(view.state.field(misspelledWords)).toHaveLength(1);
  });

  it('checks the visible words again once the parse reaches them, so code is no longer taken for prose', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    const prose = Array.from({ length: 40000 }, (_, n) => `Line ${n} of plain prose.`).join('\n');
    const { view, calls, underlined } = setup(`${prose}\n\n\`\`\`js\nconst wrongg = 1;\n\`\`\`\n`);
    view.dispatch({ selection: { anchor: view.state.doc.length }, scrollIntoView: true });
    await vi.advanceTimersByTimeAsync(150);
    const first = calls.at(-1)!;
    expect(first.words).toContain('wrongg');
    first.resolve([first.words.indexOf('wrongg')]);
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual(['wrongg']);
    ensureSyntaxTree(view.state, view.state.doc.length, 60_000);
    view.dispatch({});
    await vi.advanceTimersByTimeAsync(150);
    const second = calls.at(-1)!;
    expect(second).not.toBe(first);
    expect(second.words).not.toContain('wrongg');
    second.resolve([]);
    await vi.advanceTimersByTimeAsync(0);
    expect(underlined()).toEqual([]);
  });
});
