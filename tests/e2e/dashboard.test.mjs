// The dashboard on a small Starlight site with a blog: the blog as cards, three of them drafted together with
// Ctrl-click, the list view, the docs in the order the site's sidebar gives them, and the collection audit.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const prefs = {
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } }),
};
const POSTS = ['alpha', 'bravo', 'charlie', 'delta', 'echo'];

let site;
let content;
let session;

function write(rel, text) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
}

before(() => {
  site = mkdtempSync(join(tmpdir(), 'velk-dashboard-'));
  content = join(site, 'src/content');
  write('package.json', JSON.stringify({
    name: 'handbook', private: true, type: 'module', dependencies: { '@astrojs/starlight': '0.36.0', astro: '5.18.2' },
  }, null, 2));
  write('astro.config.mjs', [
    "import { defineConfig } from 'astro/config';",
    "import starlight from '@astrojs/starlight';",
    '',
    'export default defineConfig({',
    '  integrations: [',
    '    starlight({',
    "      title: 'Handbook',",
    '      sidebar: [',
    "        { label: 'Start here', items: ['zebra-basics', 'apple-setup'] },",
    "        { label: 'Reference', autogenerate: { directory: 'reference' } },",
    '      ],',
    '    }),',
    '  ],',
    '});',
    '',
  ].join('\n'));
  write('src/content.config.ts', [
    "import { defineCollection, z } from 'astro:content';",
    "import { glob } from 'astro/loaders';",
    "import { docsLoader } from '@astrojs/starlight/loaders';",
    "import { docsSchema } from '@astrojs/starlight/schema';",
    '',
    'const blog = defineCollection({',
    "  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),",
    '  schema: z.object({ title: z.string(), pubDate: z.coerce.date(), description: z.string(), tags: z.array(z.string()).default([]), draft: z.boolean().default(false) }),',
    '});',
    '',
    'export const collections = { docs: defineCollection({ loader: docsLoader(), schema: docsSchema() }), blog };',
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
  POSTS.forEach((name, i) => {
    const title = name[0].toUpperCase() + name.slice(1);
    write(`src/content/blog/${name}.md`, [
      '---', `title: ${title} post`, `pubDate: 2024-0${i + 1}-1${i}`, `description: What ${title} is about.`,
      `tags: [news, ${name}]`, 'draft: false', '---', '', `The ${name} post.`, '',
    ].join('\n'));
  });
  write('src/content/docs/zebra-basics.md', '---\ntitle: Zebra basics\n---\n\nFirst in the sidebar.\n');
  write('src/content/docs/apple-setup.md', '---\ntitle: Apple setup\n---\n\nSecond in the sidebar.\n');
  write('src/content/docs/reference/mango.md', '---\ntitle: Mango\n---\n\nIn the reference group.\n');
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const postFiles = () => Object.fromEntries(POSTS.map((name) => [name, readFileSync(join(content, `blog/${name}.md`), 'utf8')]));
const cardPaths = (s) => s.execute(`return [...document.querySelectorAll('.dash .vk-card')].map((c) => c.dataset.path)`);
const rowTitles = (s) => s.execute(`return [...document.querySelectorAll('.dash .dl-row .dl-title')].map((t) => t.textContent)`);

async function chooseCollection(s, name) {
  const tab = await s.execute(`return [...document.querySelectorAll('.dash [role="tab"]')].findIndex((t) => t.textContent.trim() === ${JSON.stringify(name)}) + 1`);
  assert.ok(tab > 0, `the ${name} tab`);
  await s.click(`.dash [role="tab"]:nth-child(${tab})`);
}

/** Clicks each element with Ctrl held, as one gesture. */
async function ctrlClick(s, selectors) {
  const points = await s.execute(`return arguments[0].map((css) => {
    const box = document.querySelector(css).getBoundingClientRect();
    return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
  })`, [selectors]);
  const pointer = [{ type: 'pause', duration: 0 }];
  for (const [x, y] of points) {
    pointer.push({ type: 'pointerMove', duration: 0, origin: 'viewport', x, y },
      { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 });
  }
  const keys = [{ type: 'keyDown', value: Session.CONTROL }, ...pointer.slice(1).map(() => ({ type: 'pause', duration: 0 })),
    { type: 'keyUp', value: Session.CONTROL }];
  await s.command('POST', '/actions', {
    actions: [
      { type: 'key', id: 'keyboard', actions: keys },
      { type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [...pointer, { type: 'pause', duration: 0 }] },
    ],
  });
  await s.command('DELETE', '/actions');
}

/** The whole screen, for a person to look at, when VELK_SHOTS names a folder (WebDriver's own screenshot can
 * wait forever on a settled page). */
function screenshot(name) {
  const shots = process.env.VELK_SHOTS;
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  const xwd = execFileSync('xwd', ['-root', '-silent'], { maxBuffer: 64 << 20 });
  execFileSync('convert', ['xwd:-', join(shots, `dashboard-${name}.png`)], { input: xwd });
}

test('the blog shows as cards, three drafted together by Ctrl-click, then as a list; the docs follow the sidebar', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${content}`] });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('.dash [role="tablist"][aria-label="Content types"]'), { what: 'the dashboard', timeout: 20000 });

  await chooseCollection(session, 'Blog');
  await waitFor(async () => (await cardPaths(session)).length === POSTS.length, { what: 'a card per post' });
  // Newest first: the posts are dated in the order they are listed.
  assert.deepEqual((await cardPaths(session)).map((p) => p.split('/').pop()), POSTS.map((n) => `${n}.md`).reverse());
  assert.equal(await session.execute(`return document.querySelector('.dash-count')?.textContent`), '5 items');
  screenshot('grid');

  const before = postFiles();
  await ctrlClick(session, ['alpha', 'charlie', 'echo'].map((n) => `.dash .vk-card[data-path$="/blog/${n}.md"] .vk-card-title`));
  await waitFor(() => session.execute(`return document.querySelector('.sb-count')?.textContent === '3 selected'`), { what: 'three cards selected' });
  screenshot('selected');
  assert.equal(await session.execute(`return document.querySelectorAll('.dash .vk-card[data-selected]').length`), 3);
  await session.click('.sb button[title="Mark everything selected as a draft"]');
  await waitFor(() => {
    const now = postFiles();
    return ['alpha', 'charlie', 'echo'].every((n) => /^draft: true$/m.test(now[n]));
  }, { what: 'the three posts drafted on disk' });
  const now = postFiles();
  const changed = POSTS.filter((n) => now[n] !== before[n]);
  assert.deepEqual(changed, ['alpha', 'charlie', 'echo']);
  for (const name of changed) assert.equal(now[name], before[name].replace('draft: false', 'draft: true'));
  await waitFor(() => session.execute(`return document.querySelectorAll('.dash .vk-card-draft').length === 3`), { what: 'three draft cards' });

  await session.click('.dash button[title="List"]');
  await waitFor(async () => (await rowTitles(session)).length === POSTS.length, { what: 'the list' });
  assert.equal(await session.execute(`return document.querySelectorAll('.dash .vk-card').length`), 0);
  assert.equal(await session.execute(`return document.querySelectorAll('.dash .dl-row[data-selected]').length`), 3);
  screenshot('list');

  await session.press(Session.ESCAPE);
  await waitFor(() => session.execute(`return !document.querySelector('.sb')`), { what: 'Escape to clear the selection' });

  await chooseCollection(session, 'Docs');
  await waitFor(async () => (await rowTitles(session)).length === 3, { what: 'the docs as a list' });
  assert.deepEqual(await rowTitles(session), ['Zebra basics', 'Apple setup', 'Mango']);
  assert.deepEqual(await session.execute(`return [...document.querySelectorAll('.dash .dl-group')].map((g) => g.textContent)`), ['Start here', 'Reference']);
  screenshot('docs');

  // The collection audit opens beside the blog and scores every post.
  await chooseCollection(session, 'Blog');
  await session.click('.dash button[title="Audit every note in this collection"]');
  await waitFor(() => session.execute(`return document.querySelectorAll('.dash-aside .cseo-row').length === ${POSTS.length}`), { what: 'the collection audit' });
  screenshot('seo');
});
