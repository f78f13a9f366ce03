import { describe, expect, it } from 'vitest';
import { typesFromFolders, type ContentType } from './content-types';
import { loadSiteLocales, translationKey, translationRows, translationSetup, translationTargetPath, type LocaleSetup } from './translations';

const docs = (patch: Partial<ContentType> = {}): ContentType => ({ ...typesFromFolders(['docs'])[0], ...patch });
const notes = (paths: string[], modified: Record<string, number> = {}) =>
  paths.map((relPath) => ({ relPath, modifiedMs: modified[relPath] ?? 0, frontmatter: {} }));

const starlightSite: LocaleSetup = {
  locales: [{ folder: '', label: 'English' }, { folder: 'fr', label: 'Français' }, { folder: 'de', label: 'Deutsch' }],
  defaultFolder: '',
};

describe('translationSetup', () => {
  it.each([
    {
      name: 'locale-code folders without any declaration, en first',
      paths: ['docs/fr/a.md', 'docs/en/a.md', 'docs/de/a.md'], type: {}, site: null,
      want: { defaultFolder: 'en', folders: ['en', 'de', 'fr'] },
    },
    {
      name: 'locale-code folders without en: the first in sorted order',
      paths: ['docs/fr/a.md', 'docs/de/a.md'], type: {}, site: null,
      want: { defaultFolder: 'de', folders: ['de', 'fr'] },
    },
    { name: 'an entry at the top stops code folders', paths: ['docs/en/a.md', 'docs/fr/a.md', 'docs/b.md'], type: {}, site: null, want: null },
    { name: 'a folder not named like a code stops them', paths: ['docs/en/a.md', 'docs/guides/a.md'], type: {}, site: null, want: null },
    { name: 'one code folder is no translation', paths: ['docs/en/a.md'], type: {}, site: null, want: null },
    {
      name: 'declared locale folders, default from the collection, letter case as found',
      paths: ['docs/EN/a.md', 'docs/Fr/a.md', 'docs/b.md'], type: { localeFolders: ['fr', 'en', 'es'], defaultLocale: 'en' }, site: null,
      want: { defaultFolder: 'EN', folders: ['EN', 'Fr'] },
    },
    {
      name: 'declared folders take their labels from the site, the default its top label',
      paths: ['docs/en/a.md', 'docs/fr/a.md'], type: { localeFolders: ['en', 'fr'], defaultLocale: 'en' }, site: starlightSite,
      want: { defaultFolder: 'en', folders: ['en', 'fr'], labels: ['English', 'Français'] },
    },
    {
      name: 'site locales with the default at the top',
      paths: ['docs/a.md', 'docs/fr/a.md'], type: {}, site: starlightSite,
      want: { defaultFolder: '', folders: ['', 'fr', 'de'], labels: ['English', 'Français', 'Deutsch'] },
    },
    { name: 'site locales but no other language present', paths: ['docs/a.md', 'docs/guides/a.md'], type: {}, site: starlightSite, want: null },
    {
      name: 'a site default kept in a folder that is missing falls back to the top',
      paths: ['docs/a.md', 'docs/fr/a.md'], type: {},
      site: { locales: [{ folder: 'en', label: 'en' }, { folder: 'fr', label: 'fr' }], defaultFolder: 'en' },
      want: { defaultFolder: '', folders: ['', 'fr'] },
    },
  ])('$name', ({ paths, type, site, want }) => {
    const collection = docs(type);
    const setup = translationSetup(collection, notes(paths), [collection], site);
    if (want === null) {
      expect(setup).toBeNull();
      return;
    }
    expect(setup?.defaultFolder).toBe(want.defaultFolder);
    expect(setup?.locales.map((l) => l.folder)).toEqual(want.folders);
    if (want.labels) expect(setup?.locales.map((l) => l.label)).toEqual(want.labels);
  });
});

describe('translationKey and translationTargetPath', () => {
  const byFolders: LocaleSetup = { locales: [{ folder: 'en', label: 'en' }, { folder: 'fr', label: 'fr' }], defaultFolder: 'en' };
  it.each([
    ['docs/fr/guide/start.mdx', byFolders, 'en', 'guide/start', 'docs/en/guide/start.mdx'],
    ['docs/FR/a.md', byFolders, 'en', 'a', 'docs/en/a.md'],
    ['docs/guide/a.md', byFolders, 'fr', null, null],
    ['docs/intro.md', starlightSite, 'de', 'intro', 'docs/de/intro.md'],
    ['docs/fr/intro.md', starlightSite, '', 'intro', 'docs/intro.md'],
    ['docs/fr/notes.txt', starlightSite, 'de', 'notes', 'docs/de/notes.md'],
    ['blog/fr/a.md', byFolders, 'en', null, null],
  ])('%s to %s', (relPath, setup, target, key, path) => {
    expect(translationKey(relPath, docs(), setup)?.key ?? null).toBe(key);
    expect(translationTargetPath(relPath, docs(), setup, target)).toBe(path);
  });
});

describe('translationRows', () => {
  const paths = ['docs/en/a.md', 'docs/fr/a.md', 'docs/de/b.md', 'docs/de/a.md'];
  const rowsFor = (active: string, modified: Record<string, number>, list = paths) => {
    const collection = docs();
    return translationRows(active, collection, notes(list, modified), [collection]);
  };

  it('lists every language, default first, with its note, the current one and the original', () => {
    const rows = rowsFor('docs/fr/a.md', {});
    expect(rows.map((r) => [r.locale.folder, r.note?.relPath ?? null, r.current, r.original])).toEqual([
      ['en', 'docs/en/a.md', false, true],
      ['de', 'docs/de/a.md', false, false],
      ['fr', 'docs/fr/a.md', true, false],
    ]);
  });

  it.each([
    ['the original saved two minutes later', { 'docs/en/a.md': 120_000 }, true],
    ['the original saved exactly a minute later', { 'docs/en/a.md': 60_000 }, false],
    ['the translation saved later', { 'docs/fr/a.md': 120_000 }, false],
  ])('behind when %s', (_, modified, behind) => {
    const fr = rowsFor('docs/fr/a.md', modified).find((r) => r.locale.folder === 'fr');
    expect(fr?.behind).toBe(behind);
    expect(rowsFor('docs/fr/a.md', modified).find((r) => r.original)?.behind).toBe(false);
  });

  it('leaves a language without the key empty and compares keys as exact paths', () => {
    const rows = rowsFor('docs/de/b.md', {}, [...paths, 'docs/fr/B.md']);
    expect(rows.map((r) => r.note?.relPath ?? null)).toEqual([null, 'docs/de/b.md', null]);
  });

  it('gives no rows outside a translated collection', () => {
    expect(rowsFor('docs/en/a.md', {}, ['docs/en/a.md', 'docs/guides/a.md'])).toEqual([]);
  });
});

describe('loadSiteLocales', () => {
  const files: Record<string, string> = {
    '/site/src/locales.ts': "export const locales = { root: { label: 'English', lang: 'en' }, ja: { label: '日本語' } };",
    '/site/i18n/index.ts': "export const langs = { en: { label: 'English' }, 'pt-br': { label: 'Português' } };",
  };
  const read = async (path: string) => files[path] ?? null;
  const load = (config: string) => loadSiteLocales(config, '/site/astro.config.mjs', '/site/src/content', '/site', read);

  it.each([
    {
      name: 'theme locales written in place, root at the top',
      config: `import starlight from '@astrojs/starlight';
        export default defineConfig({ integrations: [starlight({ title: 'Docs',
          // a comment { with braces }
          locales: { root: { label: 'English', lang: 'en' }, fr: { label: 'Français' }, 'zh-cn': { label: '简体中文', lang: 'zh-CN' } },
        })] });`,
      want: { defaultFolder: '', locales: [['', 'English'], ['fr', 'Français'], ['zh-cn', '简体中文']] },
    },
    {
      name: 'theme locales without root: defaultLocale, listed first',
      config: `const locales = { de: { label: 'Deutsch' }, en: { label: 'English' }, es: {} };
        export default defineConfig({ integrations: [starlight({ defaultLocale: 'en', locales })] });`,
      want: { defaultFolder: 'en', locales: [['en', 'English'], ['de', 'Deutsch'], ['es', 'es']] },
    },
    {
      name: 'theme locales imported from a module under another name',
      config: `import { locales as siteLocales } from './src/locales';
        export default defineConfig({ integrations: [starlight({ title: 'x', locales: siteLocales })] });`,
      want: { defaultFolder: '', locales: [['', 'English'], ['ja', '日本語']] },
    },
    {
      name: 'theme locales imported from a folder index',
      config: `import { langs } from "./i18n";
        export default defineConfig({ integrations: [starlight({ locales: langs })] });`,
      want: { defaultFolder: 'en', locales: [['en', 'English'], ['pt-br', 'Português']] },
    },
    {
      name: 'i18n with locales as texts',
      config: `export default defineConfig({ i18n: { defaultLocale: 'fr', locales: ['en', 'fr', 'es'], routing: { prefixDefaultLocale: false } } });`,
      want: { defaultFolder: 'fr', locales: [['fr', 'fr'], ['en', 'en'], ['es', 'es']] },
    },
    {
      name: 'i18n with locales as objects with path and codes',
      config: `export default defineConfig({ i18n: { locales: ['es', { path: 'spanish', codes: ['es', 'es-ES'] }, 'en'], defaultLocale: 'en' } });`,
      want: { defaultFolder: 'en', locales: [['en', 'en'], ['es', 'es'], ['spanish', 'spanish']] },
    },
  ])('$name', async ({ config, want }) => {
    const setup = await load(config);
    expect(setup?.defaultFolder).toBe(want.defaultFolder);
    expect(setup?.locales.map((l) => [l.folder, l.label])).toEqual(want.locales);
  });

  it.each([
    ['one i18n locale', "export default defineConfig({ i18n: { defaultLocale: 'en', locales: ['en'] } });"],
    ['no locales at all', "export default defineConfig({ site: 'https://example.com' });"],
    ['an import that cannot be read', "import { l } from './missing';\nexport default defineConfig({ integrations: [starlight({ locales: l })] });"],
    ['a package import', "import { l } from 'some-package';\nexport default defineConfig({ integrations: [starlight({ locales: l })] });"],
    ['unbalanced text', 'export default defineConfig({ i18n: { locales: [\'en\', \'fr\' '],
  ])('gives none for %s', async (_, config) => {
    expect(await load(config)).toBeNull();
  });
});
