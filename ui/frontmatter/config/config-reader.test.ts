import { describe, expect, it } from 'vitest';
import {
  blankComments, declaredCollections, globBaseDir, globMatches, isDocsSchema, readStarlightSidebar,
  schemaExpression, schemaObjectFields, scanCode, sidebarPositions, splitTopLevel, type SidebarItem,
} from './index';

// Content configurations of real sites, installed from the npm registry into ui/test-fixtures.
const FIXTURES = import.meta.glob<string>('../../test-fixtures/node_modules/*/src/content{.config,/config}.ts', {
  query: '?raw',
  import: 'default',
  eager: true,
});

function fixture(path: string): string {
  const text = FIXTURES[`../../test-fixtures/node_modules/${path}`];
  if (text === undefined) {
    throw new Error(`Missing test fixture ${path}: run "npm ci --ignore-scripts" in ui/test-fixtures first.`);
  }
  return text;
}

describe('a real site content configuration', () => {
  it('finds the collection of a published documentation theme and its schema', () => {
    const source = fixture('starlight-theme-nova/src/content.config.ts');
    const collections = declaredCollections(source);
    expect(collections.map((c) => c.name)).toEqual(['docs']);
    const expression = schemaExpression(collections[0].body, source)!;
    expect(isDocsSchema(expression)).toBe(true);
    expect(schemaObjectFields(collections[0].body, source)).toEqual({ properties: [], complete: false });
  });
});

const CONFIG = `
import { defineCollection, z, reference } from 'astro:content';
import { glob, file } from 'astro/loaders';
// const collections = { fake: defineCollection({}) };
const seo = z.object({ canonical: z.string().url().optional() });
const base = { title: z.string(), "draft": z.boolean().default(false) };

const blog = defineCollection({
  loader: glob({ pattern: ['**/[^_]*.{md,mdx}', '!drafts/**'], base: './src/content/blog' }),
  schema: ({ image }) => z.object({ ...base, cover: image(), secret: z.string() })
    .extend({ author: reference('authors'), ...seo.shape })
    .omit({ secret: true }),
});

function pageSchema() { return z.object({ order: z.number().int() }).merge(seo); }

export const collections = {
  pages: defineCollection({ loader: glob({ pattern: '*.md', base: 'src/pages-md' }), schema: pageSchema() }),
  blog,
  authors: defineCollection({ loader: file('src/data/authors.json'), schema: z.union([z.object({ name: z.string() }), z.object({ handle: z.string() })]) }),
};
`;

describe('content configuration reader', () => {
  it('finds exported collections in declaration order, through shorthand variables', () => {
    expect(declaredCollections(CONFIG).map((c) => c.name)).toEqual(['blog', 'pages', 'authors']);
  });

  it.each([
    ['blog', ['title', 'draft', 'cover', 'author'], false],
    ['pages', ['order', 'canonical'], true],
    ['authors', ['name', 'handle'], true],
  ])('reads the schema properties of %s', (name, properties, complete) => {
    const body = declaredCollections(CONFIG).find((c) => c.name === name)!.body;
    const read = schemaObjectFields(body, CONFIG);
    expect(read.properties.map((p) => p.name)).toEqual(properties);
    expect(read.complete).toBe(complete);
  });

  it('keeps each property expression text', () => {
    const body = declaredCollections(CONFIG).find((c) => c.name === 'blog')!.body;
    const props = Object.fromEntries(schemaObjectFields(body, CONFIG).properties.map((p) => [p.name, p.value]));
    expect(props).toMatchObject({ draft: 'z.boolean().default(false)', cover: 'image()', author: "reference('authors')" });
  });

  it.each([
    ['a block body whose strings hold brackets', 'const sep = "("; const re = /[{]/; return z.object({ title: z.string() });'],
    ['a block body whose strings hold the word return', 'const note = "return later"; return z.object({ title: z.string() });'],
  ])('follows an arrow function with %s to its return', (_, block) => {
    const source = `export const collections = { blog: defineCollection({ schema: ({ image }) => { ${block} } }) };`;
    const read = schemaObjectFields(declaredCollections(source)[0].body, source);
    expect(read).toEqual({ properties: [{ name: 'title', value: 'z.string()' }], complete: true });
  });

  it('reads a schema in parentheses followed by calls', () => {
    const source = 'export const collections = { blog: defineCollection({ schema: () => (z.object({ a: z.string() })).extend({ b: z.number() }) }) };';
    const read = schemaObjectFields(declaredCollections(source)[0].body, source);
    expect(read).toEqual({ properties: [{ name: 'a', value: 'z.string()' }, { name: 'b', value: 'z.number()' }], complete: true });
  });

  it('steps over strings, URLs in strings and regular expressions', () => {
    const text = `a = "x // y"; b = 'http://u'; c = (d) / 2; e = /[/]+/g; // tail`;
    const seen = [...scanCode(text)].map((i) => text[i]).join('');
    expect(seen).toBe(`a=";b=';c=(d)/2;e=/;`);
    expect(blankComments('a /* b */ c // d\ne')).toBe('a         c     \ne');
    expect(splitTopLevel('a, f(b, c), "d,e", [1, 2],')).toEqual(['a', 'f(b, c)', '"d,e"', '[1, 2]']);
  });
});

describe('glob patterns', () => {
  const patterns = ['**/[^_]*.{md,mdx}', '!drafts/**'];
  it.each<[string, boolean]>([
    ['a/b.md', true],
    ['b.mdx', true],
    ['a/_b.md', false],
    ['.hidden/x.md', false],
    ['drafts/x.md', false],
    ['drafts/deep/x.md', false],
    ['./a\\c.md', true],
    ['a/b.markdown', false],
  ])('%s matches: %s', (path, matches) => {
    expect(globMatches(path, patterns)).toBe(matches);
  });

  it.each<[string[], string, boolean | null]>([
    [['post-{1..3}.md'], 'post-2.md', true],
    [['post-{3..1}.md'], 'post-4.md', false],
    [['post-{1..300}.md'], 'post-2.md', null],
    [['{a,{b,c}}/*.md'], 'c/x.md', true],
    [['docs/(en|de)/*.md'], 'docs/de/x.md', true],
    [['@(a|b)/*.md'], 'a/x.md', null],
    [['[[:alpha:]]*.md'], 'a.md', null],
    [['!drafts/**'], 'a.md', null],
    [['?.md'], '.md', false],
  ])('%j with %s gives %s', (list, path, matches) => {
    expect(globMatches(path, list)).toBe(matches);
  });

  it.each([
    ['src/content/blog/**/*.md', 'src/content/blog'],
    ['./docs/*.md', 'docs'],
    ['**/*.md', ''],
  ])('base folder of %s is %s', (pattern, base) => {
    expect(globBaseDir(pattern)).toBe(base);
  });
});

describe('documentation sidebar', () => {
  const config = `
    import starlight from '@astrojs/starlight';
    export default defineConfig({ integrations: [starlight({
      title: 'Docs',
      defaultLocale: 'root',
      locales: { root: { label: 'English', lang: 'en' }, 'de': { label: 'Deutsch' } },
      sidebar: [
        'index',
        { label: 'Guides', translations: { de: 'Anleitungen' }, autogenerate: { directory: '/guides/' } },
        { label: 'Reference', items: [{ slug: 'reference/api' }, { label: 'Web', link: '/reference/web/#top' }] },
        { link: 'https://example.org' },
      ],
    })] });`;

  it('reads groups, locales and language', () => {
    const sidebar = readStarlightSidebar(config)!;
    expect(sidebar.locales).toEqual(['de']);
    expect(sidebar.lang).toBe('en');
    expect(sidebar.groups[1]).toEqual({
      kind: 'group', label: 'Guides', translations: { de: 'Anleitungen' }, items: [{ kind: 'autogenerate', directory: 'guides' }],
    });
  });

  it('orders entries as the sidebar places them', () => {
    const sidebar = readStarlightSidebar(config)!;
    const entry = (key: string, frontmatter: Record<string, unknown> = {}) => ({ key, path: key, frontmatter });
    const positions = sidebarPositions(sidebar, [
      entry('guides/zeta.md'),
      entry('guides/alpha.md'),
      entry('guides/first.md', { sidebar: { order: 1 } }),
      entry('guides/hidden.md', { sidebar: { hidden: true } }),
      entry('reference/web.md'),
      entry('reference/api.md'),
      entry('index.mdx'),
      entry('de/guides/alpha.md'),
      entry('orphan.md'),
    ]);
    const order = [...positions.entries()].sort((a, b) => a[1].position - b[1].position).map(([k]) => k);
    expect(order).toEqual([
      'index.mdx', 'guides/first.md', 'guides/alpha.md', 'guides/zeta.md', 'reference/api.md', 'reference/web.md',
      'de/guides/alpha.md',
    ]);
    expect(positions.get('reference/web.md')).toMatchObject({ groupLabel: 'Reference', groupIndex: 2 });
    expect(positions.get('index.mdx')).toMatchObject({ groupLabel: 'Docs', groupIndex: 0 });
    expect(positions.get('de/guides/alpha.md')).toMatchObject({ groupLabel: 'Anleitungen' });
  });
});

describe('a sidebar given by name', () => {
  // The documentation site fixture: its configuration imports the sidebar from astro.sidebar.ts, whose groups
  // are written through a `group('key', { items })` helper of the site.
  const DOCS = import.meta.glob<string>('../../../tests/astro/fixtures/docs-site/{astro.config.mjs,astro.sidebar.ts}', {
    query: '?raw', import: 'default', eager: true,
  });
  const docsConfig = Object.entries(DOCS).find(([path]) => path.endsWith('.mjs'))![1];
  const docsSidebar = Object.entries(DOCS).find(([path]) => path.endsWith('.ts'))![1];
  const configWith = (before: string, value: string) =>
    `${before}\nexport default defineConfig({ integrations: [starlight({ title: 'D', sidebar: ${value} })] });`;
  const slugsOf = (items: SidebarItem[]): string[] =>
    items.flatMap((item) => (item.kind === 'slug' ? [item.slug] : item.kind === 'group' ? slugsOf(item.items) : []));

  it('follows the import of the documentation site to its module and reads its helper groups', () => {
    const sidebar = readStarlightSidebar(docsConfig, { name: 'sidebar', source: docsSidebar })!;
    expect(sidebar.groups.map((g) => (g.kind === 'group' ? g.label : g.kind))).toEqual(['guides', 'reference']);
    expect(slugsOf(sidebar.groups)).toEqual(['guides/markdown-content', 'guides/content-collections', 'guides/images', 'guides/troubleshooting']);
    expect(sidebar.locales).toEqual(['en', 'de', 'es', 'ja']);
    expect(readStarlightSidebar(docsConfig)).toBeNull();
  });

  it.each([
    ['declared in the configuration', configWith("const nav = ['a', { label: 'G', items: ['b'] }];", 'nav'), null, ['a', 'b']],
    ['a default export of its module', configWith("import nav from './nav';", 'nav'), { name: 'default', source: "export default ['a'] as const;" }, ['a']],
    ['exported under another name', configWith("import { items as nav } from './nav';", 'nav'), { name: 'items', source: "export const items: Item[] = ['c'];" }, ['c']],
    ['a helper call that is no group', configWith('', "[link('a'), 'b']"), null, ['b']],
    ['a module that does not declare it', configWith("import { nav } from './nav';", 'nav'), { name: 'nav', source: 'export const other = [];' }, null],
  ])('%s', (_name, config, imported, slugs) => {
    const sidebar = readStarlightSidebar(config, imported);
    expect(sidebar ? slugsOf(sidebar.groups) : null).toEqual(slugs);
  });
});

// The shape of a large real documentation site: a union of a base schema and extensions of it, handed to the
// documentation theme's schema function.
const UNION_SITE = `
import { defineCollection, z } from 'astro:content';
import { docsLoader } from '@astrojs/starlight/loaders';
import { docsSchema } from '@astrojs/starlight/schema';

export const baseSchema = z.object({
  type: z.literal('base').optional().default('base'),
  i18nReady: z.boolean().default(false),
  githubURL: z.string().url().optional(),
});
const logos = ['netlify', 'vercel'] as const;
export const deploySchema = baseSchema.extend({ type: z.literal('deploy'), logo: z.enum(logos), supports: z.array(z.string()) });
export const backendSchema = baseSchema.extend({ type: z.literal('backend'), stub: z.boolean().default(false) });
export const recipeSchema = baseSchema.extend({ type: z.literal('recipe'), description: z.string() }).omit({ githubURL: true });
export const tutorialSchema = baseSchema.pick({ type: true }).extend({ unitTitle: z.string().optional() });

export const docsCollectionSchema = z.union([baseSchema, deploySchema, backendSchema, recipeSchema, tutorialSchema,
  baseSchema.extend({ type: z.literal('media'), category: z.enum(['cms', 'dam']) })]);

export const collections = {
  docs: defineCollection({ loader: docsLoader(), schema: docsSchema({ extend: docsCollectionSchema }) }),
  recipes: defineCollection({ schema: recipeSchema }),
  tutorials: defineCollection({ schema: tutorialSchema }),
  settings: defineCollection({ schema: z.object({ all: z.object({ a: z.string() }) }).extend(site.fields) }),
};
const site = { fields: { x: z.string() } };
`;

describe('a schema built from extensions of another', () => {
  it.each([
    ['docs', ['type', 'i18nReady', 'githubURL', 'logo', 'supports', 'stub', 'description', 'unitTitle', 'category'], false],
    ['recipes', ['type', 'i18nReady', 'description'], true],
    ['tutorials', ['type', 'unitTitle'], true],
  ])('reads every property of %s', (name, properties, complete) => {
    const body = declaredCollections(UNION_SITE).find((c) => c.name === name)!.body;
    const read = schemaObjectFields(body, UNION_SITE);
    expect(read.properties.map((p) => p.name).sort()).toEqual([...properties].sort());
    expect(read.complete).toBe(complete);
  });

  it('does not take the members of a plain object for a schema', () => {
    const body = declaredCollections(UNION_SITE).find((c) => c.name === 'settings')!.body;
    expect(schemaObjectFields(body, UNION_SITE)).toEqual({ properties: [{ name: 'all', value: 'z.object({ a: z.string() })' }], complete: false });
  });
});

describe('glob patterns that would make a backtracking matcher retry without end', { timeout: 20_000 }, () => {
  it.each<[string, string, string, boolean]>([
    ['41 letters against ten stars', 'a'.repeat(41), '*a*a*a*a*a*a*a*a*a*a*c', false],
    ['41 letters ending right against ten stars', `${'a'.repeat(40)}c`, '*a*a*a*a*a*a*a*a*a*a*c', true],
    ['200 folders against seven globstars', `${'a/'.repeat(200)}b.md`, '**/**/**/**/**/**/**/*.mdx', false],
    ['5,000 letters against alternatives and stars', 'a'.repeat(5000), '(a|aa|aaa)*a*a*a*a*[bc]', false],
  ])('%s', (_, path, pattern, matches) => {
    expect(globMatches(path, [pattern])).toBe(matches);
  });
});
