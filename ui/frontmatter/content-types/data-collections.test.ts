import { describe, expect, it } from 'vitest';
import { dataCollectionIds, hasCustomIds, idsInDataFile, loadDataCollections, type DataReader } from './data-collections';

describe('ids in a data file', () => {
  it.each([
    ['authors.json', '[{"id": "ada", "name": "Ada"}, {"slug": "bob"}, {"id": 7}, {"name": "nobody"}]', ['ada', 'bob', '7']],
    ['authors.json', '{"$schema": "./schema.json", "ada": {}, "bob": {}}', ['ada', 'bob']],
    ['team.yaml', 'ada:\n  role: lead\nbob:\n  role: dev\n', ['ada', 'bob']],
    ['team.yml', '- id: ada\n- id: bob\n', ['ada', 'bob']],
    ['people.toml', '[ada]\nname = "Ada"\n["bob smith"]\nname = "Bob"\n  [\'cy\']\nx = [1, 2]\n', ['ada', 'bob smith', 'cy']],
  ])('%s: %s', (path, text, ids) => {
    expect(idsInDataFile(path, text)).toEqual(ids);
  });
});

describe('loading the data collections of a content configuration', () => {
  const files: Record<string, string> = {
    'src/data/authors.json': '[{"id": "ada"}, {"id": "bob"}]',
    'src/data/broken.json': '[{"id": ',
    'src/data/team/Core Team.yaml': 'name: x',
    'src/data/team/guests/index.yml': 'name: y',
    'src/data/team/notes.md': '# not data',
    'src/content/legacy/one.json': '{}',
    'src/content/legacy/two.yaml': 'a: 1',
  };
  const reader: DataReader = {
    readText: async (path) => files[path] ?? null,
    listFiles: async (folder, deep) => {
      const below = Object.keys(files).filter((f) => f.startsWith(`${folder}/`));
      return deep ? below : below.filter((f) => !f.slice(folder.length + 1).includes('/'));
    },
  };

  it('reads file loaders, data globs and legacy data folders, leaving out what it cannot read', async () => {
    await loadDataCollections(
      `import { file, glob } from 'astro/loaders';
const authors = defineCollection({ loader: file('src/data/authors.json'), schema: z.object({ name: z.string() }) });
const broken = defineCollection({ loader: file('./src/data/broken.json') });
const parsed = defineCollection({ loader: file('src/data/authors.json', { parser: (t) => JSON.parse(t) }) });
const team = defineCollection({ loader: glob({ pattern: '**/*.{yaml,yml}', base: './src/data/team' }) });
const named = defineCollection({ loader: glob({ pattern: '*.json', base: './src/data', generateId: ({ entry }) => entry }) });
const legacy = defineCollection({ type: 'data' });
const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }) });
export const collections = { authors, broken, parsed, team, named, legacy, blog };`,
      reader,
    );
    expect(dataCollectionIds('Authors')).toEqual(['ada', 'bob']);
    expect(dataCollectionIds('broken')).toEqual([]);
    expect(dataCollectionIds('parsed')).toEqual([]);
    expect(dataCollectionIds('team')).toEqual(['core-team', 'guests']);
    expect(dataCollectionIds('legacy')).toEqual(['one', 'two']);
    expect(dataCollectionIds('blog')).toEqual([]);
    expect(hasCustomIds('named')).toBe(true);
    expect(hasCustomIds('authors')).toBe(false);

    await loadDataCollections(null, reader);
    expect(dataCollectionIds('authors')).toEqual([]);
  });
});
