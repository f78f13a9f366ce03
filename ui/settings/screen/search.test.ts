import { describe, expect, it } from 'vitest';
import { applySearch, rowMatches, searchTerms, startsWord, visibleText } from './search';

describe('matching a row', () => {
  const row = {
    text: 'Editor font size Base size of note text. 15.5px',
    hints: ['Editor font size', 'Long values wrap onto more lines'],
    titles: ['Style', '', ''],
  };

  it.each([
    ['font', true],
    ['FONT   size', true],
    ['note text', true],
    ['ont', true], // inside the visible text
    ['wrap', true], // a word start of a tooltip
    ['rap', false], // inside a tooltip word only
    ['style', true], // the section's title
    ['sty', true],
    ['yle', false],
    ['font zzz', false],
  ])('%j: %s', (query, expected) => {
    expect(rowMatches(row, searchTerms(query))).toBe(expected);
  });

  it('needs every term to begin a word of the titles it sits under', () => {
    const card = { text: 'Title field', hints: [], titles: ['Content', 'Collections', 'Blog posts'] };
    expect(rowMatches(card, searchTerms('blog coll'))).toBe(true);
    expect(rowMatches(card, searchTerms('blog osts'))).toBe(false);
  });

  it.each([
    ['Show word count', 'word', true], ['Show-word', 'word', true], ['sword', 'word', false],
    ['naïve word', 'word', true], ['café2word', 'word', false], ['', 'a', false],
  ])('%j has a word starting with %j: %s', (text, term, expected) => {
    expect(startsWord(text, term)).toBe(expected);
  });
});

describe('the filter over drawn sections', () => {
  function draw() {
    document.body.innerHTML = `
      <div id="root">
        <section data-st-section="style" data-st-title="Style">
          <div data-st-row id="font">Editor font <select><option>UI sans</option><option selected>Serif</option></select></div>
          <div data-st-row id="accent" title="Palette for the app">Accent</div>
        </section>
        <section data-st-section="content" data-st-title="Content">
          <div data-st-group data-st-title="Collections" id="group">
            <div data-st-card data-st-title="Blog" id="card">
              <div data-st-card-head>Blog</div>
              <div data-st-row id="title">Title field</div>
              <div data-st-row id="wrap"><span hidden>secret</span><button aria-label="Wrap field text"></button></div>
            </div>
          </div>
        </section>
      </div>`;
    return document.getElementById('root')!;
  }
  const hidden = (id: string) => (document.getElementById(id) as HTMLElement).hidden;

  it('hides rows, cards, groups and sections without a match', () => {
    const root = draw();
    expect(applySearch(root, 'font')).toBe(1);
    expect(['font', 'accent', 'title', 'wrap', 'card', 'group'].map(hidden)).toEqual([false, true, true, true, true, true]);
    expect((root.querySelector('[data-st-section="content"]') as HTMLElement).hidden).toBe(true);
  });

  it('keeps a card with a matching row, and its header', () => {
    const root = draw();
    expect(applySearch(root, 'wrap')).toBe(1);
    expect(['title', 'wrap', 'card', 'group'].map(hidden)).toEqual([true, false, false, false]);
  });

  it('reads a list by its chosen entry and skips hidden text', () => {
    const root = draw();
    expect(visibleText(document.getElementById('font')!)).toBe('Editor font Serif');
    expect(applySearch(root, 'sans')).toBe(0);
    expect(applySearch(root, 'secret')).toBe(0);
    expect(applySearch(root, 'palette')).toBe(1);
  });

  it('shows everything again for an empty search', () => {
    const root = draw();
    applySearch(root, 'zzz');
    expect(applySearch(root, '  ')).toBe(4);
    expect(root.querySelectorAll('[hidden]:not(span)')).toHaveLength(0);
  });
});
