import { describe, expect, it } from 'vitest';
import { applyDialectOverrides, detectSiteDialect, type SiteDialect } from './detect';
import { dialectSummary, explainFeature } from './explain';
import type { DialectFeature } from './features';

// The site's own files live in memory; its node_modules are the real packages installed in the fixtures folder.
const MODULES = '../../../tests/dialect/fixtures/node_modules/';
const PACKAGES = import.meta.glob<string>([
  '../../../tests/dialect/fixtures/node_modules/{remark-math,remark-directive,remark-wiki-link,rehype-highlight,astro-mermaid}/**/*.{js,json}',
  '../../../tests/dialect/fixtures/node_modules/{micromark-extension-directive,mdast-util-math}/**/*.{js,json}',
  '!**/node_modules/*/node_modules/**',
], { query: '?raw', import: 'default' });
const ROOT = '/site';
const PACKAGE_JSON = JSON.stringify({ dependencies: { astro: '^5.18.2' } });

function reader(files: Record<string, string>, reads: string[] = []) {
  return async (path: string): Promise<string | null> => {
    reads.push(path);
    if (path.startsWith(`${ROOT}/node_modules/`)) {
      const load = PACKAGES[MODULES + path.slice(ROOT.length + 14)];
      if (!load && Object.keys(PACKAGES).length === 0) throw new Error('Run "npm ci --ignore-scripts" in tests/dialect/fixtures first.');
      return load ? load() : null;
    }
    return files[path.slice(ROOT.length + 1)] ?? null;
  };
}

async function detect(config: string, files: Record<string, string> = {}, packageJson: string | null = PACKAGE_JSON, reads?: string[]) {
  return detectSiteDialect({
    configSource: config, configPath: `${ROOT}/astro.config.mjs`, projectRoot: ROOT, packageJson, read: reader(files, reads), stylesheets: [],
  });
}

const rendered = (d: SiteDialect) => Object.entries(d.features).filter(([, f]) => f.renders).map(([k, f]) => `${k}: ${f.via.join(' | ')}`).sort();

describe('detectSiteDialect over real packages', () => {
  const cases: { name: string; config: string; files?: Record<string, string>; want: string[] }[] = [
    {
      name: 'a default import of remark-math in remarkPlugins',
      config: `import { defineConfig } from 'astro/config';\nimport remarkMath from 'remark-math';\nexport default defineConfig({ markdown: { remarkPlugins: [remarkMath] } });`,
      want: ['math: remark-math'],
    },
    {
      name: 'rehype-highlight does not turn on highlights despite its name',
      config: `import rehypeHighlight from 'rehype-highlight';\nexport default defineConfig({ markdown: { rehypePlugins: [[rehypeHighlight, { detect: true }]] } });`,
      want: [],
    },
    {
      name: 'plugins in both lists, with options, aliased imports and a type import',
      config: `import type { AstroUserConfig } from 'astro';\nimport { default as wiki } from 'remark-wiki-link';\nimport directive from 'remark-directive';\nimport math from 'remark-math';\n` +
        `export default defineConfig({ markdown: { remarkPlugins: [[wiki, { hrefTemplate: (p) => p }], directive], rehypePlugins: [] } , integrations: [] });\n// remarkPlugins: [math]`,
      want: ['directives: remark-directive', 'wikilinks: remark-wiki-link'],
    },
    {
      name: 'integrations from packages and plugins of mdx()',
      config: `import starlight from '@astrojs/starlight';\nimport mermaid from 'astro-mermaid';\nimport mdx from '@astrojs/mdx';\nimport remarkMath from 'remark-math';\n` +
        `export default defineConfig({ integrations: [starlight({ title: 'Docs' }), mermaid(), mdx({ remarkPlugins: [remarkMath] })] });`,
      want: ['directives: Starlight asides', 'math: remark-math', 'mermaid: astro-mermaid'],
    },
    {
      name: 'a package outside the table is read from its code and its name',
      config: `import { directive } from 'micromark-extension-directive';\nimport mathUtil from 'mdast-util-math';\nexport default { markdown: { remarkPlugins: [directive, mathUtil] } };`,
      want: ['directives: micromark-extension-directive', 'math: mdast-util-math'],
    },
    {
      name: 'a local plugin that imports remark-wiki-link',
      config: `import wikiLinks from './src/plugins/links.mjs';\nexport default defineConfig({ markdown: { remarkPlugins: [wikiLinks] } });`,
      files: { 'src/plugins/links.mjs': `import wikiLinkPlugin from 'remark-wiki-link';\nexport default () => wikiLinkPlugin;` },
      want: ['wikilinks: remark-wiki-link, imported by src/plugins/links.mjs'],
    },
    {
      name: 'a local remark plugin whose code strips %% comments, found through an alias and a .ts file',
      config: `import strip from '@/lib/strip';\nexport default defineConfig({ markdown: { remarkPlugins: [strip] } });`,
      files: { 'src/lib/strip.ts': `export default function strip() { return (tree) => tree.value.replace(/%%.*?%%/g, ''); }` },
      want: ['comments: strip in src/lib/strip.ts'],
    },
    {
      name: 'a local plugin named after its feature, whose code shows nothing',
      config: `import calloutPlugin from './plugins/callout-plugin.js';\nexport default defineConfig({ markdown: { remarkPlugins: [calloutPlugin] } });`,
      files: { 'plugins/callout-plugin.js': `export default function () { return () => {}; }` },
      want: ['callouts: calloutPlugin in plugins/callout-plugin.js'],
    },
    {
      name: 'a plugin defined in the configuration counts by its name only',
      config: `function remarkKatexMath() { return () => {}; }\nexport default defineConfig({ markdown: { remarkPlugins: [remarkKatexMath] } });`,
      want: ['math: remarkKatexMath in astro.config.mjs'],
    },
    {
      name: 'a plugin list imported from a local module, defined as an array there',
      config: `import { remarkPlugins } from './src/markdown.mjs';\nexport default defineConfig({ markdown: { remarkPlugins } });`,
      files: { 'src/markdown.mjs': `import remarkMath from 'remark-math';\nimport wiki from 'remark-wiki-link';\nexport const remarkPlugins = [remarkMath, [wiki, {}]];` },
      want: ['math: remark-math', 'wikilinks: remark-wiki-link'],
    },
    {
      name: 'a plugin list defined in the configuration under another name',
      config: `import remarkMath from 'remark-math';\nconst plugins = [remarkMath];\nconst markdown = { remarkPlugins: plugins };\nexport default defineConfig({ markdown });`,
      want: ['math: remark-math'],
    },
    {
      name: 'a local integration: its own code, and the packages it imports',
      config: `import diagrams from './src/integrations/obsidian-comments.ts';\nexport default defineConfig({ integrations: [diagrams()] });`,
      files: {
        'src/integrations/obsidian-comments.ts': `import mermaid from 'astro-mermaid';\nimport math from 'remark-math';\nimport type { AstroIntegration } from 'astro';\n` +
          `export default () => ({ name: 'x', hooks: { setup() { return text.replace(/%%[^%]*%%/g, ''); } } });`,
      },
      want: [
        'comments: the integration in src/integrations/obsidian-comments.ts',
        'math: remark-math, imported by src/integrations/obsidian-comments.ts',
        'mermaid: astro-mermaid, through src/integrations/obsidian-comments.ts',
      ],
    },
    {
      name: 'a %% pattern in an integration whose path does not mention comments does not count',
      config: `import tidy from './src/integrations/tidy.ts';\nexport default defineConfig({ integrations: [tidy()] });`,
      files: { 'src/integrations/tidy.ts': `export default () => ({ hooks: { x: (t) => t.split('%%') } });` },
      want: [],
    },
    {
      name: 'an import cycle between local modules ends',
      config: `import a from './a.mjs';\nexport default defineConfig({ markdown: { remarkPlugins: [a] } });`,
      files: {
        'a.mjs': `import b from './b.mjs';\nexport default b;`,
        'b.mjs': `import a from './a.mjs';\nimport remarkMath from 'remark-math';\nexport default a;`,
      },
      want: ['math: remark-math, imported by b.mjs'],
    },
  ];

  it.each(cases)('$name', async ({ config, files, want }) => {
    expect(rendered(await detect(config, files))).toEqual(want);
  });

  it('stops following local imports after 30 modules', async () => {
    // A hub importing 40 modules: after the hub and 29 of them, no more are read, so katex in the 36th is missed.
    const fan: Record<string, string> = { 'hub.mjs': Array.from({ length: 40 }, (_, i) => `import x${i} from './f${i}.mjs';`).join('\n') };
    for (let i = 0; i < 40; i++) fan[`f${i}.mjs`] = i === 35 ? `export const k = 'katex';` : '';
    const reads: string[] = [];
    const dialect = await detect(`import hub from './hub.mjs';\nexport default { markdown: { remarkPlugins: [hub] } };`, fan, PACKAGE_JSON, reads);
    expect(dialect.features.math.renders).toBe(false);
    expect(reads.filter((p) => /\/f\d+\.mjs$/.test(p)).length).toBe(29);
    const near = await detect(`import hub from './hub.mjs';\nexport default { markdown: { remarkPlugins: [hub] } };`,
      { ...fan, 'f35.mjs': '', 'f3.mjs': `export const k = 'katex';` });
    expect(near.features.math.via).toEqual(['f3.mjs']);
  });
});

describe('the processor', () => {
  const cases: [string, string | null, string, string][] = [
    ['no processor on Astro 5', '^5.1.0', '', 'unified'],
    ['no processor on Astro 6', '6.0.0', '', 'unified'],
    ['no processor on Astro 7', '~7.0.2', '', 'satteri'],
    ['no known Astro version', null, '', 'satteri'],
    ['a Sätteri processor named on Astro 6', '6.0.0', `import { satteri } from '@astrojs/markdown-satteri';`, 'satteri'],
    ['a unified processor named on Astro 7', '7.0.0', `import { unifiedProcessor as p } from '@astrojs/markdown-remark';`, 'unified'],
  ];
  it.each(cases)('%s', async (_name, version, imports, want) => {
    const processor = imports ? `processor: ${/as (\w+)/.exec(imports)?.[1] ?? /\{ (\w+) \}/.exec(imports)![1]}()` : '';
    const packageJson = version ? JSON.stringify({ devDependencies: { astro: version } }) : null;
    const dialect = await detect(`${imports}\nexport default defineConfig({ markdown: { ${processor} } });`, {}, packageJson);
    expect(dialect.processor).toBe(want);
  });

  it('takes Sätteri feature switches, and notes directives it reads but drops', async () => {
    const config = `export default defineConfig({ markdown: { features: { math: true, wikilinks: false, headingAttributes: true, directive: true } } });`;
    const dialect = await detect(config, {}, JSON.stringify({ dependencies: { astro: '7.1.0', pele: '1.0.0' } }));
    expect(rendered(dialect)).toEqual(['headingIds: Sätteri feature headingAttributes', 'math: Sätteri feature math']);
    expect(dialect.features.directives.note).toBe('dropped');
    expect(dialect.mermaidRenderer).toBe('pele');
    expect(dialectSummary(dialect)).toBe('Your site renders Markdown with Sätteri, the Astro 7 default');
    expect(explainFeature(dialect, 'directives')).toBe('Sätteri reads these blocks, but with no plugin to show them it leaves them off the page.');
  });

  it('without a readable configuration knows nothing', async () => {
    const dialect = await detectSiteDialect({ configSource: null, configPath: '/site/astro.config.ts', projectRoot: ROOT, packageJson: null, read: reader({}), stylesheets: [] });
    expect(dialect.processor).toBe('unknown');
    expect(Object.values(dialect.features).every((f) => f.renders === null)).toBe(true);
    expect(dialectSummary(dialect)).toBe('Velk could not read your Markdown settings, so it renders everything it knows');
    expect(explainFeature(dialect, 'math')).toBe('Velk could not read this from your config.');
  });
});

describe('corrections and explanations', () => {
  it('a user "off" for detected math hides it and says so', async () => {
    const detected = await detect(`import remarkMath from 'remark-math';\nexport default defineConfig({ markdown: { remarkPlugins: [remarkMath] } });`);
    const corrected = applyDialectOverrides(detected, { math: false, wikilinks: false, callouts: true });
    expect(corrected.features.math).toMatchObject({ renders: false, overridden: true, detected: true });
    const lines: [DialectFeature, string][] = [
      ['math', 'Rendered by remark-math. You marked it not supported.'],
      ['wikilinks', 'No plugin found, so your site shows the brackets as text.'],
      ['callouts', 'No plugin found, so your site shows callouts as plain quotes. You marked it supported.'],
      ['imageGrids', 'No plugin found, so your site shows a paragraph of images one after another, not as a grid.'],
    ];
    for (const [feature, text] of lines) expect(explainFeature(corrected, feature)).toBe(text);
    expect(dialectSummary(corrected)).toBe('Your site renders Markdown with remark and rehype on Astro 5');
    expect(detected.features.math.renders).toBe(true);
  });
});

describe('image grids read from the site stylesheets', () => {
  const config = `import remarkImageGrids from './src/plugins/image-grids.mjs';\nexport default defineConfig({ markdown: { remarkPlugins: [remarkImageGrids] } });`;
  const plugin = (sized: boolean) => `export default function () { return (tree) => { tree.data = { className: 'image-grid' ${sized ? "+ ' obsidian-sized'" : ''} }; }; }`;
  const GRID_CSS = `.image-grid-3 { display: grid; grid-template-columns: repeat(3, 1fr); }`;

  it.each([
    { name: 'columns set in a stylesheet', css: GRID_CSS, sized: false, source: 'src/styles/grid.css', columns: [3, 3],
      text: 'Laid out by remarkImageGrids in src/plugins/image-grids.mjs, with the columns set in src/styles/grid.css.' },
    { name: 'no columns anywhere', css: 'body { margin: 0 }', sized: true, source: null, columns: [5, 3],
      text: 'Laid out by remarkImageGrids in src/plugins/image-grids.mjs. Velk found no columns in your stylesheets, so it puts two or three across.' },
  ])('$name', async ({ css, sized, source, columns, text }) => {
    const files = { 'src/plugins/image-grids.mjs': plugin(sized), 'src/styles/grid.css': css };
    const dialect = await detectSiteDialect({
      configSource: config, configPath: `${ROOT}/astro.config.mjs`, projectRoot: ROOT, packageJson: PACKAGE_JSON, read: reader(files),
      stylesheets: [`${ROOT}/src/styles/missing.css`, `${ROOT}/src/styles/grid.css`],
    });
    expect(dialect.imageGrid?.source).toBe(source);
    expect(dialect.imageGrid?.skipsSized).toBe(sized);
    expect(dialect.imageGrid?.rules.find((r) => r.count === columns[0])?.columns).toBe(columns[1]);
    expect(explainFeature(dialect, 'imageGrids')).toBe(text);
  });

  it('reads no stylesheet when the site lays out no grids', async () => {
    const reads: string[] = [];
    const dialect = await detectSiteDialect({
      configSource: 'export default defineConfig({});', configPath: `${ROOT}/astro.config.mjs`, projectRoot: ROOT, packageJson: PACKAGE_JSON,
      read: reader({ 'src/styles/grid.css': GRID_CSS }, reads), stylesheets: [`${ROOT}/src/styles/grid.css`],
    });
    expect(dialect.imageGrid).toBeNull();
    expect(reads).not.toContain(`${ROOT}/src/styles/grid.css`);
  });
});
