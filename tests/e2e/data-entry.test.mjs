// The data editor in a real window over an Astro site: a value changed in one entry of a JSON data collection
// reaches the file, and nothing else in it moves.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { openTreeNote } from './page.mjs';
import { runFromPalette } from './palette.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const prefs = { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } }) };

const CONFIG = `import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';

const blog = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/blog' }) });
const authors = defineCollection({
  loader: file('src/data/authors.json'),
  schema: z.object({ name: z.string(), role: z.string(), active: z.boolean() }),
});

export const collections = { blog, authors };
`;

// Uneven on purpose: keys out of order, a tab-indented entry and no final line end, all of which must survive.
const AUTHORS = `[
  { "id": "ada", "role": "Editor", "name": "Ada Lovelace", "active": true },
  {
\t"id": "grace",
\t"name": "Grace Hopper",
\t"role": "Writer",
\t"active": false
  }
]`;

let site;
let session;

before(() => {
  site = writeAstroSite(mkdtempSync(join(tmpdir(), 'velk-data-')), 'data', {
    'src/content.config.ts': CONFIG,
    'src/content/blog/hello.md': '---\ntitle: Hello\n---\n\nHello.\n',
    'src/data/authors.json': AUTHORS,
  });
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

test('a value edited in a JSON data entry is the only change on disk', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${join(site, 'src/content')}`] });
  await openTreeNote(session, waitFor, 'blog/hello.md');

  await runFromPalette(session, 'Edit data collections', 'Edit data collections');

  const entries = () => session.execute(`return [...document.querySelectorAll('.dc-entry')].map((b) => b.textContent.trim())`);
  await waitFor(async () => (await entries()).length === 2, { what: 'the entries of authors' });
  await session.execute(`[...document.querySelectorAll('.dc-entry')].find((b) => b.textContent.includes('Grace')).click()`);
  const roleInput = `[...document.querySelectorAll('.dc-row')].find((row) => row.querySelector('.dc-key').textContent.startsWith('role')).querySelector('input')`;
  await waitFor(() => session.execute(`return ${roleInput}?.value === 'Writer'`), { what: "Grace's role in the form" });
  await session.execute(`const input = ${roleInput}; input.focus(); input.select();`);
  await session.press('Admiral');
  screenshot('data-entry');
  await session.execute(`[...document.querySelectorAll('.dc-actions button')].find((b) => b.textContent.trim() === 'Save').click()`);

  const path = join(site, 'src/data/authors.json');
  await waitFor(() => readFileSync(path, 'utf8') !== AUTHORS, { what: 'the save' });
  assert.equal(readFileSync(path, 'utf8'), AUTHORS.replace('"role": "Writer"', '"role": "Admiral"'));
  await waitFor(async () => (await session.execute(`return document.querySelector('.dc-status')?.textContent`)) === 'Saved grace.', {
    what: 'the saved message',
  });
});
