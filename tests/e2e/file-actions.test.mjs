// Creating, renaming and trashing from the interface on a real Astro site in a git repository, with the trash
// in the test's own data folder, and a CSS snippet switched off at once and for good.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { runFromPalette } from './palette.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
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
  // Ctrl+End puts the caret at the end of the note however far the editor has drawn it.
  await s.execute(`document.querySelector('.cm-content').focus();`);
  await s.press('\uE010', [Session.CONTROL]);
}

/** Answers the open prompt with `value`; `shot` names a screenshot of the prompt as asked. */
async function answerPrompt(s, title, value, shot) {
  await waitFor(async () => (await s.execute(`return document.querySelector('#vk-prompt-title')?.textContent ?? ''`)) === title, { what: `the prompt ${title}` });
  if (shot) screenshot(shot);
  await s.execute(`const input = document.querySelector('.vk-input'); input.select();`);
  await s.press(value);
  await s.press(Session.ENTER);
}

async function confirmDialog(s, title, shot) {
  await waitFor(async () => (await s.execute(`return document.querySelector('#vk-confirm-title')?.textContent ?? ''`)) === title, { what: `the question ${title}` });
  if (shot) screenshot(shot);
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
  await answerPrompt(session, 'Rename slug', 'welcome', 'rename-prompt');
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
  await confirmDialog(session, 'Move to Trash', 'trash-confirmation');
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

test('a snippet that imports a remote style sheet keeps its rule, and the page never fetches the import', async () => {
  const requests = [];
  const server = createServer((request, response) => {
    requests.push(request.url);
    response.writeHead(200, { 'content-type': 'text/css' }).end('.cm-content { word-spacing: 9px; }');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const { port } = server.address();
    const folder = join(site, 'src/.velk/snippets');
    mkdirSync(folder, { recursive: true });
    rmSync(join(folder, 'spaced.css'), { force: true });
    writeFileSync(join(folder, 'remote.css'), `@import url("http://127.0.0.1:${port}/remote.css");\n.cm-content { text-indent: 5px; }\n`);
    session = await Session.start({ files: prefs({ cssSnippets: { remote: true } }), args: [`--vault=${join(site, 'src')}`] });
    await waitForReveal(session, waitFor);
    await openNote(session, 'pages/404.md', "We couldn't find that");
    const style = (name) => session.execute(`return getComputedStyle(document.querySelector('.cm-content'))[arguments[0]]`, [name]);
    await waitFor(async () => (await style('textIndent')) === '5px', { what: 'the snippet applied' });
    // The import is a rule of the sheet, where it would load, yet the page's policy keeps it from loading.
    assert.equal(await session.execute(`return document.getElementById('vk-user-snippets').sheet.cssRules[0]?.constructor.name`), 'CSSImportRule');
    await new Promise((resolve) => setTimeout(resolve, 1000));
    assert.deepEqual(requests, []);
    assert.notEqual(await style('wordSpacing'), '9px');
  } finally {
    server.close();
    rmSync(join(site, 'src/.velk/snippets/remote.css'), { force: true });
  }
});

test('remote images of an entry are downloaded beside it from the palette, and their links made local', async () => {
  // A one-pixel PNG from a server on the loopback.
  const png = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==', 'base64');
  const server = createServer((request, response) => {
    if (request.url === '/rye.png') response.writeHead(200, { 'content-type': 'image/png' }).end(png);
    else response.writeHead(404).end();
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const base = `http://127.0.0.1:${server.address().port}`;
    const note = join(pages, 'bakery.md');
    writeFileSync(note, `---\ntitle: Bakery\n---\n\n![Rye loaf](${base}/rye.png)\n\n![](${base}/missing.png)\n`);
    session = await Session.start({ files: prefs(), args: [`--vault=${join(site, 'src')}`] });
    await waitForReveal(session, waitFor);
    await openNote(session, 'pages/bakery.md', 'Bakery');
    await runFromPalette(session, 'Download remote images', 'Download remote images into the content folder');
    await waitFor(() => existsSync(join(pages, 'rye-loaf.png')), { what: 'the image beside the entry' });
    assert.deepEqual(readFileSync(join(pages, 'rye-loaf.png')), png);
    await waitFor(() => readFileSync(note, 'utf8').includes('![Rye loaf](./rye-loaf.png)'), { timeout: 20000, what: 'the local link saved' });
    assert.ok(readFileSync(note, 'utf8').includes(`![](${base}/missing.png)`), 'the image that could not be fetched keeps its address');
    await waitFor(async () => (await session.execute(`return document.querySelector('.vk-status, .vk-statusbar')?.textContent ?? ''`))
      .includes('Downloaded 1 of 2; the rest could not be fetched'), { what: 'the count' });
  } finally {
    server.close();
  }
});

/** A small Astro site whose blog posts have pages under /blog/ and which keeps the old addresses of renamed
 * posts in their `redirects` list. */
function blogSite() {
  const root = join(site, '..', `${site.split('/').pop()}-blog`);
  return writeAstroSite(root, 'blog', {
    'src/content.config.ts': [
      "import { defineCollection, z } from 'astro:content';",
      "import { glob } from 'astro/loaders';",
      'const blog = defineCollection({',
      "  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),",
      '  schema: z.object({ title: z.string(), redirects: z.array(z.string()).optional() }),',
      '});',
      'export const collections = { blog };',
      '',
    ].join('\n'),
    'src/pages/blog/[...slug].astro': [
      '---',
      "import { getCollection, render } from 'astro:content';",
      'export async function getStaticPaths() {',
      "  const posts = await getCollection('blog');",
      '  return posts.map((post) => ({ params: { slug: post.id }, props: { post } }));',
      '}',
      'const { Content } = await render(Astro.props.post);',
      '---',
      '<Content />',
      '',
    ].join('\n'),
    'src/content/blog/first-steps.md': '---\ntitle: First steps\nredirects:\n  - /blog/start/\n---\n\nThe first steps.\n',
    'src/content/blog/index-of-posts.md': '---\ntitle: All posts\n---\n\nBegin with [the first steps](first-steps.md).\n',
    'src/content/.velk/config.json': JSON.stringify({ redirects: true }),
  });
}

test('a slug rename keeps the old address as a redirect, and the next autosave keeps it too', async () => {
  const root = blogSite();
  const blog = join(root, 'src/content/blog');
  session = await Session.start({ files: prefs(), args: [`--vault=${join(root, 'src/content')}`] });
  await waitForReveal(session, waitFor);
  await openNote(session, 'blog/first-steps.md', 'The first steps.');
  await session.press(' Typed before the rename.');
  await session.press('\uE032'); // F2
  await answerPrompt(session, 'Rename slug', 'getting-started');
  const renamed = join(blog, 'getting-started.md');
  await waitFor(() => existsSync(renamed) && readFileSync(renamed, 'utf8').includes('/blog/first-steps/'), { what: 'the redirect on disk' });
  // The list as written, in flow form (["/a/", "/b/"]) or one item a line.
  const redirects = (text) => {
    const flow = /\nredirects: (\[.*\])\n/.exec(text);
    if (flow) return JSON.parse(flow[1]);
    return /\nredirects:\n((?: {2}- .*\n)+)/.exec(text)?.[1].trim().split('\n').map((line) => line.replace(/^- /, '').trim());
  };
  assert.deepEqual(redirects(readFileSync(renamed, 'utf8')), ['/blog/start/', '/blog/first-steps/'], readFileSync(renamed, 'utf8'));
  await waitFor(() => readFileSync(join(blog, 'index-of-posts.md'), 'utf8').includes('(getting-started.md)'), { what: 'the link rewritten' });
  // The open tab holds the redirect too: typing on and the autosave that follows keep it.
  await waitFor(async () => (await editorText(session))?.includes('Typed before the rename.'), { what: 'the moved tab with its text' });
  await session.press(' And after.');
  await waitFor(() => readFileSync(renamed, 'utf8').includes('And after.'), { timeout: 20000, what: 'the autosave' });
  const saved = readFileSync(renamed, 'utf8');
  assert.deepEqual(redirects(saved), ['/blog/start/', '/blog/first-steps/']);
  assert.match(saved, /The first steps\.\s*Typed before the rename\. And after\./);
  rmSync(root, { recursive: true, force: true });
});
