// The Settings screen in the real window: opened with its hotkey, searched, an accent chosen and kept across a
// restart; and the update check against a loopback HTTPS feed, whose offer leads to the download page in the
// desktop's browser while the program itself stays as it is.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, velkBinary, waitFor } from './webdriver.mjs';

const fakeServer = fileURLToPath(new URL('../net/fake_server.py', import.meta.url));
const prefs = { settings: { settingsVersion: 2, hasOnboarded: true } };

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

/** The loopback HTTPS feed, with a CA made for it. */
async function startFeed(folder, latest) {
  mkdirSync(folder, { recursive: true });
  writeFileSync(join(folder, 'routes.json'), JSON.stringify({ '/latest.json': { status: 200, body: JSON.stringify(latest) } }));
  const server = spawn('python3', [fakeServer, '--routes', join(folder, 'routes.json'), '--log', join(folder, 'log.jsonl'),
    '--port-file', join(folder, 'port'), '--tls', folder], { stdio: 'ignore' });
  cleanups.push(() => server.kill('SIGTERM'));
  await waitFor(() => existsSync(join(folder, 'port')), { timeout: 30000, what: 'the feed server' });
  const port = readFileSync(join(folder, 'port'), 'utf8').trim();
  return { url: `https://127.0.0.1:${port}/latest.json`, ca: join(folder, 'ca.pem'), log: join(folder, 'log.jsonl') };
}

/** A browser of the test's own, the desktop's default for https in the private XDG folders: it writes the
 * address it is given to a log. */
function fakeBrowser(home) {
  const log = join(home, 'opened.log');
  const browser = join(home, 'browser.sh');
  writeFileSync(browser, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  chmodSync(browser, 0o755);
  mkdirSync(join(home, 'data/applications'), { recursive: true });
  mkdirSync(join(home, 'config'), { recursive: true });
  writeFileSync(join(home, 'data/applications/velk-test-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Test browser\nExec=${browser} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n`);
  writeFileSync(join(home, 'config/mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=velk-test-browser.desktop\nx-scheme-handler/https=velk-test-browser.desktop\n');
  return log;
}

const digest = (path) => createHash('sha256').update(readFileSync(path)).digest('hex');

test('settings open with their hotkey, search, follow a new accent and keep it; the update offer leads to the download page', async () => {
  const before = digest(velkBinary);
  const home = mkdtempSync(join(tmpdir(), 'velk-settings-'));
  cleanups.push(() => rmSync(home, { recursive: true, force: true }));
  const feed = await startFeed(join(home, 'feed'), { version: '99.0.0', notes: 'Faster everything.', pub_date: '2026-12-01T00:00:00Z' });
  const opened = fakeBrowser(home);
  process.env.VELK_TEST_UPDATE_FEED = feed.url;
  process.env.VELK_TEST_CA_FILE = feed.ca;
  cleanups.push(() => {
    delete process.env.VELK_TEST_UPDATE_FEED;
    delete process.env.VELK_TEST_CA_FILE;
  });

  let session = await Session.start({ home, files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) } });
  cleanups.push(() => session.stop());
  await waitForReveal(session, waitFor);
  const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent.trim() ?? null', [css]);

  // The quiet check at start finds the newer release and offers the download page.
  await waitFor(async () => (await text('#vk-update-title')) === 'Velk 99.0.0 is available', { timeout: 20000, what: 'the update offer' });
  assert.match(await text('.vk-modal'), /Faster everything\./);
  assert.match(await text('.vk-modal'), /Installed from a package, so the update comes from the download page\./);
  await session.click('.vk-update-link');
  await waitFor(() => existsSync(opened) && readFileSync(opened, 'utf8').includes('\n'), { what: 'the browser to be asked' });
  assert.match(readFileSync(opened, 'utf8'), /^https:\/\/[^\s]+\/download\n$/);
  await session.click('.vk-modal .vk-btn:not(.vk-primary)');
  await waitFor(async () => (await session.find('.vk-modal')) === null, { what: 'Later to close the offer' });
  assert.equal(readFileSync(feed.log, 'utf8').trim().split('\n').length, 1, 'one request to the feed');

  // Ctrl+, opens the screen; typing searches.
  await session.press(',', [Session.CONTROL]);
  await waitFor(() => session.find('.st-dialog'), { what: 'the settings screen' });
  await session.press('font');
  const shownRows = () => session.execute(`return [...document.querySelectorAll('[data-st-row]')]
    .filter((row) => row.offsetParent !== null).map((row) => row.querySelector('.st-label')?.textContent)`);
  await waitFor(async () => (await shownRows()).includes('Interface font size'), { what: 'the search to show font rows' });
  const rows = await shownRows();
  for (const label of ['Editor font', 'Editor font size', 'Interface font size']) assert.ok(rows.includes(label), label);
  assert.ok(!rows.includes('Accent'));

  // A new accent restyles the window at once.
  await session.press(Session.ESCAPE);
  await waitFor(async () => (await session.execute('return document.querySelector(".st-search").value')) === '', { what: 'Escape to empty the search' });
  await session.click('[data-accent="nord"]');
  const colours = () => session.execute(`
    const probe = document.createElement('div');
    probe.style.color = 'var(--accent)';
    document.body.append(probe);
    const accent = getComputedStyle(probe).color;
    probe.remove();
    const dot = document.querySelector('[data-accent="nord"] .st-dot');
    return { accent, nord: dot ? getComputedStyle(dot).backgroundColor : null };`);
  await waitFor(async () => {
    const { accent, nord } = await colours();
    return accent === nord;
  }, { what: 'the window to take the new accent' });
  const nord = (await colours()).nord;
  await session.press(Session.ESCAPE);
  await waitFor(async () => (await session.find('.st-dialog')) === null, { what: 'Escape to close the screen' });
  await waitFor(() => JSON.parse(readFileSync(join(home, 'data/dev.velk.Velk/velk-prefs.json'), 'utf8')).settings?.accent === 'nord', {
    what: 'the accent in the preferences file',
  });

  // After a restart the accent is still there, and the check does not run again within the day.
  await session.stop({ keepHome: true });
  session = await Session.start({ home });
  await waitForReveal(session, waitFor);
  await waitFor(async () => {
    const accent = await session.execute(`
      const probe = document.createElement('div');
      probe.style.color = 'var(--accent)';
      document.body.append(probe);
      const value = getComputedStyle(probe).color;
      probe.remove();
      return value;`);
    return accent === nord;
  }, { what: 'the accent after a restart' });
  assert.equal(readFileSync(feed.log, 'utf8').trim().split('\n').length, 1, 'no second check within a day');
  assert.equal(digest(velkBinary), before, 'the program was not replaced');
});
