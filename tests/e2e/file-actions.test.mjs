// Creating, renaming and trashing from the interface on a real Astro site in a git repository, with the trash
// in the test's own data folder, and a CSS snippet switched off at once and for good.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, childPids, isRunning, waitFor } from './webdriver.mjs';

const fixture = join(dirname(fileURLToPath(import.meta.url)), '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const prefs = (settings = {}) => ({
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, autosaveMs: 5000, devServerPolicy: 'manual', ...settings } }),
});

let site;
let pages;
let session;

before(() => {
  site = mkdtempSync(join(tmpdir(), 'velk-actions-'));
  cpSync(fixture, site, { recursive: true });
  pages = join(site, 'src/pages');
  writeFileSync(join(pages, 'intro.md'), '---\ntitle: Intro\n---\n\nThe introduction.\n');
  writeFileSync(join(pages, 'guide.md'), '---\ntitle: Guide\n---\n\nStart with [the intro](intro.md).\n');
  const git = (...args) => execFileSync('git', args, { cwd: site, stdio: 'ignore', env: { ...process.env, LC_ALL: 'C' } });
  git('init', '-q');
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'add', '.');
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'commit', '-qm', 'site');
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const editorText = (s) => s.execute(`return document.querySelector('.cm-content')?.innerText ?? null;`);

/** Shows the tree row of `rel` (under src), opening folders on the way. */
async function row(s, rel) {
  const css = `[data-path="${rel}"]`;
  await waitFor(async () => {
    if (await s.find(css)) return true;
    const closed = await s.find('[aria-expanded="false"]');
    if (closed) await s.click('[aria-expanded="false"]');
    return false;
  }, { what: `the row of ${rel}`, interval: 200 });
  return css;
}

/** Right-clicks a row and picks `label` from its menu. */
async function menu(s, rel, label) {
  const css = await row(s, rel);
  await s.execute(`const el = document.querySelector(arguments[0]); const box = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 20, clientY: box.top + 5 }));`, [css]);
  await waitFor(() => s.find('.vk-menu'), { what: 'the context menu' });
  const clicked = await s.execute(`const item = [...document.querySelectorAll('.vk-menu-item')].find((b) => b.textContent.trim() === arguments[0]);
    if (item) item.click(); return !!item;`, [label]);
  assert.ok(clicked, `the menu has ${label}`);
}

async function openNote(s, rel, text) {
  await s.click(await row(s, rel));
  await waitFor(async () => (await editorText(s))?.includes(text), { what: `${rel} in the editor` });
  await s.execute(`const el = document.querySelector('.cm-content'); el.focus(); const range = document.createRange();
    range.selectNodeContents(el); range.collapse(false); const sel = getSelection(); sel.removeAllRanges(); sel.addRange(range);`);
}

/** Answers the open prompt with `value`. */
async function answerPrompt(s, title, value) {
  await waitFor(async () => (await s.execute(`return document.querySelector('#vk-prompt-title')?.textContent ?? ''`)) === title, { what: `the prompt ${title}` });
  await s.execute(`const input = document.querySelector('.vk-input'); input.select();`);
  await s.press(value);
  await s.press(Session.ENTER);
}

async function confirmDialog(s, title) {
  await waitFor(async () => (await s.execute(`return document.querySelector('#vk-confirm-title')?.textContent ?? ''`)) === title, { what: `the question ${title}` });
  await s.execute(`[...document.querySelectorAll('.vk-actions .vk-btn')].find((b) => b.textContent.trim() === arguments[0]).click()`, [title]);
}

test('a new folder, a slug rename that rewrites links and takes unsaved text along, and a trashed entry kept whole in the trash', async () => {
  session = await Session.start({ files: prefs(), args: [`--vault=${join(site, 'src')}`] });
  await waitForReveal(session, waitFor);

  await menu(session, 'pages', 'New folder here');
  await answerPrompt(session, 'New folder', 'drafts');
  await waitFor(() => existsSync(join(pages, 'drafts')), { what: 'the new folder on disk' });
  assert.ok(statSync(join(pages, 'drafts')).isDirectory());
  await row(session, 'pages/drafts');

  await openNote(session, 'pages/intro.md', 'The introduction.');
  await session.press(' Not saved yet.');
  await session.press('\uE032'); // F2: rename the entry
  await answerPrompt(session, 'Rename slug', 'welcome');
  await waitFor(() => existsSync(join(pages, 'welcome.md')), { what: 'the renamed file' });
  assert.ok(!existsSync(join(pages, 'intro.md')));
  assert.match(readFileSync(join(pages, 'welcome.md'), 'utf8'), /The introduction\.\s*Not saved yet\./);
  await waitFor(() => readFileSync(join(pages, 'guide.md'), 'utf8').includes('(welcome.md)'), { what: 'the link rewritten' });
  await waitFor(async () => (await editorText(session))?.includes('Not saved yet.'), { what: 'the moved tab with its text' });
  await row(session, 'pages/welcome.md');
  // The tab follows the file: further typing is saved under the new name.
  await session.press(' Then more.');
  await waitFor(() => readFileSync(join(pages, 'welcome.md'), 'utf8').includes('Then more.'), { timeout: 20000, what: 'the autosave under the new name' });
  assert.ok(!existsSync(join(pages, 'intro.md')));

  await openNote(session, 'pages/guide.md', 'Start with');
  await session.press(' Last words.');
  await menu(session, 'pages/guide.md', 'Move to Trash');
  await confirmDialog(session, 'Move to Trash');
  await waitFor(() => !existsSync(join(pages, 'guide.md')), { what: 'the entry gone from the site' });
  const trashed = join(session.home, 'data/Trash/files/guide.md');
  await waitFor(() => existsSync(trashed), { what: 'the entry in the trash' });
  assert.match(readFileSync(trashed, 'utf8'), /Last words\./);
  await waitFor(async () => !(await session.find('.vk-tab.vk-active')) || !(await session.execute(`return document.querySelector('.vk-tab.vk-active').textContent`)).includes('Guide'), { what: 'the tab closed' });
});

test('a CSS snippet switched off leaves the page at once and stays off after a restart', async () => {
  mkdirSync(join(site, 'src/.velk/snippets'), { recursive: true });
  writeFileSync(join(site, 'src/.velk/snippets/spaced.css'), '.cm-content { letter-spacing: 3px; }\n');
  session = await Session.start({ files: prefs({ cssSnippets: { spaced: true } }), args: [`--vault=${join(site, 'src')}`] });
  await waitForReveal(session, waitFor);
  await openNote(session, 'pages/404.md', "We couldn't find that");
  const spacing = (s) => s.execute(`return getComputedStyle(document.querySelector('.cm-content')).letterSpacing`);
  await waitFor(async () => (await spacing(session)) === '3px', { what: 'the snippet applied' });
  // The Settings screen's switch turns it off.
  await session.press(',', [Session.CONTROL]);
  await waitFor(() => session.find('[aria-label="Enable spaced"]'), { what: 'the snippet in Settings' });
  await session.click('[aria-label="Enable spaced"]');
  await waitFor(async () => (await spacing(session)) !== '3px', { what: 'the snippet to leave the page' });
  await session.press(Session.ESCAPE);
  await waitFor(async () => (await session.find('.st-dialog')) === null, { what: 'the settings to close' });
  const home = session.home;
  await waitFor(() => JSON.parse(readFileSync(join(home, prefsPath), 'utf8')).settings?.cssSnippets?.spaced === false, { what: 'the choice saved' });
  // WebKit's own processes outlive velk for a moment; the restart must not share the home with them.
  // Only velk and WebKit's processes share the home; a login shell still reading the PATH may outlive it.
  const pids = [session.velkPid, ...childPids(session.velkPid).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').startsWith('WebKit');
    } catch {
      return false;
    }
  })];
  await session.stop({ keepHome: true });
  await waitFor(() => !pids.some(isRunning), { what: 'velk and its web processes to end' });
  session = await Session.start({ home, args: [`--vault=${join(site, 'src')}`] });
  await waitForReveal(session, waitFor);
  await openNote(session, 'pages/404.md', "We couldn't find that");
  // Loaded and left out: the style element is there, without the rule.
  await waitFor(() => session.execute(`return document.getElementById('vk-obsidian-vars') !== null`), { what: 'the snippets loaded' });
  assert.notEqual(await spacing(session), '3px');
  assert.equal(await session.execute(`return document.getElementById('vk-user-snippets').textContent`), '');
});
