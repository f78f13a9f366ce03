// Cover images of a blog whose content type keeps them in `heroImage`, on the astro-accelerator theme opened at
// its content folder: a site path whose file lies under src/assets shows on the entry's card and as the banner
// above its text, with the alt text of the type's alt field, and a bare file name kept in another folder of
// the vault shows on its card.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openTreeNote, waitForReveal } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';

let site;
let session;

function write(rel, text) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
}

function picture(rel, colour) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  execFileSync('convert', ['-size', '1200x400', `gradient:${colour}`, join(site, rel)]);
}

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-banner-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  const config = join(site, 'src/content.config.ts');
  writeFileSync(config, readFileSync(config, 'utf8').replace('export const collections = {', [
    'const blog = defineCollection({',
    "    loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),",
    '    schema: z.object({ title: z.string(), heroImage: z.string().optional(), heroAlt: z.string().optional() }),',
    '});',
    '',
    'export const collections = {',
    "    'blog': blog,",
  ].join('\n')));
  write('src/content/blog/trip.md', '---\ntitle: The trip\nheroImage: /assets/trip.png\nheroAlt: Boats in the harbour\n---\n\nWe sailed.\n');
  write('src/content/blog/walk.md', '---\ntitle: The walk\nheroImage: hills.png\nheroAlt: Green hills\n---\n\nWe walked.\n');
  picture('src/assets/trip.png', '#2a6fb0-#e8c070');
  picture('src/content/media/hills.png', '#3a8a40-#d0e8a0');
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', showBanner: true } }) },
    args: [`--vault=${join(site, 'src/content')}`],
  });
  await waitForReveal(session, waitFor);
});

after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

test('the cards show covers found under src/assets and by name elsewhere in the vault', async () => {
  await waitFor(() => session.find('.dash [role="tablist"][aria-label="Content types"]'), { what: 'the dashboard', timeout: 20000 });
  await session.execute(`[...document.querySelectorAll('.dash [role="tab"]')].find((t) => t.textContent.trim() === 'Blog')?.click()`);
  const covers = () => session.execute(`return Object.fromEntries([...document.querySelectorAll('.dash .vk-card')].map((card) => {
    const img = card.querySelector('.vk-card-cover img');
    return [card.dataset.path.split('/').pop(), !!img && img.complete && img.naturalWidth > 0];
  }))`);
  await waitFor(async () => {
    const shown = await covers();
    return shown['trip.md'] && shown['walk.md'];
  }, { what: 'both covers on their cards', timeout: 20000 });
  screenshot('banner-cards');
});

test('the entry shows its hero image as the banner, with its alt text', async () => {
  await openTreeNote(session, waitFor, 'blog/trip.md');
  await waitFor(() => session.execute('const img = document.querySelector(".vk-banner-img"); return !!img && img.complete && img.naturalWidth > 0'), {
    what: 'the banner picture', timeout: 15000,
  });
  assert.equal(await session.execute('return document.querySelector(".vk-banner-img").alt'), 'Boats in the harbour');
  assert.equal(await session.find('.vk-banner-missing'), null);
  // The picture fills the banner's frame, 180 pixels high by default, and stays above the properties.
  const [frame, img, properties] = await session.execute(`return ['.vk-banner-frame', '.vk-banner-img', '.vk-fm-panel']
    .map((css) => { const r = document.querySelector(css).getBoundingClientRect(); return { top: r.top, bottom: r.bottom, width: r.width, height: r.height }; })`);
  assert.equal(Math.round(frame.height), 180);
  assert.ok(Math.abs(img.width - (frame.width - 2)) <= 1 && Math.abs(img.height - (frame.height - 2)) <= 1, JSON.stringify({ frame, img }));
  assert.ok(frame.bottom <= properties.top, 'the banner stands above the properties');
  screenshot('banner-entry');
});
