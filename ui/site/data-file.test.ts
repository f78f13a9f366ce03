import { describe, expect, it } from 'vitest';
import { addDataEntry, parseJsonWithPositions, readDataFile, removeDataEntry, updateDataEntry, type DataValue } from './data-file';

/** Applies an edit to a file's text through its freshly read model. */
function update(path: string, text: string, id: string, change: (data: DataValue) => DataValue, single = false) {
  const model = readDataFile(path, text, single ? { id } : null)!;
  const entry = model.entries.find((e) => e.id === id)!;
  return updateDataEntry(path, text, model, id, change({ ...entry.data }));
}
const add = (path: string, text: string, id: string, data: DataValue) => addDataEntry(path, text, readDataFile(path, text)!, id, data);
const remove = (path: string, text: string, id: string) => removeDataEntry(path, text, readDataFile(path, text)!, id);

describe('readDataFile', () => {
  it.each([
    ['an array by id, else slug', 'a.json', '[{"id":"ada","name":"Ada"},{"slug":7,"name":"Bob"},{"name":"no id"},3]',
      { shape: 'array', entries: [{ id: 'ada', data: { name: 'Ada' } }, { id: '7', data: { slug: 7, name: 'Bob' } }] }],
    ['an object without its $schema', 'a.yaml', '$schema: ./schema.json\nada:\n  name: Ada\nbob: 3\n',
      { shape: 'object', entries: [{ id: 'ada', data: { name: 'Ada' } }, { id: 'bob', data: { value: 3 } }] }],
  ])('%s', (_, path, text, expected) => {
    expect(readDataFile(path, text)).toMatchObject(expected);
  });

  it.each([
    ['a.json', '{"a":', null],
    ['a.toml', 'a = 1', null],
    ['a.yml', '- 1\n', { id: 'x' }],
    ['a.yml', 'just text', null],
  ])('%s %j does not read as data', (path, text, single) => {
    expect(readDataFile(path, text, single)).toBeNull();
  });

  it('reads a whole file as one entry when asked', () => {
    expect(readDataFile('ada.yml', 'name: Ada\n', { id: 'ada' })).toEqual({ format: 'yaml', shape: 'single', entries: [{ id: 'ada', data: { name: 'Ada' } }] });
  });

  it('positions only exactly one JSON value', () => {
    expect(parseJsonWithPositions('{"a": [1]}')).toMatchObject({ type: 'object', props: [{ key: 'a', keyStart: 1, value: { type: 'array', start: 6, end: 9 } }] });
    expect(parseJsonWithPositions('{"a": 1} // more')).toBeNull();
    expect(parseJsonWithPositions('{"a": 1,}')).toBeNull();
  });
});

describe('JSON edits keep the layout', () => {
  const TABS = '[\r\n\t{\r\n\t\t"id": "ada",\r\n\t\t"name": "Ada",\r\n\t\t"tags": [1, 2]\r\n\t},\r\n\t{\r\n\t\t"id": "bob",\r\n\t\t"name": "Bob"\r\n\t}\r\n]\r\n';
  it.each<[string, string, string, (d: DataValue) => DataValue, string]>([
    ['tabs and CRLF: one changed value', 'a.json', TABS, (d) => ({ ...d, name: 'Ada L.' }), TABS.replace('"Ada"', '"Ada L."')],
    ['tabs and CRLF: a key added after the last', 'a.json', TABS, (d) => ({ ...d, role: { x: 1 } }),
      TABS.replace('"tags": [1, 2]\r\n', '"tags": [1, 2],\r\n\t\t"role": {\r\n\t\t\t"x": 1\r\n\t\t}\r\n')],
    ['the last key removed', 'a.json', TABS, ({ tags: _t, ...d }) => d, TABS.replace(',\r\n\t\t"tags": [1, 2]', '')],
    ['a middle key removed', 'a.json', TABS, ({ name: _n, ...d }) => d, TABS.replace('"name": "Ada",\r\n\t\t', '')],
    ['a one-line object', 'a.json', '{"ada": {"name": "Ada"}, "bob": {}}\n', (d) => ({ ...d, age: 3 }), '{"ada": {"name": "Ada", "age": 3}, "bob": {}}\n'],
    ['the only key removed', 'a.json', '{\n  "ada": {\n    "name": "Ada"\n  }\n}\n', () => ({}), '{\n  "ada": {}\n}\n'],
    ['a key added to an empty object', 'a.json', '{\n    "ada": {}\n}\n', () => ({ name: 'Ada' }), '{\n    "ada": {\n        "name": "Ada"\n    }\n}\n'],
    ['an entry that is a scalar is rewritten whole', 'a.json', '{\n  "ada": 1,\n  "bob": 2\n}\n', () => ({ value: 5 }), '{\n  "ada": 5,\n  "bob": 2\n}\n'],
  ])('%s', (_, path, text, change, expected) => {
    expect(update(path, text, 'ada', change)).toBe(expected);
  });

  it.each([
    ['spacing copied from a one-line last item', '[\n  { "id": "a", "n": 1 },\n  { "id": "b", "n": 2 }\n]\n', '[\n  { "id": "a", "n": 1 },\n  { "id": "b", "n": 2 },\n  { "id": "c", "n": 3 }\n]\n'],
    ['tight spacing copied', '[\n  {"id":"a","n":1}\n]', '[\n  {"id":"a","n":1},\n  {"id":"c","n":3}\n]'],
    ['a one-line array', '[{"id": "a", "n": 1}]', '[{"id": "a", "n": 1}, {"id":"c","n":3}]'],
    ['an empty array', '[]\n', '[\n  {\n    "id": "c",\n    "n": 3\n  }\n]\n'],
  ])('appending an item: %s', (_, text, expected) => {
    expect(add('a.json', text, 'c', { n: 3 })).toBe(expected);
  });

  it.each([
    ['the last item', '[\n  {"id": "a"},\n  {"id": "b"}\n]\n', 'b', '[\n  {"id": "a"}\n]\n'],
    ['the first item', '[\n  {"id": "a"},\n  {"id": "b"}\n]\n', 'a', '[\n  {"id": "b"}\n]\n'],
    ['the only item', '[ {"slug": "a"} ]\n', 'a', '[]\n'],
    ['a key of an object file', '{\n\t"a": {},\n\t"b": {}\n}', 'b', '{\n\t"a": {}\n}'],
  ])('removing %s', (_, text, id, expected) => {
    expect(remove('a.json', text, id)).toBe(expected);
  });

  it('refuses what the file cannot take', () => {
    const single = readDataFile('a.json', '{"name":"A"}', { id: 'a' })!;
    expect(() => addDataEntry('a.json', '{"name":"A"}', single, 'b', {})).toThrow('A file that is one entry cannot hold another.');
    expect(() => removeDataEntry('a.json', '{"name":"A"}', single, 'a')).toThrow('A file that is one entry cannot lose it.');
    expect(() => add('a.json', '[{"id":"a"}]', 'a', {})).toThrow('An entry "a" already exists.');
    expect(() => update('a.json', '[{"id":"a"}]', 'a', (d) => d).length).not.toThrow();
    expect(() => updateDataEntry('a.json', '[{"id":"a"}]', readDataFile('a.json', '[{"id":"a"}]')!, 'zz', {})).toThrow('No entry "zz" in this file.');
  });
});

describe('YAML edits keep comments and style', () => {
  it('changes one value, keeping comments, sequence indentation, flow spacing and CRLF', () => {
    const text = '# Authors of the blog\r\nada:\r\n  name: Ada # first\r\n  tags:\r\n  - math\r\n  links: [ a, b ]\r\nbob:\r\n  name: Bob\r\n';
    const out = update('a.yaml', text, 'ada', (d) => ({ ...d, name: 'Ada L.', links: ['a', 'c'] }));
    expect(out).toBe('# Authors of the blog\r\nada:\r\n  name: Ada L. # first\r\n  tags:\r\n  - math\r\n  links: [ a, c ]\r\nbob:\r\n  name: Bob\r\n');
  });

  it('adds to and removes from a list of entries', () => {
    const text = '- id: ada # the first\n  name: Ada\n- id: bob\n  name: Bob\n';
    expect(add('a.yml', text, 'cy', { name: 'Cy' })).toBe(`${text}- id: cy\n  name: Cy\n`);
    expect(remove('a.yml', text, 'bob')).toBe('- id: ada # the first\n  name: Ada\n');
    expect(update('a.yml', text, 'bob', ({ name: _n, ...d }) => d)).toBe('- id: ada # the first\n  name: Ada\n- id: bob\n');
  });

  it('refuses to add to a file that is no list of entries', () => {
    const model = { format: 'yaml' as const, shape: 'array' as const, entries: [] };
    expect(() => addDataEntry('a.yml', 'a: 1\n', model, 'x', {})).toThrow('This file is not a list of entries.');
  });
});
