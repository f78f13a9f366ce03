// A generated documentation site shaped like a framework's multilingual docs: the docs theme's configuration
// with its locales, a content configuration, and notes under src/content/docs/<locale>/ written by
// bench/search/make_docs_site.py. Shared by the benchmarks that open such a site in the real app.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export const LOCALES = {
  en: ['English', 'en'], fr: ['Français', 'fr'], de: ['Deutsch', 'de'], es: ['Español', 'es'],
  'pt-br': ['Português do Brasil', 'pt-BR'], ru: ['Русский', 'ru'], ja: ['日本語', 'ja'], 'zh-cn': ['简体中文', 'zh-CN'],
  ko: ['한국어', 'ko'], it: ['Italiano', 'it'], pl: ['Polski', 'pl'], uk: ['Українська', 'uk'], 'zh-tw': ['正體中文', 'zh-TW'],
  ar: ['العربية', 'ar'],
};

/** Writes a documentation site at `root`: the docs theme's configuration, content configuration and `notes`
 * generated notes spread over the first `languages` locale folders under src/content/docs/; `megabytes` of text in
 * all when given, else the generator's own. */
export function makeDocsSite(root, { notes = 2500, languages = Object.keys(LOCALES).length, megabytes } = {}) {
  const write = (rel, text) => {
    mkdirSync(dirname(join(root, rel)), { recursive: true });
    writeFileSync(join(root, rel), text);
  };
  const locales = Object.entries(LOCALES)
    .slice(0, languages)
    .map(([code, [label, lang]]) => `      ${JSON.stringify(code)}: { label: ${JSON.stringify(label)}, lang: '${lang}'${code === 'ar' ? ", dir: 'rtl'" : ''} },`)
    .join('\n');
  write('package.json', JSON.stringify({
    name: 'docs', private: true, type: 'module',
    scripts: { dev: 'astro dev', build: 'astro build' },
    dependencies: { astro: '5.18.2', '@astrojs/starlight': '0.37.0' },
  }, null, 2));
  write('astro.config.mjs', [
    "import { defineConfig } from 'astro/config';",
    "import starlight from '@astrojs/starlight';",
    '',
    'export default defineConfig({',
    "  site: 'https://docs.example.com',",
    '  integrations: [',
    '    starlight({',
    "      title: 'Docs',",
    "      defaultLocale: 'en',",
    '      locales: {',
    locales,
    '      },',
    '      sidebar: [',
    "        { label: 'Guides', autogenerate: { directory: 'guides' } },",
    "        { label: 'Reference', autogenerate: { directory: 'reference' } },",
    "        { label: 'Recipes', autogenerate: { directory: 'recipes' } },",
    "        { label: 'Tutorial', autogenerate: { directory: 'tutorial' } },",
    '      ],',
    '    }),',
    '  ],',
    '});',
    '',
  ].join('\n'));
  write('src/content.config.ts', [
    "import { defineCollection } from 'astro:content';",
    "import { docsLoader } from '@astrojs/starlight/loaders';",
    "import { docsSchema } from '@astrojs/starlight/schema';",
    '',
    'export const collections = { docs: defineCollection({ loader: docsLoader(), schema: docsSchema() }) };',
    '',
  ].join('\n'));
  execFileSync('python3', [join(here, '../search/make_docs_site.py'), '--out', join(root, 'src/content/docs'),
    '--notes', String(notes), '--languages', String(languages),
    ...(megabytes ? ['--megabytes', String(megabytes)] : [])], { stdio: 'ignore' });
}
