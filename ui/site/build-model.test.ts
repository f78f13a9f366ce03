// The build check over a small site through the model the open site gives it: collections from content types,
// page and data collection ids, and images looked for where the site looks.
import { beforeEach, describe, expect, it } from 'vitest';
import { typesFromFolders, type ContentType } from '../frontmatter/content-types';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import { checkEntriesForBuild, type BuildNote } from './build-check';
import { CHECKS_IN_FLIGHT, buildCheckModelOver, type BuildSite } from './build-model';
import { dataSite } from './data-site.svelte';

const VAULT = '/site/src/content';
const field = (name: string, more: Partial<SchemaField> = {}): SchemaField => ({ name, kind: 'string', required: false, ...more });
const schema = (collection: string, fields: SchemaField[]): CollectionSchema => ({
  collection, synced: true, stale: false, order: fields.map((f) => f.name),
  fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])),
});

const blog: ContentType = { ...typesFromFolders(['blog'])[0], collection: 'blog' };
const notes: ContentType = { ...typesFromFolders(['notes'])[0], collection: 'notes', customId: true };
const SCHEMAS = {
  blog: schema('blog', [
    field('title', { required: true }),
    field('author', { kind: 'reference', reference: 'authors' }),
    field('related', { kind: 'array', itemKind: 'reference', reference: 'blog' }),
    field('seeAlso', { kind: 'reference', reference: 'notes' }),
    field('team', { kind: 'reference', reference: 'team' }),
    field('cover', { kind: 'image' }),
  ]),
};

const note = (relPath: string, frontmatter: Record<string, unknown>): BuildNote =>
  ({ path: `${VAULT}/${relPath}`, relPath, frontmatter, modifiedMs: 1 });

function site(list: BuildNote[], files: string[] = []): BuildSite {
  return {
    types: [blog, notes], notes: list, schemas: SCHEMAS, vault: VAULT, projectRoot: '/site',
    aliases: [{ prefix: '@/', folder: 'src' }],
    pathExists: async (path) => files.includes(path),
    readNote: async () => { throw new Error('not read'); },
  };
}

async function check(list: BuildNote[], files: string[] = []) {
  const found = await checkEntriesForBuild(list, { model: buildCheckModelOver(site(list, files)) });
  return Object.fromEntries([...found].map(([path, issues]) => [path.slice(VAULT.length + 1), issues.map((i) => i.message)]));
}

beforeEach(() => {
  dataSite.references = { ids: new Map([['authors', ['ada', 'bob']], ['team', ['core']]]), ownIds: new Set(['team']) };
});

describe('the build check over the open site', () => {
  it('judges references against page entry ids and the data index, leaving out collections with their own ids', async () => {
    const list = [
      note('blog/first.md', { title: 'First', author: 'ada', related: ['second', 'gone'], seeAlso: 'whatever', team: 'nobody' }),
      note('blog/second.md', { title: 'Second', author: { collection: 'authors', id: 'zed' } }),
    ];
    expect(await check(list)).toEqual({
      'blog/first.md': ['related names "gone", and blog has no entry with that id. The build fails if a page uses it.'],
      'blog/second.md': ['author names "zed", and authors has no entry with that id. The build fails if a page uses it.'],
    });
  });

  it('finds images beside the page, through an alias, and leaves web addresses alone', async () => {
    const list = [
      note('blog/a.md', { title: 'A', cover: './a.png' }),
      note('blog/b.md', { title: 'B', cover: '@/assets/b.png' }),
      note('blog/c.md', { title: 'C', cover: 'https://cdn.example/c.png' }),
      note('blog/d.md', { title: 'D', cover: './gone.png' }),
    ];
    expect(await check(list, [`${VAULT}/blog/a.png`, '/site/src/assets/b.png'])).toEqual({
      'blog/d.md': ['cover points at ./gone.png, and there is no image there.'],
    });
  });

  it('warns of entries sharing an id, and skips files the collection does not list', async () => {
    const list = [
      note('blog/one.md', { title: 'One', slug: 'same' }),
      note('blog/two.md', { title: 'Two', slug: 'same' }),
      note('blog/_draft.md', { title: 'Draft', slug: 'same', author: 'nobody' }),
      note('notes/x.md', { slug: 'y' }),
      note('notes/y.md', {}),
    ];
    expect(await check(list)).toEqual({
      'blog/one.md': ['Has the id "same", and so does blog/two.md. Astro keeps only one of them.'],
      'blog/two.md': ['Has the id "same", and so does blog/one.md. Astro keeps only one of them.'],
    });
  });

  it('asks about each path once, several at a time, and takes a failed question for an image that is there', async () => {
    const list = Array.from({ length: 130 }, (_, i) => note(`blog/p${i}.md`, { title: `P${i}`, cover: i % 2 ? '@/assets/shared.png' : `./p${i}.png` }));
    const asked: string[] = [];
    let now = 0;
    let most = 0;
    const model = buildCheckModelOver({
      ...site(list),
      pathExists: async (path) => {
        asked.push(path);
        most = Math.max(most, ++now);
        await new Promise((resolve) => setTimeout(resolve, 0));
        now -= 1;
        if (path.endsWith('/p4.png')) throw new Error('no answer');
        return !/\/p\d*[05]\.png$/.test(path);
      },
    });
    const found = await checkEntriesForBuild(list, { model });
    expect([...found.keys()].map((path) => path.slice(VAULT.length + 1))).toEqual(
      list.map((n) => n.relPath).filter((_, i) => i % 2 === 0 && i % 10 === 0),
    );
    expect(asked.filter((path) => path === '/site/src/assets/shared.png')).toHaveLength(1);
    expect(new Set(asked).size).toBe(asked.length);
    expect(most).toBeGreaterThan(1);
    expect(most).toBeLessThanOrEqual(CHECKS_IN_FLIGHT);
  });
});
