// The explorer on a real Astro site: its eight tools, the menu that hides and shows them, the site files of the
// project root in the tree (and a site file hidden from there), the Project config button and the footer's
// Settings button.

import assert from 'node:assert/strict';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const settings = { settingsVersion: 2, hasOnboarded: true, defaultView: 'editor', devServerPolicy: 'manual' };

let session;
let folder;
afterEach(async () => {
  await session?.stop();
  session = undefined;
  if (folder) rmSync(folder, { recursive: true, force: true });
  folder = undefined;
});

const toolLabels = () => session.execute(`return [...document.querySelectorAll('.vk-explorer-tools .vk-tool')].map((b) => b.getAttribute('aria-label'))`);
// An item's label without its check mark.
const ITEM_LABEL = `(b) => b.textContent.replace('✓', '').trim()`;
const menuItems = () => session.execute(`const label = ${ITEM_LABEL};
  return [...document.querySelectorAll('.vk-menu-item')].map((b) => [label(b), b.getAttribute('aria-checked')])`);

/** Sends a right click to the first element matching `css`. */
function rightClick(css) {
  return session.execute(`const el = document.querySelector(arguments[0]); const box = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 8, clientY: box.top + 5, button: 2 }));`, [css]);
}

/** Clicks the open menu's item `label`. */
async function pick(label) {
  await waitFor(() => session.find('.vk-menu'), { what: 'the menu' });
  const clicked = await session.execute(`const label = ${ITEM_LABEL};
    const item = [...document.querySelectorAll('.vk-menu-item')].find((b) => label(b) === arguments[0]);
    item?.click(); return !!item;`, [label]);
  assert.ok(clicked, `the menu has ${label}`);
}

test('the explorer tools, the site files of the project root, and the tools menu', async () => {
  folder = mkdtempSync(join(tmpdir(), 'velk-explorer-'));
  const site = writeAstroSite(join(folder, 'site'), 'explorer', {
    'src/content/blog/first.md': '---\ntitle: First\n---\n\nHello.\n',
    'public/robots.txt': 'User-agent: *\n',
  });
  const content = join(site, 'src/content');
  session = await Session.start({ files: { [prefsPath]: JSON.stringify({ settings }) }, args: ['--vault', site] });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="blog"]'), { what: 'the content folder in the tree', timeout: 20000 });
  assert.deepEqual(await toolLabels(), [
    'New entry', 'New folder', 'Open entry', 'Reveal active entry', 'Sort order', 'Show site files', 'Show hidden folders', 'Open site config',
  ]);

  // Site files: the tree lists the project root, the content folder among its folders.
  await waitFor(() => session.execute(`return !document.querySelector('[aria-label="Show site files"]').disabled`), { what: 'the project to be known' });
  await session.click('[aria-label="Show site files"]');
  await waitFor(() => session.find('[data-path="astro.config.mjs"]'), { what: 'the site files in the tree' });
  for (const rel of ['public', 'src', 'package.json', 'src/content', 'src/pages']) assert.ok(await session.find(`[data-path="${rel}"]`), `${rel} is listed`);
  assert.ok(!(await session.find('[data-path="node_modules"]')), 'node_modules is never listed');
  assert.ok(await session.find('[aria-label="Showing site files (click for content only)"][aria-pressed="true"]'));
  screenshot('explorer-site-files');

  // A site file outside the content folder can be hidden, and the choice is kept from the project root.
  await rightClick('[data-path="public"]');
  await pick('Hide');
  await waitFor(async () => !(await session.find('[data-path="public"]')), { what: 'public to be hidden' });
  const config = JSON.parse(readFileSync(join(content, '.velk/config.json'), 'utf8'));
  assert.deepEqual([config.hiddenPaths, config.treeKeys], [['public/'], 'project']);

  // The tools menu lists all eight with check marks and hides one without closing.
  await rightClick('.vk-explorer-tools');
  await waitFor(() => session.find('.vk-menu'), { what: 'the tools menu' });
  assert.deepEqual((await menuItems()).map(([label]) => label), [
    'New entry', 'New folder', 'Open entry', 'Reveal active entry', 'Sort order', 'Site files', 'Show hidden', 'Project config',
  ]);
  screenshot('explorer-tools-menu');
  await pick('Open entry');
  await waitFor(async () => !(await toolLabels()).includes('Open entry'), { what: 'Open entry to leave the toolbar' });
  assert.deepEqual((await menuItems()).find(([label]) => label === 'Open entry'), ['Open entry', 'false']);
  await session.press(Session.ESCAPE);
  await waitFor(() => JSON.parse(readFileSync(join(session.home, prefsPath), 'utf8')).settings?.hiddenExplorerTools?.includes('openContent'), {
    what: 'the hidden tool kept in the preferences',
  });

  // Back to the content folder, then the Project config button opens the site's config (here the Astro one).
  await session.click('[aria-label="Showing site files (click for content only)"]');
  await waitFor(async () => !(await session.find('[data-path="astro.config.mjs"]')), { what: 'the content folder alone' });
  await session.click('[aria-label="Open site config"]');
  await waitFor(async () => (await session.execute(`return document.querySelector('.vk-tab.vk-active')?.textContent.trim()`)) === 'astro.config.mjs', {
    what: 'the Astro config in a tab',
  });

  // The footer's Settings button.
  await session.click('.vk-sidebar-footer [aria-label="Settings"]');
  await waitFor(() => session.find('.st-dialog'), { what: 'the Settings screen' });
  assert.ok(!existsSync(join(site, '.velk')), 'nothing is written at the project root');
});
