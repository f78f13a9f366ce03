// The New entry dialog on a small Astro site: Ctrl+N opens it, it shows where the entry will go, and the
// entry is created exactly there.

import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const prefs = {
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } }),
};

let site;
let content;
let session;

function write(rel, text) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
}

before(() => {
  site = mkdtempSync(join(tmpdir(), 'velk-new-entry-'));
  content = join(site, 'src/content');
  write('package.json', JSON.stringify({ name: 'blog', private: true, type: 'module', dependencies: { astro: '5.18.2' } }, null, 2));
  write('astro.config.mjs', "import { defineConfig } from 'astro/config';\n\nexport default defineConfig({});\n");
  write('src/content.config.ts', [
    "import { defineCollection, z } from 'astro:content';",
    "import { glob } from 'astro/loaders';",
    '',
    'const blog = defineCollection({',
    "  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),",
    '  schema: z.object({ title: z.string(), pubDate: z.coerce.date(), draft: z.boolean().optional() }),',
    '});',
    '',
    'export const collections = { blog };',
    '',
  ].join('\n'));
  write('src/pages/blog/[...slug].astro', [
    '---',
    "import { getCollection } from 'astro:content';",
    'export async function getStaticPaths() {',
    "  return (await getCollection('blog')).map((post) => ({ params: { slug: post.id }, props: { post } }));",
    '}',
    '---',
    '<h1>{Astro.props.post.data.title}</h1>',
    '',
  ].join('\n'));
  write('src/content/blog/hello.md', '---\ntitle: Hello\npubDate: 2024-01-02\n---\n\nThe first post.\n');
  write('src/content/blog/second-post.md', '---\ntitle: Second post\npubDate: 2024-02-03\n---\n\nAnother.\n');
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const dialogOpen = (s) => s.execute(`return !!document.querySelector('[role="dialog"][aria-labelledby="ne-title"]')`);
const shownPath = (s) => s.execute(`return document.querySelector('[data-testid="new-entry-path"]')?.textContent ?? null`);

test('an entry created in the New entry dialog lands at the path the dialog showed', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${content}`] });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="blog/hello.md"]'), { what: 'the blog in the tree', timeout: 20000 });

  await session.press('n', [Session.CONTROL]);
  await waitFor(() => dialogOpen(session), { what: 'the New entry dialog' });
  assert.equal(await session.execute('return document.activeElement?.placeholder'), 'Title');
  await session.press('Hello');
  await waitFor(async () => (await shownPath(session)) === 'blog/hello-1.md', { what: 'the path with "-1" for the taken name' });
  const address = await session.execute(`return document.querySelector('.ne-address')?.textContent ?? ''`);
  assert.match(address, /\/blog\/hello-1\/?$/);

  const path = await shownPath(session);
  await session.press(Session.ENTER);
  await waitFor(() => existsSync(join(content, path)), { what: `the entry at ${path}` });
  assert.match(readFileSync(join(content, path), 'utf8'), /^---\n[\s\S]*title: "?Hello"?/);
  await waitFor(async () => !(await dialogOpen(session)), { what: 'the dialog to close' });
  await waitFor(() => session.execute(`return document.querySelector('.vk-tab.vk-active')?.textContent.includes('Hello') ?? false`), { what: 'the new entry in its tab' });

  // Escape closes the dialog without creating anything.
  await session.press('n', [Session.CONTROL]);
  await waitFor(() => dialogOpen(session), { what: 'the dialog again' });
  await session.press('Never made');
  await session.press(Session.ESCAPE);
  await waitFor(async () => !(await dialogOpen(session)), { what: 'Escape to close the dialog' });
  assert.ok(!existsSync(join(content, 'blog/never-made.md')));
});
