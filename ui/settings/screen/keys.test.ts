import { describe, expect, it } from 'vitest';
import { clampedEntry, cycleFocus, isTypingKey } from './keys';

// Every numeric box of the screen, with its bounds.
const BOXES: [name: string, min: number, max: number][] = [
  ['banner height', 80, 480], ['search after', 1, 6], ['search delay', 0, 1000], ['search results', 20, 500],
  ['zen padding', 0, 200], ['title length', 1, 200], ['description length', 1, 400], ['keyword density', 0, 20],
  ['minimum words', 0, 5000], ['reading ease floor', 0, 100],
];

describe('clamped number entry', () => {
  it.each(BOXES)('%s holds entries between %d and %d and keeps the value for a blank box', (_name, min, max) => {
    const current = (min + max) / 2;
    expect(clampedEntry(String(min - 1), current, min, max)).toBe(min);
    expect(clampedEntry(String(max * 10), current, min, max)).toBe(max);
    expect(clampedEntry(String(min), current, min, max)).toBe(min);
    expect(clampedEntry(String(max), current, min, max)).toBe(max);
    for (const unreadable of ['', '   ', 'abc', 'Infinity', '1e999', '-']) {
      expect(clampedEntry(unreadable, current, min, max)).toBe(current);
    }
  });

  it.each([
    ['20', 180, 80], ['999', 180, 480], ['', 180, 180], ['250', 180, 250], [' 300 ', 180, 300], ['0.5e3', 180, 480],
  ])('banner height %j with %d stored becomes %d', (text, current, expected) => {
    expect(clampedEntry(text, current, 80, 480)).toBe(expected);
  });

  it('keeps decimals inside the bounds', () => {
    expect(clampedEntry('1.5', 1, 0, 20)).toBe(1.5);
  });
});

describe('Tab inside the dialog', () => {
  function dialog() {
    document.body.innerHTML = `
      <div id="d">
        <input id="first" />
        <button id="off" disabled>off</button>
        <div hidden><button id="hidden">hidden</button></div>
        <select id="list"></select>
        <div tabindex="-1" id="skip"></div>
        <button id="last">last</button>
      </div>
      <button id="outside">outside</button>`;
    return document.getElementById('d')!;
  }

  it('cycles through the enabled, shown controls and never leaves', () => {
    const root = dialog();
    const order: string[] = [];
    let active: Element | null = document.getElementById('first');
    for (let i = 0; i < 4; i++) {
      active = cycleFocus(root, false, active);
      order.push(active!.id);
    }
    expect(order).toEqual(['list', 'last', 'first', 'list']);
    expect(cycleFocus(root, true, document.getElementById('first'))!.id).toBe('last');
    expect(document.activeElement!.id).toBe('last');
  });

  it('starts at an end when the focus is outside the stops', () => {
    const root = dialog();
    expect(cycleFocus(root, false, document.getElementById('outside'))!.id).toBe('first');
    expect(cycleFocus(root, true, document.body)!.id).toBe('last');
  });
});

describe('typing on the section list', () => {
  it.each([
    [{ key: 'f' }, true], [{ key: 'É' }, true], [{ key: ' ' }, false], [{ key: 'ArrowDown' }, false],
    [{ key: 'f', ctrlKey: true }, false], [{ key: 'f', metaKey: true }, false], [{ key: 'f', altKey: true }, false],
  ])('%j goes to the search box: %s', (press, expected) => {
    expect(isTypingKey({ ctrlKey: false, metaKey: false, altKey: false, ...press })).toBe(expected);
  });
});
