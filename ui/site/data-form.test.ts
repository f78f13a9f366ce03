import { describe, expect, it } from 'vitest';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import { buildEntryData, entryLabel, formFields, formValues, type FormField } from './data-form';

const schema = (fields: SchemaField[]): CollectionSchema => ({
  collection: 'authors', synced: true, stale: false, order: fields.map((f) => f.name),
  fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])),
});

describe('formFields', () => {
  it('takes schema keys in order with their kinds, then other keys by first appearance, never id', () => {
    const fields = formFields(
      schema([
        { name: 'name', kind: 'string', required: true, description: 'Shown on posts' },
        { name: 'born', kind: 'datetime', required: false },
        { name: 'score', kind: 'integer', required: false },
        { name: 'links', kind: 'array', itemKind: 'object', required: false },
        { name: 'tags', kind: 'array', itemKind: 'string', required: false },
        { name: 'role', kind: 'enum', enumValues: ['a', 'b', 'a'], required: false },
        { name: 'team', kind: 'reference', reference: 'teams', required: false },
        { name: 'odd', kind: 'unknown', required: false },
      ]),
      [{ id: 'x', data: { id: 'x', odd: true, extra: [1, 2], meta: { a: 1 }, later: null } }, { id: 'y', data: { later: 'text', flag: false } }],
      (c) => (c === 'teams' ? ['red', 'blue', 'red'] : null),
    );
    expect(fields.map((f) => [f.key, f.kind])).toEqual([
      ['name', 'text'], ['born', 'date'], ['score', 'number'], ['links', 'json'], ['tags', 'list'], ['role', 'text'],
      ['team', 'text'], ['odd', 'boolean'], ['extra', 'list'], ['meta', 'json'], ['later', 'text'], ['flag', 'boolean'],
    ]);
    expect(fields[0]).toMatchObject({ required: true, description: 'Shown on posts' });
    expect(fields.find((f) => f.key === 'role')!.options).toEqual(['a', 'b']);
    expect(fields.find((f) => f.key === 'team')!.options).toEqual(['red', 'blue']);
  });
});

describe('filling and building an entry', () => {
  const f = (key: string, kind: FormField['kind'], required = false): FormField => ({ key, kind, required, options: [], description: '' });
  const FIELDS = [f('name', 'text', true), f('bio', 'text'), f('active', 'boolean'), f('featured', 'boolean'), f('ranks', 'list'), f('age', 'number'), f('meta', 'json')];

  it('fills the form from an entry', () => {
    expect(formValues(FIELDS, { name: 'Ada', active: 'yes', ranks: [3, 4], meta: { a: 1 }, bio: null })).toEqual({
      name: 'Ada', bio: '', active: false, featured: false, ranks: '3\n4', age: '', meta: '{\n  "a": 1\n}',
    });
  });

  it.each<[string, Record<string, unknown>, Record<string, string | boolean>, { data: Record<string, unknown> } | { error: string }]>([
    ['an optional field cleared is removed', { name: 'Ada', bio: 'x' }, { bio: '  ' }, { data: { name: 'Ada' } }],
    ['a required field cleared fails', { name: 'Ada' }, { name: '' }, { error: 'name is required.' }],
    ['an unticked box on an absent key adds nothing', { name: 'Ada' }, { featured: false }, { data: { name: 'Ada' } }],
    ['an unticked box on a present key writes false', { name: 'Ada', active: true }, { active: false }, { data: { name: 'Ada', active: false } }],
    ['numbers stay numbers in a list of numbers', { ranks: [1, 2] }, { ranks: '3\n\n x ' }, { data: { ranks: [3, 'x'] } }],
    ['a text list stays text', { ranks: ['a'] }, { ranks: '3' }, { data: { ranks: ['3'] } }],
    ['a number', {}, { age: ' 42 ' }, { data: { age: 42 } }],
    ['not a number', {}, { age: '4x' }, { error: 'age has to be a number.' }],
    ['not JSON', {}, { meta: '{a' }, { error: 'meta is not valid JSON.' }],
    ['untouched keys keep their values', { name: 'Ada', other: { deep: [1] } }, { bio: 'Hi ' }, { data: { name: 'Ada', other: { deep: [1] }, bio: 'Hi' } }],
  ])('%s', (_, fresh, edits, expected) => {
    const values = { ...formValues(FIELDS, fresh), ...edits };
    expect(buildEntryData(FIELDS, fresh, values, new Set(Object.keys(edits)))).toEqual(expected);
  });

  it('labels an entry by its first non-blank name, title, label or displayName', () => {
    expect(entryLabel({ id: 'x', data: { name: ' ', title: ' T ' } })).toBe('T');
    expect(entryLabel({ id: 'x', data: { label: 3 } })).toBe('x');
  });
});
