import { describe, expect, it } from 'vitest';
import accelerator from '../../../tests/vault/fixtures/node_modules/astro-accelerator/src/content.config.ts?raw';
import starlightSite from '../../test-fixtures/node_modules/starlight-theme-nova/src/content.config.ts?raw';
import { entryAddress } from './entries';
import { learnContentTypes } from './learn';

const note = (relPath: string, frontmatter: Record<string, unknown>) => ({ relPath, frontmatter });

describe('learnContentTypes', () => {
  it('reads the real configuration of a published theme: its glob base, pattern and schema roles', () => {
    const learned = learnContentTypes(
      {
        contentConfigSource: accelerator,
        collections: [{ name: 'events', fileNotes: 1, mdCount: 1 }],
        routes: [{ collection: 'events', urlPrefix: '/events/' }],
        themeFamily: 'custom',
      },
      [note('events/meetup.md', { title: 'Meetup', startDate: '2026-05-01', location: 'Leeds', description: 'x' })],
    );
    expect(learned.types).toHaveLength(1);
    expect(learned.types[0]).toMatchObject({
      id: 'learned-events',
      name: 'Events',
      collection: 'events',
      folder: 'events',
      pattern: ['**/[^_]*.{md,mdx}'],
      linkBasePath: '/events/',
      routed: true,
      titleField: 'title',
      dateField: 'startDate',
      descriptionField: 'description',
      hasDraftStatus: false,
      extension: 'md',
    });
    expect(learned.types[0].template).toBe('---\ntitle: "{{title}}"\nstartDate: {{date}}\ndescription: ""\n---\n');
    expect(learned.defaultTypeId).toBe('learned-events');
    expect(learned.themeFamily).toBe('custom');
  });

  it("reads a documentation site's real configuration: its docs collection takes the theme's fields", () => {
    const notes = [
      note('docs/index.mdx', { title: 'Welcome', description: 'Start here', template: 'splash', hero: { tagline: 'x' } }),
      note('docs/guides/setup.md', { title: 'Setup', sidebar: { order: 2 }, lastUpdated: '2026-02-01' }),
      note('docs/guides/theming.mdx', { title: 'Theming', draft: true }),
    ];
    const learned = learnContentTypes(
      {
        contentConfigSource: starlightSite,
        collections: [{ name: 'docs', fileNotes: 3, mdCount: 1, mdxCount: 2 }],
        // The core reports the theme's docs route at the site root.
        routes: [{ collection: 'docs', urlPrefix: '/' }],
        hasMdx: true,
        themeFamily: 'starlight',
      },
      notes,
    );
    expect(learned.types).toHaveLength(1);
    const [docs] = learned.types;
    expect(docs).toMatchObject({
      id: 'learned-docs',
      collection: 'docs',
      folder: 'docs',
      starlightDocs: true,
      titleField: 'title',
      descriptionField: 'description',
      draftField: 'draft',
      modifiedField: 'lastUpdated',
      extension: 'mdx',
    });
    expect(entryAddress(note('docs/guides/setup.md', {}), docs)).toBe('/guides/setup/');
    expect(learned.defaultTypeId).toBe('learned-docs');
  });

  it('without a configuration takes the report collections and guesses roles from the notes', () => {
    const notes = [
      note('posts/a.md', { title: 'A', published: '2026-01-02', status: 'draft', tags: ['x'] }),
      note('posts/b.md', { title: 'B', published: '2026-01-03', status: 'published', tags: [] }),
      note('pages/about.md', { title: 'About' }),
    ];
    const learned = learnContentTypes(
      { collections: [{ name: 'posts', fileNotes: 2 }, { name: 'pages', fileNotes: 1 }], routes: [] },
      notes,
    );
    const posts = learned.types.find((t) => t.collection === 'posts')!;
    expect(posts).toMatchObject({
      folder: 'posts',
      dateField: 'published',
      tagsField: 'tags',
      draftField: 'status',
      draftValues: { draft: 'draft', published: 'published', missing: 'published' },
      linkBasePath: '/posts/',
    });
    expect(learned.defaultTypeId).toBe(posts.id);
  });

  it('keeps a boolean "published" as the draft field, published when true', () => {
    const notes = [note('blog/a.md', { title: 'A', date: '2026-01-02', published: true }), note('blog/b.md', { title: 'B', date: '2026-01-03', published: false })];
    const [blog] = learnContentTypes({ collections: [{ name: 'blog' }] }, notes).types;
    expect(blog).toMatchObject({ dateField: 'date', draftField: 'published', draftLogic: 'false-draft' });
  });

  it('takes an MDX-only pattern and a base inside the content root', () => {
    const source = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';
const docs = defineCollection({ loader: glob({ pattern: '**/*.mdx', base: './src/content/docs' }), schema: z.object({ title: z.string(), draft: z.boolean().default(false) }) });
export const collections = { docs };`;
    const [docs] = learnContentTypes({ contentConfigSource: source, hasMdx: true }, []).types;
    expect(docs).toMatchObject({ folder: 'docs', pattern: ['**/*.mdx'], extension: 'mdx', draftField: 'draft', draftMissing: 'published' });
  });

  it('leaves data collections out', () => {
    const source = `const authors = defineCollection({ loader: file('src/data/authors.json'), schema: z.object({ name: z.string() }) });
const team = defineCollection({ loader: glob({ pattern: '**/*.yaml', base: './src/data/team' }) });
const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }) });
export const collections = { authors, team, blog };`;
    expect(learnContentTypes({ contentConfigSource: source }, []).types.map((t) => t.collection)).toEqual(['blog']);
  });
  it('learns reference starts and slug echoes from the entries', () => {
    const source = `const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),
  schema: z.object({ title: z.string(), author: reference('authors'), related: z.array(reference('blog')), handle: z.string(), topic: z.string() }) });
export const collections = { blog };`;
    const notes = [
      note('blog/first-post.md', { title: 'A', author: 'ada', related: ['x'], handle: 'first-post', topic: 'first-post' }),
      note('blog/Second.md', { title: 'B', author: 'ada', related: ['y'], handle: 'second', topic: 'misc' }),
      note('blog/third/index.md', { title: 'C', author: 'ada', related: ['x'], handle: 'other', topic: 'misc' }),
    ];
    const [blog] = learnContentTypes({ contentConfigSource: source }, notes).types;
    // The same author everywhere starts new entries; related entries differ, so they do not.
    expect(blog.referenceStarts).toEqual({ author: 'ada' });
    // "handle" repeats the file slug, in any case, in two of three entries.
    expect(blog.slugEchoes).toEqual(['handle']);

    const twoOfFour = [...notes, note('blog/fourth.md', { title: 'D', author: 'bob', handle: 'x' })];
    const [wider] = learnContentTypes({ contentConfigSource: source }, twoOfFour).types;
    expect(wider.referenceStarts).toBeUndefined();
    expect(wider.slugEchoes).toBeUndefined();
  });
  it.each([
    {
      what: 'routes with a locale in front make the locale-named folders locales',
      route: { collection: 'docs', urlPrefix: '/docs/', localePrefixed: true },
      paths: ['docs/en/start.md', 'docs/fr/start.md', 'docs/images/x.md'],
      locales: { localeFolders: ['en', 'fr'], defaultLocale: 'en', prefixDefaultLocale: false },
      address: ['docs/fr/start.md', '/fr/docs/start/'],
    },
    {
      what: 'a route that drops a locale folder makes it the only locale',
      route: { collection: 'docs', urlPrefix: '/docs/', droppedPrefix: 'en/' },
      paths: ['docs/en/start.md', 'docs/en/guide/setup.md'],
      locales: { localeFolders: ['en'], defaultLocale: 'en', prefixDefaultLocale: false },
      address: ['docs/en/start.md', '/docs/start/'],
    },
    {
      what: 'folders without locale names are no locales',
      route: { collection: 'docs', urlPrefix: '/docs/', localePrefixed: true },
      paths: ['docs/guides/start.md'],
      locales: {},
      address: ['docs/guides/start.md', '/docs/guides/start/'],
    },
  ])('$what', ({ route, paths, locales, address }) => {
    const notes = paths.map((p) => note(p, { title: 'T' }));
    const [docs] = learnContentTypes({ collections: [{ name: 'docs' }], routes: [route], defaultLocale: 'en' }, notes).types;
    const { localeFolders, defaultLocale, prefixDefaultLocale } = docs;
    expect({ localeFolders, defaultLocale, prefixDefaultLocale }).toEqual(locales);
    expect(entryAddress(note(address[0], {}), docs)).toBe(address[1]);
  });
});
