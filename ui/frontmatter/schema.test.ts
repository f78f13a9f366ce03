import { describe, expect, it } from 'vitest';
import { checkFieldValue, pageProblems, patternMatches, widgetFor } from './checks';
import { dateQuoteProblems, hasDateLikeText } from './dates';
import { schemaFromJson } from './schema-json';
import { buildSchemas } from './schemas';
import type { CollectionSchema, SchemaField } from './schema-types';

const json = (value: unknown) => JSON.stringify(value);

describe('schema from a generated JSON schema', () => {
  it('follows a root reference into allOf and joins the required lists', () => {
    const schema = schemaFromJson('blog', json({
      $ref: '#/definitions/blog',
      definitions: {
        blog: {
          allOf: [
            { type: 'object', properties: { title: { type: 'string' } }, required: ['title'] },
            { type: 'object', properties: { pubDate: { type: 'string', format: 'date-time' }, tags: { type: 'array', items: { type: 'string' } } }, required: ['pubDate'] },
          ],
        },
      },
    }))!;
    expect(schema.order).toEqual(['title', 'pubDate', 'tags']);
    expect(schema.fields.pubdate).toMatchObject({ kind: 'datetime', required: true });
    expect(schema.fields.tags).toMatchObject({ kind: 'array', itemKind: 'string', required: false });
  });

  it.each<[string, unknown, Partial<SchemaField>]>([
    ['date-time or null', { anyOf: [{ type: 'string', format: 'date-time' }, { type: 'null' }] }, { kind: 'datetime', nullable: true }],
    ['string or number', { anyOf: [{ type: 'string', maxLength: 3 }, { type: 'number' }] }, { kind: 'string', union: true, maxLength: 3 }],
    ['text constants', { anyOf: [{ const: 'a' }, { const: 'b' }] }, { kind: 'enum', enumValues: ['a', 'b'] }],
    ['reference', { anyOf: [{ type: 'string' }, { type: 'object', properties: { id: {}, collection: {} } }] }, { kind: 'reference' }],
    ['date with a pattern', { type: 'string', format: 'date', pattern: '^\\d{4}' }, { kind: 'date', dateText: true }],
    ['object with required keys', { type: 'object', properties: { src: {} }, required: ['src'] }, { kind: 'object', requiredKeys: ['src'] }],
  ])('reads a field of %s', (_, property, expected) => {
    const schema = schemaFromJson('c', json({ type: 'object', properties: { f: property } }))!;
    expect(schema.fields.f).toMatchObject(expected);
    if (!('union' in expected)) expect(schema.fields.f.union).toBeUndefined();
  });

  it.each([
    ['an array of entries', { type: 'array', items: { type: 'object', properties: { name: { type: 'string' } } } }],
    ['a record keyed by id', { type: 'object', additionalProperties: { type: 'object', properties: { name: { type: 'string' } } } }],
  ])('reads a data collection generated as %s from its item schema', (_, root) => {
    expect(schemaFromJson('authors', json(root))?.order).toEqual(['name']);
  });

  it('reads a root union of objects as the union of their properties', () => {
    // As generated for a documentation collection whose schema is a union of a base and extensions of it.
    const schema = schemaFromJson('docs', json({
      $ref: '#/definitions/docs',
      definitions: {
        docs: {
          anyOf: [
            { type: 'object', properties: { title: { type: 'string' }, type: { type: 'string', enum: ['base'] } }, required: ['title'] },
            {
              type: 'object',
              properties: { title: { type: 'string' }, type: { type: 'string', const: 'deploy' }, logo: { type: 'string' } },
              required: ['title', 'type', 'logo'],
            },
            { anyOf: [{ type: 'object', properties: { title: { type: 'string' }, stub: { type: 'boolean' } }, required: ['title'] }] },
          ],
        },
      },
    }))!;
    expect(schema.order).toEqual(['title', 'type', 'logo', 'stub']);
    expect(schema.fields.title).toEqual({ name: 'title', kind: 'string', required: true });
    expect(schema.fields.type).toMatchObject({ kind: 'enum', enumValues: ['base', 'deploy'], required: false });
    expect(schema.fields.logo).toMatchObject({ kind: 'string', required: false });
    expect(schema.fields.stub).toMatchObject({ kind: 'boolean', required: false });
    expect(pageProblems({ type: 'cms' }, schema).map((p) => p.field)).toEqual(['title', 'type']);
  });

  it('gives no schema for text that is not JSON or holds no properties', () => {
    expect(schemaFromJson('x', '{')).toBeNull();
    expect(schemaFromJson('x', json({ type: 'object' }))).toBeNull();
  });
});

const field = (f: Partial<SchemaField>): SchemaField => ({ name: 'f', kind: 'string', required: false, ...f });

describe('checking field values', () => {
  it.each<[string, Partial<SchemaField>, unknown, string | null]>([
    ['enum compared as text', { kind: 'enum', enumValues: ['1', '2', '3'] }, 3, null],
    ['enum miss', { kind: 'enum', enumValues: ['a', 'b'] }, 'c', 'f is "c", which is not one of the values the schema allows: a, b.'],
    ['quoted yes for a boolean', { kind: 'boolean' }, 'yes', 'f holds the text "yes". Write true or false, without quotes.'],
    ['boolean true', { kind: 'boolean' }, true, null],
    ['number for text', { kind: 'string' }, 5, 'f is a number here, and the schema wants text. Put it in quotes.'],
    ['relative URL', { format: 'uri' }, '/about', 'f is "/about", and the schema wants a full URL, like https://example.com/page.'],
    ['bad email', { format: 'email' }, 'a@b', 'f is "a@b", and the schema wants an email address.'],
    ['unbuildable pattern passes', { pattern: '(' }, 'anything', null],
    ['fraction for an integer', { kind: 'integer' }, 2.5, 'f is 2.5, and the schema wants a whole number.'],
    ['too long text', { maxLength: 3 }, 'abcd', 'f: 4 characters, more than the 3 the schema allows, so the build will fail.'],
    ['union checks only limits', { union: true, maxLength: 3 }, 12345, null],
    ['union text limit', { union: true, maxLength: 3 }, 'abcd', 'f: 4 characters, more than the 3 the schema allows, so the build will fail.'],
    ['too few items', { kind: 'array', minItems: 2 }, ['a'], 'f: 1 item, fewer than the 2 the schema asks for, so the build will fail.'],
    ['text for a list', { kind: 'array' }, 'a, b', 'f should be a list. Write it as [a, b], or put each item on a line of its own starting with a dash.'],
    ['object missing keys', { kind: 'object', requiredKeys: ['src', 'alt'] }, {}, 'f has no src or alt, and the schema requires them.'],
    ['null for optional text', {}, null, 'f is empty, which Astro reads as null, and the schema does not take null. Remove the line, or fill it in.'],
    ['null for a nullable field', { nullable: true }, null, null],
    ['null for a required field', { required: true }, null, null],
    ['loose fields are never checked', { loose: true, kind: 'number' }, 'x', null],
    ['quoted text for a real date', { kind: 'date', strictDate: true }, 'May 5 2024', 'f is "May 5 2024", which Astro reads as text, and the schema wants a date. Write it as 2026-10-03, without quotes.'],
    ['text date', { kind: 'date', dateText: true }, '2024-5-1', 'f is "2024-5-1", and the schema wants a date like "2026-10-03", in quotes.'],
    ['absent value', { required: true }, undefined, null],
  ])('%s', (_, f, value, message) => {
    expect(checkFieldValue(field(f), value)).toBe(message);
  });

  it.each<[string, boolean]>([['^[a-z]+$', true], ['^\\d', false], ['(', true]])('pattern %s against "abc": %s', (pattern, ok) => {
    expect(patternMatches(pattern, 'abc')).toBe(ok);
  });

  it.each<[Partial<SchemaField>, string | null]>([
    [{ kind: 'boolean' }, 'checkbox'],
    [{ kind: 'array', itemKind: 'string' }, 'multitext'],
    [{ kind: 'array', itemKind: 'object' }, null],
    [{ kind: 'reference' }, 'text'],
    [{ kind: 'object' }, null],
  ])('widget of %j is %s', (f, widget) => {
    expect(widgetFor(field(f))).toBe(widget);
  });
});

describe('page problems', () => {
  const schema: CollectionSchema = {
    collection: 'blog',
    fields: {
      title: field({ name: 'title', required: true }),
      pubdate: field({ name: 'pubDate', kind: 'date', required: true, strictDate: true }),
      updated: field({ name: 'updated', kind: 'date', dateText: true }),
      summary: field({ name: 'summary' }),
    },
    order: ['title', 'pubDate', 'updated', 'summary'],
    synced: true,
    stale: false,
  };

  it('reports a key in the wrong letter case, a missing key and an empty required one', () => {
    expect(pageProblems({ Title: 'x', pubDate: null }, schema)).toEqual([
      { field: 'title', message: 'title is required. This page has Title, and the case has to match.' },
      { field: 'pubDate', message: 'pubDate is required, and it is empty here.' },
    ]);
    expect(pageProblems({}, schema, ['TITLE'])).toEqual([
      { field: 'pubDate', message: 'pubDate is required, and this page does not have it.' },
    ]);
  });

  it('finds nothing for a stale schema', () => {
    expect(pageProblems({}, { ...schema, stale: true })).toEqual([]);
  });

  it('finds dates quoted the wrong way', () => {
    const yaml = "title: 2024-05-01\npubDate: '2024-05-01'\nupdated: 2024-05-02\nsummary: \"2024-05-03\"\n";
    expect(dateQuoteProblems(yaml, schema).map((p) => p.message)).toEqual([
      'title is 2024-05-01 without quotes, which Astro reads as a date, and the schema wants text. Put it in quotes.',
      'pubDate is "2024-05-01" in quotes, which Astro reads as text, and the schema wants a date. Remove the quotes.',
      'updated is 2024-05-02 without quotes, which Astro reads as a date, and the schema wants text. Put it in quotes.',
    ]);
    expect(hasDateLikeText({ summary: '2024-05-03' }, schema)).toBe(true);
    expect(hasDateLikeText({ summary: 'May' }, schema)).toBe(false);
  });
});

describe('building the schema store', () => {
  const config = `
    import { defineCollection, z } from 'astro:content';
    import { docsSchema } from '@astrojs/starlight/schema';
    const blog = defineCollection({
      schema: ({ image }) => z.object({
        title: z.string().max(60),
        pubDate: z.date(),
        updated: z.string().date().optional(),
        cover: image().optional(),
        tags: z.array(z.enum(['a', 'b'])).nonempty(),
        kind: z.literal('post'),
        rating: z.number().int().positive().nullable(),
        link: z.string().url(),
      }),
    });
    export const collections = { blog, docs: defineCollection({ schema: docsSchema() }) };`;

  it('reads fields from the source when nothing was generated', () => {
    const { schemas, synced } = buildSchemas([], config);
    expect(synced).toBe(false);
    expect(schemas.blog.order).toEqual(['title', 'pubDate', 'updated', 'cover', 'tags', 'kind', 'rating', 'link']);
    expect(schemas.blog.fields).toMatchObject({
      title: { kind: 'string', required: true, maxLength: 60 },
      pubdate: { kind: 'date', strictDate: true, required: true },
      updated: { kind: 'date', dateText: true, required: false },
      cover: { kind: 'image', required: false },
      tags: { kind: 'array', itemKind: 'enum', enumValues: ['a', 'b'], minItems: 1 },
      kind: { kind: 'enum', enumValues: ['post'] },
      rating: { kind: 'integer', minimum: 1, nullable: true, required: true },
      link: { kind: 'string', format: 'uri' },
    });
    expect(schemas.docs.fields.title).toMatchObject({ required: true, builtin: true });
    expect(schemas.docs.order).toHaveLength(15);
  });

  it('takes an object holding an image or a reference among its members for an object, not an image', () => {
    const source = `
      import { defineCollection, z, reference } from 'astro:content';
      export const collections = { blog: defineCollection({ schema: ({ image }) => z.object({
        hero: z.object({ image: image(), alt: z.string() }).optional(),
        credit: z.object({ author: reference('authors') }),
        cover: image(),
      }) }) };`;
    const generated = json({
      type: 'object',
      properties: { hero: { type: 'object', properties: { image: { type: 'string' } } }, credit: { type: 'object' }, cover: { type: 'string' } },
    });
    for (const built of [buildSchemas([], source), buildSchemas([{ name: 'blog', json: generated, stale: false }], source)]) {
      expect(built.schemas.blog.fields.hero.kind).toBe('object');
      expect(built.schemas.blog.fields.credit.kind).toBe('object');
      expect(built.schemas.blog.fields.cover.kind).toBe('image');
    }
  });

  it('lays source hints over a generated schema and flags a stale one', () => {
    const generated = json({
      type: 'object',
      properties: { title: { type: 'string' }, cover: { type: 'string' }, pubDate: { type: 'string', format: 'date-time' } },
      required: ['title', 'cover', 'pubDate'],
    });
    const { schemas, synced, stale } = buildSchemas([{ name: 'blog', json: generated, stale: true }], config);
    expect(synced).toBe(true);
    expect(stale).toBe(true);
    expect(schemas.blog.fields.cover).toMatchObject({ kind: 'image', required: false });
    expect(schemas.blog.fields.pubdate).toMatchObject({ kind: 'datetime', strictDate: true });
    expect(schemas.blog.order).toContain('cover');
  });
});
