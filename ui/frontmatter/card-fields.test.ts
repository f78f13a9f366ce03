import { describe, expect, it } from 'vitest';
import {
  cardFieldCandidates, cardFieldValues, cardValueText, cleanCardFields, fieldsShownElsewhere, looksLikeImage,
  unwrapImage, type CardFieldContext, type CardFieldValue,
} from './card-fields';
import type { ContentType } from './content-types/content-type';
import type { CollectionSchema, SchemaField } from './schema-types';

const blog: ContentType = {
  id: 'blog', name: 'Blog', folder: 'blog', fileOrganization: 'file', indexFileName: 'index', linkBasePath: '/blog',
  routed: true, enabled: true, titleField: 'title', dateField: 'pubDate', descriptionField: 'description',
  tagsField: 'tags', draftField: 'draft', imageField: 'heroImage', hasDraftStatus: true, draftLogic: 'true-draft',
  imagePathStyle: 'auto', extension: 'md', template: '',
};

function schemaOf(...fields: (Partial<SchemaField> & { name: string })[]): CollectionSchema {
  return {
    collection: 'blog',
    fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), { kind: 'string', required: false, ...f }])),
    order: fields.map((f) => f.name),
    synced: true,
    stale: false,
  };
}

const schema = schemaOf(
  { name: 'author', kind: 'reference', reference: 'authors' },
  { name: 'related', kind: 'array', itemKind: 'reference', reference: 'blog' },
  { name: 'gallery', kind: 'array', itemKind: 'image' },
  { name: 'mixedGallery', kind: 'array', itemKind: 'image', union: true },
  { name: 'ogImage', kind: 'image' },
  { name: 'featured', kind: 'boolean' },
  { name: 'updated', kind: 'date' },
  { name: 'eventAt', kind: 'datetime' },
);

function values(frontmatter: Record<string, unknown>, fields: string[], extra: Partial<CardFieldContext> = {}) {
  const context: CardFieldContext = {
    fields, schema, registry: {}, dangling: (_key, items) => items.filter((id) => id.startsWith('gone')), ...extra,
  };
  return cardFieldValues(frontmatter, blog, context);
}

function one(key: string, value: unknown, extra: Partial<CardFieldContext> = {}): CardFieldValue | undefined {
  return values({ [key]: value }, [key], extra)[0]?.value;
}

describe('fields a card already shows', () => {
  it('reserves the title, date, description, tags, image and draft fields', () => {
    expect([...fieldsShownElsewhere(blog)].sort()).toEqual(['description', 'draft', 'heroimage', 'pubdate', 'tags', 'title']);
  });

  it('leaves the title to card fields when titles come from file names, a nested image field and a draft field without draft status', () => {
    const type = { ...blog, useFilenameAsTitle: true, imageField: 'cover.src', hasDraftStatus: false };
    expect([...fieldsShownElsewhere(type)].sort()).toEqual(['description', 'pubdate', 'tags']);
    expect(fieldsShownElsewhere({ ...blog, imageField: '' }).has('image')).toBe(true);
  });
});

describe('cleanCardFields', () => {
  it.each([
    [['Author', '', 'author', 'title'], ['Author']],
    [['  series ', 'Series', 'PUBDATE', 'heroImage', 'draft', 'rating'], ['series', 'rating']],
    [[], []],
  ])('%j is stored as %j', (fields, stored) => {
    expect(cleanCardFields(fields, blog)).toEqual(stored);
  });
});

describe('cardFieldCandidates', () => {
  it('offers the schema fields in their order, then the keys entries use, sorted, without reserved or repeated names', () => {
    const s = schemaOf({ name: 'zeta' }, { name: 'Title' }, { name: 'alpha' });
    const frontmatters = [{ title: 'x', Zeta: 1, mood: 'a' }, null, { Ärger: 1, beta: 2, ' ': 3, draft: true }, { ALPHA: 2 }];
    expect(cardFieldCandidates(blog, s, frontmatters)).toEqual(['zeta', 'alpha', 'Ärger', 'beta', 'mood']);
  });

  it('works without a schema', () => {
    expect(cardFieldCandidates(blog, null, [{ b: 1, a: 2, tags: [] }])).toEqual(['a', 'b']);
  });
});

describe('cardFieldValues', () => {
  it.each<[string, string, unknown, CardFieldValue | undefined]>([
    ['plain text', 'mood', 'calm', { kind: 'text', text: 'calm' }],
    ['a number', 'rating', 4.5, { kind: 'text', text: '4.5' }],
    ['a schema boolean', 'featured', false, { kind: 'check', checked: false }],
    ['a boolean without schema', 'pinned', true, { kind: 'check', checked: true }],
    ['a bare date of a date field', 'updated', '2025-03-05', { kind: 'date', text: 'Mar 5, 2025' }],
    ['a date with a time', 'eventAt', '2025-03-05 14:07', { kind: 'date', text: 'Mar 5, 2025, 2:07 PM' }],
    ['a date-like key holding a date', 'created', '2024-01-05', { kind: 'date', text: 'Jan 5, 2024' }],
    ['an unparseable date text', 'updated', 'soon', { kind: 'text', text: 'soon' }],
    ['a reference that exists', 'author', 'ann', { kind: 'pills', items: ['ann'], dangling: [] }],
    ['a dangling reference', 'author', 'gone-bob', { kind: 'pills', items: ['gone-bob'], dangling: ['gone-bob'] }],
    ['a list of words', 'moods', ['a', ' ', null, 'b'], { kind: 'pills', items: ['a', 'b'], dangling: [] }],
    ['a reference list', 'related', ['post-1', 'gone-2'], { kind: 'pills', items: ['post-1', 'gone-2'], dangling: ['gone-2'] }],
    ['image paths in a plain list', 'shots', ['a.png', '![x](<b c.JPG> "t")'], { kind: 'images', paths: ['a.png', 'b c.JPG'], flagMissing: false }],
    ['a schema image list', 'gallery', ['one.webp'], { kind: 'images', paths: ['one.webp'], flagMissing: true }],
    ['a schema image list of a union', 'mixedGallery', ['one.webp'], { kind: 'images', paths: ['one.webp'], flagMissing: false }],
    ['a schema image', 'ogImage', '![og](./og.png)', { kind: 'images', paths: ['./og.png'], flagMissing: true }],
    ['a plain string ending in .png', 'poster', './p.png?v=2', { kind: 'images', paths: ['./p.png?v=2'], flagMissing: false }],
    ['two numbers and an object', 'stats', [1, 2, { a: 1 }], { kind: 'text', text: '3 items' }],
    ['one nested list', 'grid', [[1]], { kind: 'text', text: '1 item' }],
    ['an object of empty values', 'meta', { a: null, b: '' }, undefined],
    ['a list of blanks', 'moods', ['', null], undefined],
    ['blank text', 'mood', '   ', undefined],
    ['an empty list', 'moods', [], undefined],
    ['null', 'mood', null, undefined],
  ])('%s', (_name, key, value, expected) => {
    expect(one(key, value)).toEqual(expected);
  });

  it('uses the registry type: a date-like text typed as text stays text', () => {
    expect(one('created', '2024-01-05', { registry: { created: 'text' } })).toEqual({ kind: 'text', text: '2024-01-05' });
  });

  it('flattens an object: dotted keys, lists joined, checks, four entries and the count of the rest', () => {
    const value = one('meta', { a: 1, b: { c: true, d: [1, null, 'x'] }, e: [{}, {}], f: '', g: 'six', h: 7 });
    expect(value).toEqual({
      kind: 'fields',
      entries: [
        { key: 'a', value: { kind: 'text', text: '1' } },
        { key: 'b.c', value: { kind: 'check', checked: true } },
        { key: 'b.d', value: { kind: 'text', text: '1, x' } },
        { key: 'e', value: { kind: 'text', text: '2 items' } },
      ],
      more: 2,
    });
  });

  it.each([
    ['keys of the field and one nested object', { top: 1, one: { two: 'kept' } }, ['top', 'one.two']],
    ['a field nested three levels deep shows its first two levels', { top: 1, one: { leaf: 'kept', two: { three: 'dropped' } } }, ['top', 'one.leaf']],
    ['an object holding only deeper objects shows nothing', { one: { two: { three: 'dropped' } } }, null],
  ])('shows at most two levels of keys: %s', (_name, value, keys) => {
    const got = one('meta', value);
    expect(got === undefined ? null : (got as { entries: { key: string }[] }).entries.map((e) => e.key)).toEqual(keys);
  });

  it('keeps the field order, finds keys ignoring case and skips reserved fields', () => {
    const got = values({ Mood: 'calm', rating: 3, title: 'T', draft: true }, ['rating', 'mood', 'title', 'draft', 'missing']);
    expect(got.map((f) => f.key)).toEqual(['rating', 'mood']);
    expect(got[1].value).toEqual({ kind: 'text', text: 'calm' });
  });

  it('prefers the key of exactly that name', () => {
    expect(values({ MOOD: 'loud', mood: 'calm' }, ['mood'])[0].value).toEqual({ kind: 'text', text: 'calm' });
  });
});

describe('images', () => {
  it.each([
    ['a.PNG', true], ['x/y.jpeg?w=3', true], ['![alt](pic.svg)', true], ['![alt](<my pic.avif> "t")', true],
    ['a.png.txt', false], ['png', false], ['notes.md', false], ['a.bmp ', true],
  ])('%s looks like an image: %s', (text, expected) => {
    expect(looksLikeImage(text)).toBe(expected);
  });

  it('unwraps a whole Markdown image only', () => {
    expect(unwrapImage(' ![a](b.png) ')).toBe('b.png');
    expect(unwrapImage('see ![a](b.png)')).toBe('see ![a](b.png)');
  });
});

describe('cardValueText', () => {
  it.each<[CardFieldValue, string]>([
    [{ kind: 'text', text: 'hi' }, 'hi'],
    [{ kind: 'date', text: 'Mar 5, 2025' }, 'Mar 5, 2025'],
    [{ kind: 'check', checked: true }, ''],
    [{ kind: 'pills', items: ['a', 'b'], dangling: ['b'] }, 'a b'],
    [{ kind: 'images', paths: ['a.png', 'b.png'], flagMissing: true }, 'a.png b.png'],
    [{ kind: 'fields', entries: [{ key: 'a', value: { kind: 'text', text: 'x' } }, { key: 'b', value: { kind: 'check', checked: true } }, { key: 'c', value: { kind: 'text', text: 'y' } }], more: 0 }, 'x y'],
  ])('%j gives %j', (value, text) => {
    expect(cardValueText(value)).toBe(text);
  });
});
