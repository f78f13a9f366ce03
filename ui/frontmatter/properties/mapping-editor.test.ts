import { describe, expect, it } from 'vitest';
import { readLeaf, readListItems, setAtPath } from './mapping-editor';

describe('reading a tree leaf back', () => {
  it.each([
    ['true', 1, true],
    ['false', null, false],
    ['null', 2, null],
    ['', null, null],
    [' 42 ', 'x', ' 42 '],
    ['42', 1, 42],
    ['-1.5e3', 1, -1500],
    ['1.2.3', 1, '1.2.3'],
    ['{"a": [1]}', null, { a: [1] }],
    ['[1, 2', 0, '[1, 2'],
    ['true', 'yes', 'true'],
    ['Ada', 3, 'Ada'],
  ])('%j over %j is %j', (text, old, expected) => {
    expect(readLeaf(text, old)).toEqual(expected);
  });

  it.each([
    ['3, 4 ,, 5', [1, 2], [3, 4, 5]],
    ['3, four', [1, 2], ['3', 'four']],
    ['1, 2', ['a'], ['1', '2']],
    ['', [1], []],
  ])('the list %j over %j is %j', (text, old, expected) => {
    expect(readListItems(text, old)).toEqual(expected);
  });
});

describe('setAtPath', () => {
  it('replaces one nested value, keeping key order and leaving the original alone', () => {
    const root = { a: 1, hero: { title: 'T', image: { file: 'old.png', alt: '' } }, z: true };
    const next = setAtPath(root, ['hero', 'image', 'file'], 'new.png');
    expect(next).toEqual({ a: 1, hero: { title: 'T', image: { file: 'new.png', alt: '' } }, z: true });
    expect(Object.keys(next.hero as object)).toEqual(['title', 'image']);
    expect(root.hero.image.file).toBe('old.png');
    expect(setAtPath({ a: 'text' }, ['a', 'b'], 1)).toEqual({ a: { b: 1 } });
  });
});
