// The build check against schemas Astro itself generated for a small site.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { buildSchemas } from '../frontmatter';
import type { CollectionSchema } from '../frontmatter/schema-types';
import { checkEntriesForBuild, type BuildCheckModel, type BuildCollection, type BuildNote } from './build-check';
import { makeSyncedSite, readAstroSchemas, removeSite, siteFileExists, siteText, touchLater } from './synced-site.mjs';

const CONFIG = `import { defineCollection, reference, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

const authors = defineCollection({
  loader: file('src/data/authors.json'),
  schema: z.object({ name: z.string() }),
});

const blog = defineCollection({
  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),
  schema: ({ image }) => z.object({
    title: z.string(),
    rating: z.number().optional(),
    author: reference('authors').optional(),
    cover: image().optional(),
  }),
});

export const collections = { authors, blog };
`;

let site = '';

const schemas = (): Record<string, CollectionSchema> =>
  buildSchemas(readAstroSchemas(site), siteText(site, 'src/content.config.ts')).schemas;

function modelOver(known: Record<string, CollectionSchema>, notes: BuildNote[]): BuildCheckModel {
  const blog: BuildCollection = { id: 'blog', astroName: 'blog' };
  const authors = (JSON.parse(siteText(site, 'src/data/authors.json')) as { id: string }[]).map((a) => a.id);
  return {
    collectionOf: (n) => (n.relPath.startsWith('src/content/blog/') ? blog : null),
    isContentEntry: () => true,
    entryId: (n) => n.relPath.replace(/^.*\//, '').replace(/\.md$/, ''),
    notesOf: () => notes,
    schemaOf: (c) => known[c.astroName] ?? null,
    danglingReferences: (_f, value) => [value].flat().map(String).filter((id) => !authors.includes(id)),
    imageExists: (n, value) => siteFileExists(site, `${n.relPath.replace(/[^/]*$/, '')}${value}`),
    readNote: async (path) => siteText('/', path),
  };
}

const note = (relPath: string, frontmatter: Record<string, unknown>): BuildNote =>
  ({ path: `${site}/${relPath}`, relPath, frontmatter, modifiedMs: Date.now() });

beforeAll(() => {
  site = makeSyncedSite({
    'package.json': '{"name":"velk-build-check-site","private":true,"type":"module"}\n',
    'astro.config.mjs': "import { defineConfig } from 'astro/config';\nexport default defineConfig({});\n",
    'src/content.config.ts': CONFIG,
    'src/data/authors.json': '[{"id":"ada","name":"Ada"}]\n',
    'src/content/blog/first.md': '---\ntitle: First\n---\nBody\n',
  });
}, 180_000);

afterAll(() => {
  if (site) removeSite(site);
});

describe('the build check with synced schemas', () => {
  it('flags a wrong field kind as sure, and while the schemas are stale keeps only reference, image and duplicate problems', async () => {
    const wrong = note('src/content/blog/wrong.md', { title: 'Wrong', rating: 'five', author: 'nobody', cover: './gone.png' });
    const twin = note('src/content/blog/sub/wrong.md', { title: 'Twin' });
    const fine = note('src/content/blog/first.md', { title: 'First', author: 'ada' });
    const notes = [wrong, twin, fine];

    const fresh = schemas();
    expect(fresh.blog.synced && !fresh.blog.stale).toBe(true);
    const issues = await checkEntriesForBuild(notes, { model: modelOver(fresh, notes) });
    const rating = issues.get(wrong.path)!.find((i) => i.field === 'rating');
    expect(rating).toBeDefined();
    expect(rating!.sure).not.toBe(false);
    expect(issues.get(wrong.path)!.map((i) => i.field).sort()).toEqual(['', 'author', 'cover', 'rating']);
    expect(issues.has(fine.path)).toBe(false);

    // The content configuration is now newer than the generated schemas.
    touchLater(site, 'src/content.config.ts', 60);
    const stale = schemas();
    expect(stale.blog.stale).toBe(true);
    const staleIssues = await checkEntriesForBuild(notes, { model: modelOver(stale, notes) });
    expect(staleIssues.get(wrong.path)!.map((i) => i.field).sort()).toEqual(['', 'author', 'cover']);
    expect(staleIssues.get(twin.path)!.map((i) => i.sure)).toEqual([false]);
  });
});
