// Small Astro sites written on the spot for the end-to-end tests.

import { cpSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

/** Writes `files` (a path below `root` → its text) under `root`, making the folders on the way; a path ending
 * in "/" is an empty folder. */
export function writeTree(root, files) {
  for (const [rel, text] of Object.entries(files)) {
    const path = join(root, rel);
    if (rel.endsWith('/')) mkdirSync(path, { recursive: true });
    else {
      mkdirSync(dirname(path), { recursive: true });
      writeFileSync(path, text);
    }
  }
}

/** Writes an Astro site named `name` at `root`: its package.json (astro as a dependency, `astro dev` as its dev
 * script), an empty astro.config.mjs, a home page and an empty node_modules (installed as far as Velk can tell),
 * then `files` over them. */
export function writeAstroSite(root, name, files = {}) {
  writeTree(root, {
    'package.json': JSON.stringify({ name, private: true, type: 'module', scripts: { dev: 'astro dev' }, dependencies: { astro: '^5.0.0' } }),
    'astro.config.mjs': "import { defineConfig } from 'astro/config';\nexport default defineConfig({});\n",
    'src/pages/index.astro': '<h1>Home</h1>\n',
    'node_modules/': '',
    ...files,
  });
  return root;
}

/** A new temp site with an empty blog collection folder, a package.json naming astro and an empty config;
 * answers its root and the path its first note is to take. */
export function blogSite() {
  const site = mkdtempSync(join(tmpdir(), 'velk-site-'));
  mkdirSync(join(site, 'src/content/blog'), { recursive: true });
  writeFileSync(join(site, 'package.json'), JSON.stringify({ name: 'site', dependencies: { astro: '5.0.0' } }));
  writeFileSync(join(site, 'astro.config.mjs'), 'export default {};\n');
  return { site, note: join(site, 'src/content/blog/hello.md') };
}

const acceleratorFixture = join(dirname(fileURLToPath(import.meta.url)), '../vault/fixtures/node_modules/astro-accelerator');

/** A copy of the astro-accelerator theme's site in a new temp folder named from `prefix`, with `files` written
 * over it and the Markdown `features` marked supported (the site's own plugins draw none of them). */
export function copyAcceleratorSite(prefix, { files = {}, features = {} } = {}) {
  const site = mkdtempSync(join(tmpdir(), prefix));
  cpSync(acceleratorFixture, site, { recursive: true, dereference: true });
  writeTree(site, { ...files, '.velk/config.json': JSON.stringify({ markdownFeatures: features }) });
  return site;
}
