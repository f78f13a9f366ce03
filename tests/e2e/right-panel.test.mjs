// The right panel in a real window over an Astro site: the outline moves the caret to a heading, the links pane
// lists a backlink, and on a documentation site whose pages link by site address the links and backlinks of a
// guide (its collection ordered by the sidebar its configuration imports), a tag renamed into an existing one is merged on disk, and the preview shows the page from the running
// `astro dev` in a frame that cannot reach the app, or, when the dev script fails, why and its log.

import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, test } from 'node:test';
import { openTreeNote } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';

// The astro package pinned in the site fixtures and installed with them.
const astroModules = join(dirname(fileURLToPath(import.meta.url)), '../site/fixtures/node_modules');
// A documentation site in several languages whose guides link to each other by site address.
const docsFixture = join(dirname(fileURLToPath(import.meta.url)), '../astro/fixtures/docs-site');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const onboarded = { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) };

const HELLO = [
  '---',
  'title: Hello',
  'tags: [astro, news]',
  '---',
  '',
  '## Intro ##',
  '',
  'Some words.',
  '',
  '```md',
  '# Not a heading',
  '```',
  '',
  '### Details',
  '',
  'More words.',
  '',
].join('\n');
const OTHER = '---\ntitle: Other page\ntags:\n  - news\n  - guides\n---\n\nSee [the hello page](./hello.md).\n';

let scratch;
let session;

before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'velk-right-panel-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

/** An Astro site with two blog notes; its dev script is `dev`, and its packages are astro's with `modules`,
 * else an empty folder (installed as far as Velk can tell). */
function makeSite(name, { dev = 'astro dev', modules = false } = {}) {
  const site = join(scratch, name);
  mkdirSync(join(site, 'src/pages'), { recursive: true });
  mkdirSync(join(site, 'src/content/blog'), { recursive: true });
  writeFileSync(join(site, 'package.json'), JSON.stringify({
    name, private: true, type: 'module', packageManager: 'npm@10.8.2', scripts: { dev },
  }));
  writeFileSync(join(site, 'astro.config.mjs'), "import { defineConfig } from 'astro/config';\nexport default defineConfig({ server: { port: 4391 } });\n");
  writeFileSync(join(site, 'src/pages/index.astro'), '<html><body><h1>Home</h1></body></html>\n');
  writeFileSync(join(site, 'src/pages/about.astro'), '<html><head><title>About</title></head><body><h1>About, from the dev server</h1></body></html>\n');
  writeFileSync(join(site, 'src/content/blog/hello.md'), HELLO);
  writeFileSync(join(site, 'src/content/blog/other.md'), OTHER);
  writeFileSync(join(site, 'src/content/about.md'), '---\ntitle: About\n---\n\nAbout this site.\n');
  if (modules) symlinkSync(astroModules, join(site, 'node_modules'));
  else mkdirSync(join(site, 'node_modules'));
  return site;
}

async function openSite(site, note = 'blog/hello.md') {
  session = await Session.start({ files: onboarded, args: [`--vault=${join(site, 'src/content')}`] });
  await openTreeNote(session, waitFor, note);
  await session.click('[aria-label="Show right panel"]');
  await waitFor(() => session.find('.vk-right'), { what: 'the right panel' });
}

const texts = (css) => session.execute(`return [...document.querySelectorAll(arguments[0])].map((el) => el.textContent.trim())`, [css]);

async function chooseTab(label) {
  await session.click(`.vk-right-tab[aria-label="${label}"]`);
  await waitFor(() => session.execute(`return document.querySelector('.vk-right-tab[aria-label="${label}"]')?.getAttribute('aria-selected') === 'true'`), {
    what: `the ${label} tab`,
  });
}

test('outline, links and tags of a note', async () => {
  const site = makeSite('notes', { dev: "node -e \"process.exit(1)\"" });
  await openSite(site);

  await chooseTab('Outline');
  await waitFor(async () => (await texts('[data-pane="outline"] button')).length === 2, { what: 'the outline' });
  assert.deepEqual(await texts('[data-pane="outline"] button'), ['Intro', 'Details']);
  screenshot('panel-outline');
  await session.click('[data-pane="outline"] button[title="Details"]');
  const caretLine = () => session.execute(`
    const view = document.querySelector('.cm-content');
    const node = getSelection().anchorNode;
    return view.contains(node) ? (node.nodeType === 1 ? node : node.parentElement).closest('.cm-line')?.textContent ?? null : null;`);
  await waitFor(async () => (await caretLine())?.includes('Details'), { what: 'the caret on the heading' });

  await chooseTab('Links');
  await waitFor(async () => (await texts('[data-pane="links"] .vk-pane-row')).length > 0, { what: 'the backlink' });
  assert.deepEqual(await texts('[data-pane="links"] .vk-pane-row .vk-pane-row-text'), ['Other page']);
  assert.ok((await texts('[data-pane="links"] .vk-pane-empty')).includes('No outgoing links from this entry.'));
  screenshot('panel-links');

  await chooseTab('Tags');
  await waitFor(() => session.find('.vk-tag[data-tag="astro"]'), { what: 'the tags' });
  assert.deepEqual(await texts('.vk-tag .vk-pane-row-text'), ['#news', '#astro', '#guides']);
  await session.click('[aria-label="Rename tag astro"]');
  await waitFor(() => session.execute('return document.activeElement?.getAttribute("aria-label") === "New name for tag astro"'), {
    what: 'the rename field focused',
  });
  await session.press(`News${Session.ENTER}`);
  await waitFor(() => session.find('.vk-tag-question'), { what: 'the merge question' });
  screenshot('panel-tags-merge');
  assert.deepEqual(await texts('.vk-tag-question'), ['Merge #astro into #news?']);
  await session.execute(`[...document.querySelectorAll('.vk-tag button')].find((b) => b.textContent.trim() === 'Merge').click()`);
  await waitFor(() => /\ntags: \[\s*news\]\n/.test(readFileSync(join(site, 'src/content/blog/hello.md'), 'utf8')), {
    what: 'the merged tag on disk',
  });
  assert.equal(readFileSync(join(site, 'src/content/blog/other.md'), 'utf8'), OTHER);
  await waitFor(async () => (await texts('.vk-tags-message')).includes('Merged into #news in 1 file'), { what: 'the message' });
  // The list follows the index, which learns of the rewritten file a moment after the message shows.
  await waitFor(async () => (await texts('.vk-tag .vk-pane-row-text')).join(' ') === '#news #guides', { what: 'the merged tag gone from the list' });
});

test('links by site address on a documentation site: the guide lists its links and backlinks', async () => {
  const site = join(scratch, 'docs');
  cpSync(docsFixture, site, { recursive: true });
  const pkg = JSON.parse(readFileSync(join(site, 'package.json'), 'utf8'));
  writeFileSync(join(site, 'package.json'), JSON.stringify({ ...pkg, scripts: { dev: 'node -e "process.exit(1)"' } }));
  mkdirSync(join(site, 'node_modules'));
  session = await Session.start({ files: onboarded, args: [`--vault=${join(site, 'src/content')}`] });
  // The sidebar, imported by the configuration from its own module, orders the Docs collection: the language
  // folders are no sections of the dashboard.
  await waitFor(async () => (await texts('.dl-group')).join(' ') === 'guides reference Other', { timeout: 20_000, what: 'the sidebar groups' });
  assert.deepEqual(await texts('.dl-folder'), []);
  screenshot('dashboard-docs-sidebar');
  await session.execute(`[...document.querySelectorAll('.dl-row')].find((row) => row.querySelector('.dl-title')?.textContent === 'Images').click()`);
  await waitFor(() => session.execute('return !!document.querySelector(".cm-editor .cm-content :is(.cm-line, .vk-fm-panel)")'), {
    what: 'the guide in the editor',
  });
  await session.click('[aria-label="Show right panel"]');
  await waitFor(() => session.find('.vk-right'), { what: 'the right panel' });
  await chooseTab('Links');
  // The rows under each heading of the pane, once the site's addresses are learned and the links read with them.
  const sections = () => session.execute(`
    const out = {};
    let heading = '';
    for (const el of document.querySelector('[data-pane="links"]')?.children ?? []) {
      if (el.matches('.vk-pane-heading')) out[heading = el.textContent.trim()] = [];
      else if (el.matches('.vk-pane-row')) out[heading].push(el.querySelector('.vk-pane-row-text').textContent.trim());
    }
    return out;`);
  const found = await waitFor(async () => {
    const now = await sections();
    return now['Backlinks']?.length === 5 ? now : null;
  }, { timeout: 20_000, what: 'the backlinks of the guide' });
  assert.deepEqual(found['Outgoing links'], ['Markdown', 'Content collections', 'Configuration reference', 'Troubleshooting', 'Configuration reference']);
  assert.deepEqual([...found['Backlinks']].sort(), ['Configuration reference', 'Content collections', 'Markdown', 'Troubleshooting', 'Welcome']);
  assert.deepEqual(found['Broken'], []);
  screenshot('panel-links-by-address');
  // A backlink opens the page it comes from.
  await session.execute(`[...document.querySelectorAll('[data-pane="links"] .vk-pane-row')].find((b) => b.textContent.includes('Welcome')).click()`);
  await waitFor(async () => (await session.execute('return document.querySelector(".cm-content")?.textContent ?? ""')).includes('guide to images'), {
    what: 'the welcome page open',
  });
});

test('a failing dev script shows why and its log', async () => {
  const site = makeSite('failing', { dev: "node -e \"console.log('booting the site'); process.exit(1)\"" });
  await openSite(site);
  await chooseTab('Preview');
  const failure = await waitFor(() => session.execute('return document.querySelector("[data-pane=preview] [data-failure]")?.textContent ?? null'), {
    timeout: 60_000, interval: 300, what: 'the failure',
  });
  assert.equal(failure, '`npm run dev` exited with code 1 before the site was ready.');
  await waitFor(async () => (await texts('.vk-preview-log')).some((log) => log.includes('booting the site')), { what: 'the log' });
  assert.ok(await session.find('[data-pane="preview"] button'), 'Try again');
  screenshot('panel-preview-failed');
});

test('the preview shows the page from the running astro dev, and the frame reaches nothing of the app', async () => {
  const site = makeSite('served', { modules: true });
  await openSite(site, 'about.md');
  await chooseTab('Preview');
  const src = await waitFor(() => session.execute(
    'const f = document.querySelector("[data-pane=preview] iframe"); return f && !document.querySelector(".vk-preview-cover") ? f.src : null'),
  { timeout: 120_000, interval: 500, what: 'the page loaded in the frame' });
  const address = new URL(src);
  assert.equal(address.hostname, 'localhost');
  assert.equal(address.pathname.replace(/\/$/, ''), '/about');
  assert.match(await (await fetch(src)).text(), /About, from the dev server/);
  screenshot('panel-preview');

  const frame = await session.find('[data-pane="preview"] iframe');
  await session.command('POST', '/frame', { id: { 'element-6066-11e4-a52e-4f735466cecf': frame } });
  try {
    const inside = await session.execute(`
      let parentPage;
      try { parentPage = parent.document.title; } catch { parentPage = 'blocked'; }
      return { heading: document.querySelector('h1')?.textContent, parentPage, bridge: typeof window.__velkReceive };`);
    assert.deepEqual(inside, { heading: 'About, from the dev server', parentPage: 'blocked', bridge: 'undefined' });
  } finally {
    await session.command('POST', '/frame/parent', {});
  }
});
