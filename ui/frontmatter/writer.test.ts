import { describe, expect, it } from 'vitest';
import { frontmatterText } from './block';
import { readEntries } from './entries';
import { replaceEntries, setDocEntry, setNoteEntry } from './note';
import { setEntry as trySetEntry, writeEntries as tryWriteEntries, type WriteResult } from './writer';
import type { Entry } from './entries';

/** The text of a write that must succeed. */
function written(result: WriteResult | null): string {
  if (!result?.ok) throw new Error(`write failed: ${JSON.stringify(result)}`);
  return result.text;
}
const setEntry = (yaml: string, key: string, value: unknown) => written(trySetEntry(yaml, key, value));
const writeEntries = (yaml: string, entries: Entry[]) => written(tryWriteEntries(yaml, entries));

const BLOCK = [
  '# Post settings',
  "title: 'Hello world' # shown in lists",
  'date: 2024-05-01',
  '',
  '# Tags keep their brackets',
  'tags: [astro, notes]',
  'authors:',
  '  - Ana',
  '  - "Bo"',
  'draft: false',
  '',
].join('\n');

/** Lines of `after` that are not in `before`, and lines of `before` that are not in `after`. */
function lineDiff(before: string, after: string) {
  const a = before.split('\n');
  const b = after.split('\n');
  return { added: b.filter((l) => !a.includes(l)), removed: a.filter((l) => !b.includes(l)) };
}

describe('frontmatter writer', () => {
  it.each<[string, string, unknown, string[], string[]]>([
    ['a quoted title keeps its quotes', 'title', 'Bye now', ["title: 'Bye now' # shown in lists"], ["title: 'Hello world' # shown in lists"]],
    ['a flow list stays in brackets', 'tags', ['astro', 'notes', 'web'], ['tags: [astro, notes, web]'], ['tags: [astro, notes]']],
    ['a block list stays a block list', 'authors', ['Ana', 'Cy'], ['  - Cy'], ['  - "Bo"']],
    ['a boolean flips in place', 'draft', true, ['draft: true'], ['draft: false']],
    ['a new key goes after the others', 'description', 'New', ['description: New'], []],
    ['a key is matched without letter case and keeps its spelling', 'DRAFT', true, ['draft: true'], ['draft: false']],
    ['a null value is written as nothing', 'date', null, ['date:'], ['date: 2024-05-01']],
  ])('%s; every other line stays as it was', (_, key, value, added, removed) => {
    const after = setEntry(BLOCK, key, value);
    expect(lineDiff(BLOCK, after)).toEqual({ added, removed });
    const read = readEntries(after);
    expect(read.ok).toBe(true);
    expect(read.entries.find((e) => e.key.toLowerCase() === key.toLowerCase())?.value).toEqual(value);
  });

  it('an edit deep inside a mapping keeps the quotes and brackets of the rest of it', () => {
    const block = ["hero:", "  title: 'Welcome'", '  actions: [a, b]', '  image:', '    file: "./old.png"', '    alt: plain', ''].join('\n');
    const after = setEntry(block, 'hero', { title: 'Welcome', actions: ['a', 'b', 'c'], image: { file: './new.png', alt: 'plain' } });
    expect(lineDiff(block, after)).toEqual({
      added: ['  actions: [a, b, c]', '    file: "./new.png"'],
      removed: ['  actions: [a, b]', '    file: "./old.png"'],
    });
    // A block that pads its brackets keeps doing so.
    expect(setEntry('tags: [ a, b ]\n', 'tags', ['a', 'b', 'c'])).toBe('tags: [ a, b, c ]\n');
  });

  it('a title changed to text with a line break is written in the library form', () => {
    const after = setEntry(BLOCK, 'title', 'two\nlines');
    expect(readEntries(after).entries[0]).toEqual({ key: 'title', value: 'two\nlines' });
    expect(after).toContain('# shown in lists');
  });

  it('removing a key takes the comment lines above it along', () => {
    const entries = readEntries(BLOCK).entries.filter((e) => e.key !== 'tags');
    const after = writeEntries(BLOCK, entries);
    expect(lineDiff(BLOCK, after)).toEqual({ added: [], removed: ['# Tags keep their brackets', 'tags: [astro, notes]'] });
  });

  it('renaming one key keeps its place, comment and value text', () => {
    const entries = readEntries(BLOCK).entries.map((e) => (e.key === 'tags' ? { ...e, key: 'keywords' } : e));
    const after = writeEntries(BLOCK, entries);
    expect(lineDiff(BLOCK, after)).toEqual({ added: ['keywords: [astro, notes]'], removed: ['tags: [astro, notes]'] });
  });

  it('reordering moves whole chunks with their comments', () => {
    const entries = readEntries(BLOCK).entries;
    const after = writeEntries(BLOCK, [entries[2], ...entries.slice(0, 2), ...entries.slice(3)]);
    expect(after.startsWith('# Post settings\n# Tags keep their brackets\ntags: [astro, notes]\n')).toBe(true);
    expect(after.split('\n').sort()).toEqual(BLOCK.split('\n').sort());
  });

  it.each([
    ['two identical keys', 'a: 1\na: 2\n'],
    ['invalid YAML', 'a: [1, 2\nb: x\n'],
    ['a flow mapping', '{a: 1, b: 2}\n'],
  ])('%s is written anew as a whole', (_, yaml) => {
    expect(writeEntries(yaml, [{ key: 'a', value: 3 }, { key: 'b', value: 'x' }])).toBe('a: 3\nb: x\n');
  });

  it('an empty block gets the entries appended', () => {
    expect(writeEntries('# only a comment', [{ key: 'title', value: 'T' }])).toBe('# only a comment\ntitle: T\n');
    expect(writeEntries('', [{ key: 'title', value: 'T' }])).toBe('title: T\n');
  });

  it('unreadable YAML falls back to a line edit of the one key', () => {
    const yaml = 'title: "Old\ntags:\n  - a\nTitle: again\nother: [\n';
    expect(setEntry(yaml, 'title', 'New')).toBe('title: New\ntags:\n  - a\nother: [\n');
    expect(setEntry('a: [\n\n', 'b', 1)).toBe('a: [\n\nb: 1\n');
    expect(setEntry('a: [', 'b', 1)).toBe('a: [\nb: 1');
  });

  it.each([
    ['an empty value', 'a: # why\nb: 2\n', 3, 'a: 3 # why\nb: 2\n'],
    ['an empty value after spaces', 'a:    # why\nb: 2\n', 'x', 'a: x # why\nb: 2\n'],
    ['an empty anchored value', 'a: &x # why\n', 3, 'a: &x 3 # why\n'],
    ['an empty value that stays empty', 'a: # why\n', null, 'a: # why\n'],
  ])('filling %s keeps its comment a comment', (_, yaml, value, written) => {
    const after = setEntry(yaml, 'a', value);
    expect(after).toBe(written);
    expect(readEntries(after).entries[0]).toEqual({ key: 'a', value });
  });

  it('keeps an anchor on a changed value', () => {
    expect(setEntry('base: &b 1\nother: 2\n', 'base', 5)).toBe('base: &b 5\nother: 2\n');
  });
});

describe('frontmatter of a whole note', () => {
  const note = '\uFEFF---\r\ntitle: "Old" # keep\r\n# about tags\r\ntags:\r\n  - a\r\n---\r\n\r\nBody ---\r\n';

  it('keeps the byte-order mark, CRLF line ends and every untouched line', () => {
    const after = written(setNoteEntry(note, 'title', 'New'));
    expect(after).toBe('\uFEFF---\r\ntitle: "New" # keep\r\n# about tags\r\ntags:\r\n  - a\r\n---\r\n\r\nBody ---\r\n');
    const added = written(setNoteEntry(note, 'draft', true));
    expect(added).toBe('\uFEFF---\r\ntitle: "Old" # keep\r\n# about tags\r\ntags:\r\n  - a\r\ndraft: true\r\n---\r\n\r\nBody ---\r\n');
  });

  it('keeps the line ends of everything after the block when the note mixes them', () => {
    const mixed = '---\r\ntitle: Old\r\n---\r\nBody\nmore\r\nend\n';
    expect(written(setNoteEntry(mixed, 'title', 'New'))).toBe('---\r\ntitle: New\r\n---\r\nBody\nmore\r\nend\n');
  });

  it.each([['no block', 'Just text\n'], ['unclosed', '---\ntitle: x\n'], ['indented opener', ' ---\na: 1\n---\n']])(
    'a note with %s is left alone',
    (_, text) => expect(setNoteEntry(text, 'a', 1)).toBeNull(),
  );

  it('the editor changes only the block, and removing every entry removes it with its line feed', () => {
    const doc = '---\ntitle: A\n...\nBody\n';
    expect(setDocEntry(doc, 'title', 'B')).toEqual({ ok: true, change: { from: 0, to: 16, insert: '---\ntitle: B\n...' } });
    expect(setDocEntry(doc, 'title', 'A')).toEqual({ ok: true, change: null });
    expect(setDocEntry(doc, ' ', 'A')).toEqual({ ok: true, change: null });
    expect(replaceEntries(doc, [])).toEqual({ ok: true, change: { from: 0, to: 17, insert: '' } });
  });
});

describe('frontmatter block of a note', () => {
  it.each<[string, string | null]>([
    ['---\ntitle: A\n---\nbody', 'title: A'],
    ['\uFEFF\n \t\n---\r\na: 1\r\n...  \r\nbody', 'a: 1'],
    ['---\n\n---\n', ''],
    ['---\n---\n', null],
    ['text\n---\na: 1\n---\n', null],
    ['---\na: 1\n', null],
  ])('%j gives %j', (text, yaml) => {
    expect(frontmatterText(text)).toBe(yaml);
  });
});

// Shapes of real notes that the writer once got wrong.
const TRAILING_SPACE_TITLE = 'title: Getting started \ndescription: How to begin\n';
const BLOCK_WITH_HASH_LINES = [
  'description: |',
  '  Install it with:',
  '  # Not a comment, a line of the text',
  '  npm i velk',
  '# About drafts',
  'draft: true',
  '',
].join('\n');

describe('frontmatter writer faults', () => {
  it.each<[string, string, string, unknown, string]>([
    ['a multi-line value over a line ending in a space', TRAILING_SPACE_TITLE, 'title', 'a\nb', 'title: |-\n  a\n  b\ndescription: How to begin\n'],
    ['a multi-line value over a line ending in a tab', 'title: Old\t\nx: 1\n', 'title', 'a\nb', 'title: |-\n  a\n  b\nx: 1\n'],
    ['a list with a multi-line item over a line ending in a tab', 'tags: [a]\t\nx: 1\n', 'tags', ['a\nb'], 'tags:\n  [\n    a\n\n      b\n  ]\nx: 1\n'],
    ['a one-line value over a line ending in a space', TRAILING_SPACE_TITLE, 'title', 'New', 'title: New\ndescription: How to begin\n'],
    ['a date-like text', 't: x\n', 'title', '2024-01-01', 't: x\ntitle: "2024-01-01"\n'],
    ['texts a YAML 1.1 reader takes for other types', 't: x\n', 'list', ['yes', 'on', '12:30', '2024-01-01 10:00:00', 'n'], 't: x\nlist:\n  - "yes"\n  - "on"\n  - "12:30"\n  - "2024-01-01 10:00:00"\n  - "n"\n'],
    ['a date-like text in a single-quoted value', "t: 'x'\n", 't', '2024-01-01', "t: '2024-01-01'\n"],
    ['an anchored value referred to by an alias', 'a: &x 1\nb: *x\n', 'a', 2, 'a: &x 2\nb: 1\n'],
    ['a value holding an anchor that an alias refers to', 'a:\n  n: &x 1\nb: *x\nc: 3\n', 'a', { n: 2 }, 'a:\n  n: 2\nb: 1\nc: 3\n'],
  ])('%s', (_, yaml, key, value, expected) => {
    const after = setEntry(yaml, key, value);
    expect(after).toBe(expected);
    const before = readEntries(yaml).entries.filter((e) => e.key !== key);
    const read = readEntries(after).entries;
    expect(read.find((e) => e.key === key)?.value).toEqual(value);
    expect(read.filter((e) => e.key !== key)).toEqual(before);
  });

  it('keeps "#" lines of a block scalar with that scalar', () => {
    const description = readEntries(BLOCK_WITH_HASH_LINES).entries[0];
    expect(writeEntries(BLOCK_WITH_HASH_LINES, [description])).toBe(BLOCK_WITH_HASH_LINES.split('# About')[0]);
    expect(setEntry(BLOCK_WITH_HASH_LINES, 'draft', false)).toBe(BLOCK_WITH_HASH_LINES.replace('draft: true', 'draft: false'));
    expect(setEntry(BLOCK_WITH_HASH_LINES, 'description', 'Short')).toBe('description: Short\n# About drafts\ndraft: true\n');
  });

  it('removing a key whose anchor another key uses keeps that key\'s value', () => {
    expect(writeEntries('a: &x [1, 2]\nb: *x\n', [{ key: 'b', value: [1, 2] }])).toBe('b:\n  - 1\n  - 2\n');
  });

  it('a value that cannot be written is a failure, not a throw', () => {
    let deep: unknown = 'end';
    for (let i = 0; i < 2000; i++) deep = { a: deep };
    const circular: Record<string, unknown> = {};
    circular.self = circular;
    for (const value of [undefined, deep, circular]) {
      expect(trySetEntry('a: 1\n', 'a', value)).toMatchObject({ ok: false });
      expect(trySetEntry('a: [\n', 'a', value)).toMatchObject({ ok: false });
      expect(tryWriteEntries('a: 1\n', [{ key: 'a', value }])).toMatchObject({ ok: false });
    }
    expect(trySetEntry('a: 1\n', 'a', undefined)).toEqual({ ok: false, error: 'a cannot be written: it has no value.' });
  });

  it.each([
    ['flow lists', (n: number) => `a: ${'['.repeat(n)}${']'.repeat(n)}\nb: 1\n`],
    ['block mappings', (n: number) => `a:\n${Array.from({ length: n }, (_, i) => `${' '.repeat(i + 1)}k:`).join('\n')} 1\nb: 1\n`],
  ])('frontmatter of %s nested 2,000 levels reads as unreadable and still takes a line edit', (_, make) => {
    const yaml = make(2000);
    expect(readEntries(yaml).ok).toBe(false);
    expect(setEntry(yaml, 'b', 2).endsWith('b: 2\n')).toBe(true);
    expect(writeEntries(yaml, [{ key: 'b', value: 2 }])).toBe('b: 2\n');
  });

  it('a value set to itself in a note changes no byte, and new lines follow the frontmatter\'s line ends', () => {
    const note = '---\ntitle: A\n---\nbody\r\nmore\n';
    expect(written(setNoteEntry(note, 'title', 'A'))).toBe(note);
    expect(written(setNoteEntry(note, 'draft', true))).toBe('---\ntitle: A\ndraft: true\n---\nbody\r\nmore\n');
    expect(written(setNoteEntry('---\r\ntitle: A\r\n---\r\n', 'title', 'A'))).toBe('---\r\ntitle: A\r\n---\r\n');
  });
});
