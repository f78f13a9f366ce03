import { describe, expect, it } from 'vitest';
import {
  cleanTag, commitKey, convertValue, effectiveType, fits, keepDateForm, registryFromFile, withRegistryType,
  type PropertyType,
} from './types';

describe('fits', () => {
  const cases: [PropertyType, unknown, boolean][] = [
    ['text', null, true],
    ['checkbox', undefined, true],
    ['text', 'hello', true],
    ['text', 3, true],
    ['text', true, true],
    ['text', ['a'], false],
    ['text', { a: 1 }, false],
    ['multitext', ['a', 2, true], true],
    ['tags', ['a', { b: 1 }], false],
    ['aliases', 'a', false],
    ['number', 3.5, true],
    ['number', '3', false],
    ['checkbox', 'true', false],
    ['checkbox', false, true],
    ['date', '2026-10-03', true],
    ['date', '2026-10-03 09:30', true],
    ['date', '2026', true],
    ['date', '03/10/2026', true],
    ['date', '3 October 2026', true],
    ['date', 'October 3, 2026', true],
    ['date', 'soon', false],
    ['date', '42', false],
    ['datetime', '2026-10-03T09:30:00Z', true],
    ['datetime', '2026-10-03 09:30:15+02:00', true],
    ['datetime', 'later today', false],
  ];
  it.each(cases)('%s takes %j: %s', (type, value, expected) => {
    expect(fits(type, value)).toBe(expected);
  });
});

describe('effectiveType', () => {
  const cases: [string, unknown, PropertyType | null, PropertyType | null, { type: PropertyType; mismatch: boolean; remember?: PropertyType }][] = [
    ['assigned type that fits', '2026-01-02', 'date', null, { type: 'date', mismatch: false }],
    ['assigned type gives way to the value type', 'not a date', 'date', null, { type: 'text', mismatch: false, remember: 'text' }],
    ['fixed tags holding one text show as text', 'solo', 'tags', null, { type: 'text', mismatch: false, remember: 'text' }],
    ['a nested list fits nothing: mismatch', [['a']], 'multitext', null, { type: 'multitext', mismatch: true }],
    ['a mapping is never a mismatch', { src: 'a.png' }, 'text', null, { type: 'text', mismatch: false }],
    ['a list of mappings is never a mismatch', [{ a: 1 }], 'multitext', null, { type: 'multitext', mismatch: false }],
    ['no assigned type: a boolean is a checkbox', true, null, 'date', { type: 'checkbox', mismatch: false }],
    ['no assigned type: a list is a list', ['x'], null, 'date', { type: 'multitext', mismatch: false }],
    ['the heuristic when the text fits it', '2026-01-02', null, 'date', { type: 'date', mismatch: false }],
    ['the value type when the heuristic does not fit', 'someday', null, 'date', { type: 'text', mismatch: false }],
    ['a mapping without any type is never a mismatch', { a: 1 }, null, null, { type: 'text', mismatch: false }],
  ];
  it.each(cases)('%s', (_, value, assigned, heuristic, expected) => {
    expect(effectiveType(value, { assigned, heuristic })).toEqual(expected);
  });
});

describe('convertValue', () => {
  const cases: [unknown, PropertyType, unknown][] = [
    [['a', 'b', 3], 'text', 'a, b, 3'],
    ['solo', 'multitext', ['solo']],
    [7, 'tags', [7]],
    [' 12.5 ', 'number', 12.5],
    ['twelve', 'number', null],
    ['yes', 'checkbox', null],
    ['true', 'checkbox', true],
    ['false', 'checkbox', false],
    [1, 'checkbox', null],
    ['2026-10-03T09:30:00Z', 'date', '2026-10-03'],
    ['October 3', 'date', null],
    ['2026-10-03 09:30', 'datetime', '2026-10-03T09:30'],
    ['2026-10-03', 'datetime', null],
    [null, 'text', null],
  ];
  it.each(cases)('%j as %s is %j', (value, type, expected) => {
    expect(convertValue(value, type)).toEqual(expected);
  });
});

describe('keepDateForm', () => {
  const cases: [string, string, string, string][] = [
    ['space and seconds stay', '2024-05-01 08:15:42', '2026-10-03T09:30', '2026-10-03 09:30:00'],
    ['a zone after the seconds stays', '2024-05-01T08:15:42+02:00', '2026-10-03T09:30', '2026-10-03T09:30:00+02:00'],
    ['a zone after the minutes stays', '2024-05-01T08:15Z', '2026-10-03T09:30', '2026-10-03T09:30Z'],
    ['no seconds before, none after', '2024-05-01 08:15', '2026-10-03T09:30', '2026-10-03 09:30'],
    ['an empty value takes the picker form', '', '2026-10-03T09:30', '2026-10-03T09:30'],
    ['a plain date stays a plain date', '2024-05-01', '2026-10-03', '2026-10-03'],
  ];
  it.each(cases)('%s', (_, old, picked, expected) => {
    expect(keepDateForm(old, picked)).toBe(expected);
  });
});

describe('commitKey', () => {
  const keys = ['title', 'Draft', ''];
  it.each([
    [0, 'title', { kind: 'unchanged' }],
    [0, '   ', { kind: 'empty' }],
    [0, 'draft', { kind: 'exists', other: 1 }],
    [2, 'TITLE', { kind: 'exists', other: 0 }],
    [2, ' summary ', { kind: 'set', key: 'summary' }],
    [1, 'draft', { kind: 'set', key: 'draft' }],
  ])('row %i typed %j', (index, typed, expected) => {
    expect(commitKey(keys, index, typed)).toEqual(expected);
  });
});

describe('the types registry', () => {
  it('keeps one spelling per key, drops it for Automatic, and never records fixed keys', () => {
    let registry = withRegistryType({ PubDate: 'text', other: 'number' }, 'pubDate', 'date');
    expect(registry).toEqual({ other: 'number', pubDate: 'date' });
    registry = withRegistryType(registry, 'PUBDATE', null);
    expect(registry).toEqual({ other: 'number' });
    expect(withRegistryType(registry, 'Tags', 'text')).toEqual({ other: 'number' });
  });

  it('reads only known type ids from the file', () => {
    expect(registryFromFile({ schemaVersion: 1, types: { a: 'date', b: 'colour', c: 3 } })).toEqual({ a: 'date' });
    expect(registryFromFile({ types: ['date'] })).toEqual({});
    expect(registryFromFile(null)).toEqual({});
  });
});

describe('cleanTag', () => {
  it.each([
    ['#travel', 'travel'],
    [' nested/tag ', 'nested/tag'],
    ['../', null],
    ['#. \\', null],
    ['#', null],
  ])('%j gives %j', (typed, expected) => {
    expect(cleanTag(typed)).toBe(expected);
  });
});
