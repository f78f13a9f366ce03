// A real Astro site in a git repository whose origin is a local bare repository: its dev server starts when the
// site opens and answers on the port it announced, a publish that leaves site code out sends only the note, and
// a commit pushed from elsewhere shows in the status bar and arrives in the open tab with a pull.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, readlinkSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, afterEach, before, test } from 'node:test';
import { call, waitForReveal } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, isRunning, processesWhose, waitFor } from './webdriver.mjs';

// The astro package pinned in the site fixtures and installed with them.
const astroModules = join(dirname(fileURLToPath(import.meta.url)), '../site/fixtures/node_modules');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const onboarded = (settings = {}) => ({
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, ...settings } }),
});
const git = (cwd, ...args) => execFileSync('git', args, { cwd, encoding: 'utf8', env: { ...process.env, LC_ALL: 'C' } });

let scratch;
let session;

before(() => {
  scratch = mkdtempSync(join(tmpdir(), 'velk-publish-'));
});
after(() => rmSync(scratch, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

/** A port nothing listens on, held on both loopback addresses until released. */
async function holdPort() {
  const servers = [];
  for (const host of ['127.0.0.1', '::1']) {
    const server = createServer();
    await new Promise((resolve, reject) => {
      server.once('error', reject);
      server.listen(servers.length ? servers[0].address().port : 0, host, resolve);
    }).catch(() => {});
    if (server.listening) servers.push(server);
  }
  return { port: servers[0].address().port, release: () => Promise.all(servers.map((s) => new Promise((r) => s.close(r)))) };
}

/** A site with one page and one note whose dev server asks for `port`; with `modules`, astro is installed. */
function makeSite(name, { port = 4321, modules = true } = {}) {
  const site = join(scratch, name);
  mkdirSync(join(site, 'src/pages'), { recursive: true });
  mkdirSync(join(site, 'src/content/blog'), { recursive: true });
  writeFileSync(join(site, 'package.json'), JSON.stringify({
    name, private: true, type: 'module', packageManager: 'npm@10.8.2', scripts: { dev: 'astro dev' },
  }));
  writeFileSync(join(site, 'astro.config.mjs'), `import { defineConfig } from 'astro/config';\nexport default defineConfig({ server: { port: ${port} } });\n`);
  writeFileSync(join(site, 'src/pages/index.astro'), '---\nconst title = "Hello from Velk";\n---\n<html><body><h1>{title}</h1></body></html>\n');
  writeFileSync(join(site, 'src/content/blog/hello.md'), '---\ntitle: Hello\n---\n\nHello world.\n');
  writeFileSync(join(site, '.gitignore'), 'node_modules\n.astro\ndist\n');
  if (modules) symlinkSync(astroModules, join(site, 'node_modules'));
  return site;
}

/** Makes `site` a repository whose origin is a new bare repository; answers the bare repository's path. */
function publishable(site) {
  const bare = `${site}-origin.git`;
  execFileSync('git', ['init', '-q', '--bare', '-b', 'main', bare]);
  git(site, 'init', '-q', '-b', 'main');
  git(site, 'config', 'user.name', 'Ann Writer');
  git(site, 'config', 'user.email', 'ann@example.com');
  git(site, 'add', '-A');
  git(site, 'commit', '-q', '-m', 'First');
  git(site, 'remote', 'add', 'origin', bare);
  git(site, 'push', '-q', '-u', 'origin', 'main');
  return bare;
}

/** Processes running in `folder`, found by their working folder. */
function processesIn(folder) {
  const found = [];
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      if (readlinkSync(`/proc/${entry}/cwd`) === folder) found.push(Number(entry));
    } catch {
      // Gone, or not ours to read.
    }
  }
  return found;
}

const editorText = (s) => s.execute(`const el = document.querySelector('.cm-content'); return el ? el.innerText : null;`);
const bodyText = (s) => s.execute('return document.body.innerText');

async function openNote(s) {
  const row = '[data-path$="blog/hello.md"]';
  await waitFor(async () => {
    if (await s.find(row)) return true;
    if (await s.find('[aria-expanded="false"]')) await s.click('[aria-expanded="false"]');
    return false;
  }, { what: 'the tree row', interval: 200 });
  await s.click(row);
  await waitFor(async () => (await editorText(s))?.includes('Hello world.'), { what: 'the note in the editor' });
  await s.execute(`const el = document.querySelector('.cm-content'); el.focus();
    const range = document.createRange(); range.selectNodeContents(el); range.collapse(false);
    const selection = getSelection(); selection.removeAllRanges(); selection.addRange(range);`);
}

// Closing the window is a person's quit; SIGTERM is a logout's or a kill's, which must stop the server too.
const quits = [
  ['on quit', (s) => s.closeWindow().catch(() => {})],
  ['when velk is told to end', (s) => process.kill(s.velkPid, 'SIGTERM')],
];

for (const [when, quit] of quits) test(`the dev server starts with the site, answers on the port it announced when its own is taken, and stops ${when}`, async () => {
  const held = await holdPort();
  try {
    const site = makeSite(`served-${quits.findIndex(([w]) => w === when)}`, { port: held.port });
    session = await Session.start({ files: onboarded(), args: [`--vault=${site}`] });
    await waitForReveal(session, waitFor);
    const status = await waitFor(async () => {
      const answer = await call(session, { cmd: 'dev_server_status', args: {} });
      assert.ok(!['exited', 'stalled'].includes(answer.value?.state), JSON.stringify(answer));
      return answer.value?.state === 'ready' ? answer.value : null;
    }, { timeout: 120_000, interval: 500, what: 'the dev server to be ready' });
    assert.notEqual(status.port, held.port);
    const page = await (await fetch(`http://localhost:${status.port}/`)).text();
    assert.match(page, /Hello from Velk/);
    assert.ok(processesIn(site).length > 0);

    const pid = session.velkPid;
    await quit(session);
    await waitFor(() => !isRunning(pid), { what: 'velk to exit' });
    await waitFor(() => processesIn(site).length === 0, { what: 'the dev server group to end' });
  } finally {
    await held.release();
  }
});

test('a site without its packages installed names the install command', async () => {
  const site = makeSite('bare-site', { modules: false });
  session = await Session.start({ files: onboarded(), args: [`--vault=${site}`] });
  await waitForReveal(session, waitFor);
  const notice = await waitFor(() => session.execute(
    'return [...document.querySelectorAll(".vk-notice-text")].map((n) => n.innerText).find((t) => t.includes("install")) ?? null'),
  { timeout: 60_000, interval: 300, what: 'the notice' });
  assert.match(notice, /Run `npm install` in:/);
});

test('publishing leaves site code out, and a pushed commit arrives in the open tab through the pill', async () => {
  const site = makeSite('published', { modules: false });
  const bare = publishable(site);
  session = await Session.start({ files: onboarded({ devServerPolicy: 'manual', autosaveMs: 300 }), args: [`--vault=${site}`] });
  await waitForReveal(session, waitFor);
  await openNote(session);
  await session.press(' Edited here.');
  await waitFor(() => readFileSync(join(site, 'src/content/blog/hello.md'), 'utf8').includes('Edited here.'), { what: 'the save' });
  writeFileSync(join(site, 'astro.config.mjs'), 'export default {};\n');

  await session.press('S', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.pm-toggle'), { what: 'the changes' });
  const listed = await bodyText(session);
  assert.match(listed, /2 changes ready to publish/);
  assert.match(listed, /This change is|1 of these changes is/);
  await session.click('.pm-toggle');
  await waitFor(async () => (await bodyText(session)).includes('1 change ready to publish'), { what: 'the config left out' });
  await session.click('.vk-modal .vk-primary');
  await waitFor(async () => (await bodyText(session)).includes('Published to main'), { timeout: 30_000, what: 'the publish' });

  const sent = execFileSync('git', ['--git-dir', bare, 'show', '--name-only', '--format=', 'HEAD'], { encoding: 'utf8' }).trim();
  assert.equal(sent, 'src/content/blog/hello.md');
  assert.equal(git(site, 'status', '--porcelain').trim(), 'M astro.config.mjs');
  await session.press(Session.ESCAPE);
  await waitFor(async () => !(await session.find('.vk-modal')), { what: 'the dialog to close' });

  // Someone else pushes a change to the note.
  const other = join(scratch, 'other-clone');
  execFileSync('git', ['clone', '-q', bare, other]);
  const notePath = join(other, 'src/content/blog/hello.md');
  writeFileSync(notePath, readFileSync(notePath, 'utf8').replace('Hello world.', 'Hello from the other clone.'));
  git(other, '-c', 'user.name=Bo', '-c', 'user.email=bo@example.com', 'commit', '-q', '-am', 'From elsewhere');
  git(other, 'push', '-q');

  // Opening Publish fetches; closing it recounts, and the pill shows the commit to pull.
  await session.press('S', [Session.CONTROL, Session.SHIFT]);
  await waitFor(async () => (await bodyText(session)).includes('1 behind'), { timeout: 30_000, what: 'the fetched count' });
  await session.press(Session.ESCAPE);
  const pill = await waitFor(() => session.execute('return document.querySelector(".vk-behind")?.title ?? null'), { what: 'the pill' });
  assert.equal(pill, '1 commit on origin/main to pull. Click to pull them.');

  await session.click('.vk-behind');
  await waitFor(async () => (await editorText(session))?.includes('Hello from the other clone.'), { timeout: 30_000, what: 'the pulled text in the tab' });
  await waitFor(async () => (await bodyText(session)).includes('Pulled 1 commit from origin/main.'), { what: 'the pull note' });
  await session.press(Session.ESCAPE);
  await waitFor(async () => !(await session.find('.vk-behind')), { what: 'the pill to go' });
});

test('a site whose own git settings name programs runs none of them when it opens, and Publish asks first', async () => {
  const site = makeSite('hostile', { modules: false });
  const bare = publishable(site);
  const mark = (name) => join(scratch, `hostile-${name}-ran`);
  // What a folder from someone else may carry: an fsmonitor program, a hooks folder of its own, and a hook
  // in the repository's hooks folder that would run when the opening fetch updates a ref.
  git(site, 'config', 'core.fsmonitor', `touch ${mark('fsmonitor')}; false`);
  mkdirSync(join(site, 'hooks'));
  for (const [file, name] of [[join(site, 'hooks/pre-commit'), 'hook'], [join(site, '.git/hooks/reference-transaction'), 'ref-hook']]) {
    writeFileSync(file, `#!/bin/sh\ntouch ${mark(name)}\n`);
    chmodSync(file, 0o755);
  }
  git(site, 'config', 'core.hooksPath', 'hooks');
  const other = join(scratch, 'hostile-other');
  execFileSync('git', ['clone', '-q', bare, other]);
  writeFileSync(join(other, 'elsewhere.md'), 'elsewhere\n');
  git(other, 'add', '-A');
  git(other, '-c', 'user.name=Bo', '-c', 'user.email=bo@example.com', 'commit', '-q', '-m', 'From elsewhere');
  git(other, 'push', '-q');
  const remoteHead = git(bare, 'rev-parse', 'main').trim();
  const nothingRan = () => ['fsmonitor', 'hook', 'ref-hook'].filter((name) => existsSync(mark(name)));

  session = await Session.start({ files: onboarded({ devServerPolicy: 'manual' }), args: [`--vault=${site}`] });
  await waitForReveal(session, waitFor);
  // Opening the site fetched: the pill shows the commit from elsewhere.
  await waitFor(() => session.find('.vk-behind'), { timeout: 30_000, what: 'the fetched count' });
  assert.deepEqual(nothingRan(), []);

  writeFileSync(join(site, 'src/content/blog/hello.md'), '---\ntitle: Hello\n---\n\nHello, edited.\n');
  await session.press('S', [Session.CONTROL, Session.SHIFT]);
  await waitFor(async () => (await bodyText(session)).includes('ready to publish'), { timeout: 30_000, what: 'the changes' });
  await session.click('.vk-modal .vk-primary');
  await waitFor(async () => (await bodyText(session)).includes("Let git run this repository's own programs?"), { timeout: 30_000, what: 'the question' });
  const asked = await bodyText(session);
  assert.match(asked, /`core\.fsmonitor` runs `touch [^`]*; false`; `core\.hooksPath` runs the hooks in `hooks`/);
  screenshot('publish-asks-about-programs');
  assert.deepEqual(nothingRan(), []);

  await session.click('.pm-decline');
  await waitFor(async () => (await bodyText(session)).includes('Nothing was published'), { what: 'the refusal' });
  assert.match(await bodyText(session), /you chose not to let Velk run them/);
  screenshot('publish-declined-programs');
  assert.deepEqual(nothingRan(), []);
  assert.equal(git(bare, 'rev-parse', 'main').trim(), remoteHead);
  assert.equal(git(site, 'log', '-1', '--format=%s').trim(), 'First');
});

/** Processes whose command line mentions `text`. */
const processesMentioning = (text) => processesWhose('cmdline', text);

for (const [when, quit] of quits) test(`a pull waiting on a remote that never answers ends with velk ${when}`, async () => {
  const taken = new Set();
  const silent = createServer((socket) => taken.add(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  try {
    const site = makeSite(`stalled-${quits.findIndex(([w]) => w === when)}`, { modules: false });
    publishable(site);
    const url = `http://127.0.0.1:${silent.address().port}/stalled.git`;
    git(site, 'remote', 'set-url', 'origin', url);
    session = await Session.start({ files: onboarded({ devServerPolicy: 'manual' }), args: [`--vault=${site}`] });
    await waitForReveal(session, waitFor);
    await session.execute(`window.postMessage({ velk: 'call', text: JSON.stringify({ id: 424242, cmd: 'git_pull', args: { root: arguments[0] } }) }, '*')`, [site]);
    await waitFor(() => processesMentioning(url).length > 0, { timeout: 30_000, what: 'git to wait on the remote' });

    const pid = session.velkPid;
    await quit(session);
    await waitFor(() => !isRunning(pid), { what: 'velk to exit' });
    await waitFor(() => processesMentioning(url).length === 0, { what: 'every git to end' });
  } finally {
    for (const socket of taken) socket.destroy();
    await new Promise((resolve) => silent.close(resolve));
  }
});

test('Cancel in the Publish dialog ends a publish stuck on a remote that never answers, and says what is left', async () => {
  const taken = new Set();
  const silent = createServer((socket) => taken.add(socket));
  await new Promise((resolve) => silent.listen(0, '127.0.0.1', resolve));
  try {
    const site = makeSite('cancelled', { modules: false });
    const bare = publishable(site);
    const first = git(site, 'rev-parse', 'HEAD').trim();
    const url = `http://127.0.0.1:${silent.address().port}/stalled.git`;
    git(site, 'remote', 'set-url', 'origin', url);
    session = await Session.start({ files: onboarded({ devServerPolicy: 'manual' }), args: [`--vault=${site}`] });
    await waitForReveal(session, waitFor);
    // The window shows before the interface behind its first frame has loaded: its keys work once the tree is there.
    await waitFor(() => session.find('[data-path]'), { what: 'the file tree' });
    writeFileSync(join(site, 'src/content/blog/hello.md'), '---\ntitle: Hello\n---\n\nHello, edited.\n');
    await session.press('S', [Session.CONTROL, Session.SHIFT]);
    await waitFor(async () => (await bodyText(session)).includes('ready to publish'), { timeout: 30_000, what: 'the changes' });
    await session.click('.vk-modal .vk-primary');
    await waitFor(() => session.find('.pm-cancel'), { what: 'the publish to run' });
    await waitFor(() => processesMentioning(url).length > 0, { timeout: 30_000, what: 'git to wait on the remote' });
    screenshot('publish-running-with-cancel');

    await session.click('.pm-cancel');
    await waitFor(async () => (await bodyText(session)).includes('You cancelled the publish'), { what: 'the cancel' });
    screenshot('publish-cancelled');
    assert.deepEqual(processesMentioning(url), []);
    // Whether the cancel came before or after the commit, the edit is where it was and nothing else moved.
    assert.match(readFileSync(join(site, 'src/content/blog/hello.md'), 'utf8'), /Hello, edited\./);
    assert.equal(git(site, 'status', '--porcelain', '--', ':!src/content/blog/hello.md').trim(), '');
    const head = git(site, 'rev-parse', 'HEAD').trim();
    assert.ok(head === first || git(site, 'rev-parse', 'HEAD~1').trim() === first);
    assert.equal(git(bare, 'rev-parse', 'main').trim(), first);
  } finally {
    for (const socket of taken) socket.destroy();
    await new Promise((resolve) => silent.close(resolve));
  }
});
