// A site built on a small theme whose releases a loopback HTTPS release host serves (the host its update script
// names): opening the site tells of the new release, the update runs to its end with the owner's setting carried
// and their component edit merged, the open tab shows the new text, and Undo puts the site back. A release whose
// build fails shows the build's last lines and is undone from the dialog.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, relative } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const fakeServer = join(dirname(fileURLToPath(import.meta.url)), '../net/fake_server.py');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const onboarded = {
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', autoContentRoot: false, autosaveMs: 300 } }),
};
const git = (cwd, ...args) => execFileSync('git', args, { cwd, encoding: 'utf8', env: { ...process.env, LC_ALL: 'C' } });
// Screenshots of each state go here when it is set, for a person to look at.
const shots = process.env.VELK_THEME_SHOTS;

let scratch;
let server;
let routesFile;
let port;
let session;

/** The theme "lumen": a marked settings file, a component, and a build script that waits a moment (so the
 * progress can be seen) and fails in a release that says so. */
function release(version, { buildFails = false } = {}) {
  const minor = version.split('.')[1];
  return {
    'package.json': `${JSON.stringify({
      name: 'lumen', version, private: true, type: 'module', packageManager: 'npm@10.8.2',
      scripts: { build: 'node scripts/build.mjs' },
    }, null, 2)}\n`,
    'astro.config.mjs': 'export default {};\n',
    'scripts/build.mjs': [
      `for (let i = 1; i <= 20; i++) console.log('lumen ${version} build line ' + i);`,
      'await new Promise((resolve) => setTimeout(resolve, 1500));',
      buildFails ? "console.error('Cannot find the layout this release needs.');\nprocess.exit(1);" : '',
      '',
    ].join('\n'),
    'src/config.ts': [
      'export const SITE = {',
      `  title: '${minor === '0' ? 'Lumen' : 'Lumen Theme'}', // [CONFIG:SITE_TITLE]`,
      '  postsPerPage: 5, // [CONFIG:POSTS_PER_PAGE]',
      minor === '0' ? '' : `  showDates: true, // [CONFIG:SHOW_DATES] since ${version}`,
      '};',
      'export const NAV = [',
      '  // [NAV_START]',
      "  { label: 'Home', href: '/' },",
      '  // [NAV_END]',
      '];',
      '',
    ].filter((line, i, all) => line !== '' || i === all.length - 1).join('\n'),
    'src/components/Header.astro': [
      minor === '0' ? '<header class="top">' : `<header class="top lumen-${minor}">`,
      '  <nav>Home</nav>',
      '  <span>Search</span>',
      '  <span>About</span>',
      '</header>',
      '',
    ].join('\n'),
  };
}

function writeFiles(folder, files) {
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(folder, path)), { recursive: true });
    writeFileSync(join(folder, path), text);
  }
}

/** A release as the release host serves it: a ZIP archive of one top folder. */
function archive(version, options) {
  const stage = join(scratch, `stage-${version}`);
  writeFiles(join(stage, `lumen-${version}`), release(version, options));
  const zip = join(scratch, `lumen-${version}.zip`);
  execFileSync('zip', ['-qr', zip, `lumen-${version}`], { cwd: stage });
  return zip;
}

/** Offers `latest` as the newest release and 1.0.0 as the base to compare against. */
function serveReleases(latest, zip) {
  const routes = {
    '/latest?product=lumen': { body: JSON.stringify({ version: latest }) },
    '/download?product=lumen': { file: zip, headers: { 'X-Version': latest } },
    '/download?product=lumen&version=1.0.0': { file: join(scratch, 'lumen-1.0.0.zip'), headers: { 'X-Version': '1.0.0' } },
  };
  writeFileSync(`${routesFile}.tmp`, JSON.stringify(routes));
  execFileSync('mv', [`${routesFile}.tmp`, routesFile]);
}

/** A site on lumen 1.0.0 in git, with the owner's title set and a line of their own in the header. */
function makeSite(name, { commitEdits }) {
  const site = join(scratch, name);
  writeFiles(site, {
    ...release('1.0.0'),
    'scripts/update.mjs': `const RELEASES_HOST = '127.0.0.1:${port}';\nconst PRODUCT = 'lumen';\nconst USER_PATHS = ['src/content'];\n`,
    'src/content/blog/hello.md': '---\ntitle: Hello\n---\n\nHello world.\n',
    '.gitignore': 'node_modules\n',
  });
  git(site, 'init', '-q', '-b', 'main');
  git(site, 'config', 'user.name', 'Ann Writer');
  git(site, 'config', 'user.email', 'ann@example.com');
  git(site, 'add', '-A');
  git(site, 'commit', '-q', '-m', 'Start from lumen 1.0.0');
  const config = join(site, 'src/config.ts');
  writeFileSync(config, readFileSync(config, 'utf8').replace("'Lumen'", "'My Garden'"));
  const header = join(site, 'src/components/Header.astro');
  writeFileSync(header, readFileSync(header, 'utf8').replace('  <span>About</span>', '  <span>About me</span>'));
  if (commitEdits) git(site, 'commit', '-q', '-am', 'My title and header');
  return site;
}

/** Every file of the site but git's and what installing leaves, by relative path. */
function snapshot(folder) {
  const files = {};
  const walk = (dir) => {
    for (const name of readdirSync(dir)) {
      if (['.git', 'node_modules', 'package-lock.json'].includes(name)) continue;
      const path = join(dir, name);
      if (statSync(path).isDirectory()) walk(path);
      else files[relative(folder, path)] = readFileSync(path, 'utf8');
    }
  };
  walk(folder);
  return files;
}

const text = (s, css) => s.execute(`return document.querySelector(${JSON.stringify(css)})?.innerText ?? null`);
const dialogTitle = (s) => text(s, '[role="dialog"][aria-label="Theme update"] .vk-tu-title');
const waitForTitle = (s, title, timeout = 60_000) =>
  waitFor(async () => (await dialogTitle(s)) === title, { timeout, interval: 200, what: `the dialog's "${title}"` });
const clickButton = (s, label) => s.execute(
  `const b = [...document.querySelectorAll('.vk-tu-actions button')].find((b) => b.innerText.trim() === arguments[0]);
   if (!b) return false; b.click(); return true;`, [label]);

/** The whole screen as a person sees it (WebDriver's own screenshot can wait forever on a settled page). */
function screenshot(name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  const xwd = execFileSync('xwd', ['-root', '-silent'], { maxBuffer: 64 << 20 });
  execFileSync('convert', ['xwd:-', join(shots, `${name}.png`)], { input: xwd });
}

/** Waits for a notice; the one of a new release also says the theme was detected. */
const waitForNotice = (s, notice) => waitFor(() => s.execute(
  'return [...document.querySelectorAll(".vk-notice-text")].some((n) => n.innerText === arguments[0])', [notice]),
{ timeout: 30_000, interval: 200, what: `the notice "${notice}"` });

async function openSite(site) {
  session = await Session.start({ files: onboarded, args: [`--vault=${site}`] });
  await waitForReveal(session, waitFor);
}

/** Starts the update from its row in Settings > Site, as a person would. */
async function startUpdate(s, title) {
  await s.press(',', [Session.CONTROL]);
  await waitFor(() => s.find('.st-dialog'), { what: 'the settings screen' });
  await s.execute(`
    document.querySelector('[data-e2e-site]')?.removeAttribute('data-e2e-site');
    [...document.querySelectorAll('.st-rail-item')].find((b) => b.textContent.trim() === 'Site')?.setAttribute('data-e2e-site', '');`);
  await s.click('[data-e2e-site]');
  await waitFor(() => s.execute('const b = document.querySelector(".vk-tu-row-button"); return !!b && !b.disabled && b.textContent.startsWith("Update")'),
    { timeout: 30_000, what: "the theme row's update button" });
  await s.click('.vk-tu-row-button');
  await waitForTitle(s, title);
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'velk-theme-'));
  routesFile = join(scratch, 'routes.json');
  writeFileSync(routesFile, '{}');
  const tls = join(scratch, 'tls');
  mkdirSync(tls);
  server = spawn('python3', [fakeServer, '--routes', routesFile, '--log', join(scratch, 'log.jsonl'),
    '--port-file', join(scratch, 'port'), '--tls', tls], { stdio: 'ignore' });
  await waitFor(() => existsSync(join(scratch, 'port')), { timeout: 30_000, what: 'the release host' });
  port = Number(readFileSync(join(scratch, 'port'), 'utf8'));
  process.env.VELK_TEST_CA_FILE = join(tls, 'ca.pem');
  process.env.NO_PROXY = process.env.no_proxy = '127.0.0.1,localhost';
  archive('1.0.0');
});
after(() => {
  server?.kill();
  rmSync(scratch, { recursive: true, force: true });
});
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

test('a new theme release is told, updated with the owner\'s changes kept, shown in the open tab, and undone', async () => {
  serveReleases('1.1.0', archive('1.1.0'));
  const site = makeSite('garden', { commitEdits: false });
  const before = snapshot(site);
  await openSite(site);

  await waitForNotice(session, 'lumen 1.1.0 is out. Update it from Settings > Site.');

  await waitFor(async () => {
    if (await session.find('[data-path="src/config.ts"]')) return true;
    if (await session.find('[data-path="src"][aria-expanded="false"]')) await session.click('[data-path="src"][aria-expanded="false"]');
    return false;
  }, { what: 'the config row', interval: 200 });
  await session.click('[data-path="src/config.ts"]');
  await waitFor(async () => (await text(session, '.cm-content'))?.includes('My Garden'), { what: 'the config in the editor' });

  await startUpdate(session, 'Update lumen 1.0.0 to 1.1.0');
  const preview = await text(session, '.vk-tu-box');
  assert.match(preview, /and 1 setting carries across into the new version\./);
  assert.match(preview, /Unpublished changes to 2 of these files are committed first, as "Before theme update"\./);
  assert.match(preview, /Your changes kept, merged with the new version\s*1\s*Updated, with your settings or dependencies kept\s*1\s*Settings carried across\s*1/);
  await session.execute(`for (const list of document.querySelectorAll('.vk-tu-list')) list.open = true;`);
  assert.match(await text(session, '.vk-tu-lists'), /src\/components\/Header\.astro[\s\S]*src\/config\.ts[\s\S]*SITE_TITLE/);
  screenshot('preview');

  assert.ok(await clickButton(session, 'Update to 1.1.0'));
  await waitFor(async () => (await text(session, '.vk-tu-now'))?.includes('Build the site'), { timeout: 60_000, interval: 100, what: 'the build step' });
  screenshot('progress');
  await waitForTitle(session, 'lumen is now 1.1.0');
  screenshot('done');

  const config = readFileSync(join(site, 'src/config.ts'), 'utf8');
  assert.match(config, /title: 'My Garden', \/\/ \[CONFIG:SITE_TITLE\]/);
  assert.match(config, /showDates: true, \/\/ \[CONFIG:SHOW_DATES\] since 1\.1\.0/);
  const header = readFileSync(join(site, 'src/components/Header.astro'), 'utf8');
  assert.match(header, /<header class="top lumen-1">/);
  assert.match(header, /<span>About me<\/span>/);
  assert.equal(JSON.parse(readFileSync(join(site, 'package.json'), 'utf8')).version, '1.1.0');
  assert.deepEqual(git(site, 'log', '--format=%s').trim().split('\n'), ['Update lumen to 1.1.0', 'Before theme update', 'Start from lumen 1.0.0']);
  assert.equal(git(site, 'status', '--porcelain'), '');
  await waitFor(async () => (await text(session, '.cm-content'))?.includes('since 1.1.0'), { what: 'the new text in the tab' });

  assert.ok(await clickButton(session, 'Undo'));
  await waitForTitle(session, 'The theme is back as it was');
  assert.deepEqual(snapshot(site), before);
  assert.equal(git(site, 'log', '-1', '--format=%s').trim(), 'Undo the lumen 1.1.0 update');
  await waitFor(async () => !(await text(session, '.cm-content'))?.includes('since 1.1.0'), { what: 'the old text in the tab' });
  assert.ok(await clickButton(session, 'Close'));
  await waitFor(async () => !(await session.find('.vk-tu-box')), { what: 'the dialog to close' });
});

test('a release whose build fails shows the build\'s last lines and is undone from the dialog', async () => {
  serveReleases('1.2.0', archive('1.2.0', { buildFails: true }));
  const site = makeSite('broken', { commitEdits: true });
  const before = snapshot(site);
  const head = git(site, 'rev-parse', 'HEAD').trim();
  await openSite(site);
  await waitForNotice(session, 'lumen 1.2.0 is out. Update it from Settings > Site.');

  await startUpdate(session, 'Update lumen 1.0.0 to 1.2.0');
  assert.ok(await clickButton(session, 'Update to 1.2.0'));
  await waitForTitle(session, 'The site did not build with the update');
  const error = await text(session, 'pre.vk-tu-error');
  assert.match(error, /lumen 1\.2\.0 build line 20/);
  assert.match(error, /Cannot find the layout this release needs\./);
  assert.match(await text(session, '.vk-tu-box'), /Nothing was committed\./);
  screenshot('failed');
  assert.equal(git(site, 'rev-parse', 'HEAD').trim(), head);

  assert.ok(await clickButton(session, 'Undo the update'));
  await waitForTitle(session, 'The theme is back as it was');
  assert.deepEqual(snapshot(site), before);
  assert.equal(git(site, 'status', '--porcelain', '--', '.', ':!package-lock.json'), '');
});
