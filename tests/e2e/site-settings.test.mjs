// Settings > Site on a small site in git whose src/config.ts marks its settings: a switch turned off and a title
// typed land in the file as exactly those two values, the file's CRLF line ends kept.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, test } from 'node:test';
import { openSettingsSection, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefs = { settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', autoContentRoot: false } };
const git = (cwd, ...args) => execFileSync('git', args, { cwd, encoding: 'utf8', env: { ...process.env, LC_ALL: 'C' } });

const CONFIG = [
  '// The site owner edits these; the theme reads them.',
  'export const SITE = {',
  "  title: 'Quiet Garden', // [CONFIG:SITE_TITLE]",
  "  author: 'Ann Writer', // [CONFIG:SITE_AUTHOR]",
  '  darkMode: true, // [CONFIG:FEATURE_DARK_MODE]',
  '  readingTime: true, // [CONFIG:FEATURE_READING_TIME]',
  '};',
  '',
].join('\r\n');

const cleanups = [];
after(async () => {
  for (const cleanup of cleanups.reverse()) await cleanup();
});

function makeSite() {
  const site = mkdtempSync(join(tmpdir(), 'velk-site-settings-'));
  cleanups.push(() => rmSync(site, { recursive: true, force: true }));
  const files = {
    'package.json': '{\n  "name": "quiet-garden",\n  "private": true,\n  "type": "module"\n}\n',
    'astro.config.mjs': 'export default {};\n',
    'src/config.ts': CONFIG,
    'src/content/blog/hello.md': '---\ntitle: Hello\n---\n\nHello world.\n',
  };
  for (const [path, text] of Object.entries(files)) {
    mkdirSync(dirname(join(site, path)), { recursive: true });
    writeFileSync(join(site, path), text);
  }
  git(site, 'init', '-q', '-b', 'main');
  git(site, 'config', 'core.autocrlf', 'false');
  git(site, 'add', '-A');
  git(site, '-c', 'user.name=Ann Writer', '-c', 'user.email=ann@example.com', 'commit', '-q', '-m', 'A quiet garden');
  return site;
}

test('a switch and a typed title in Settings > Site change exactly those two values in src/config.ts', async () => {
  const site = makeSite();
  const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: [`--vault=${site}`] });
  cleanups.push(() => session.stop());
  await waitForReveal(session, waitFor);
  await openSettingsSection(session, waitFor, 'Site');
  await waitFor(() => session.find('#ss-FEATURE_DARK_MODE'), { timeout: 20000, what: 'the marked settings' });

  await session.click('#ss-FEATURE_DARK_MODE');
  await session.click('#ss-SITE_TITLE');
  await session.press('a', [Session.CONTROL]);
  await session.press('Loud Garden');

  const config = join(site, 'src/config.ts');
  await waitFor(() => readFileSync(config, 'utf8').includes("'Loud Garden'") && readFileSync(config, 'utf8').includes('darkMode: false'), {
    what: 'both changes in the file',
  });
  const changes = git(site, 'diff', '--word-diff=porcelain', '--unified=0').split('\n')
    .filter((line) => /^[-+](?![-+]{2} )/.test(line));
  assert.deepEqual(changes, ["-'Quiet", "+'Loud", '-true,', '+false,']);
  const text = readFileSync(config, 'utf8');
  assert.equal(text.split('\r\n').length, CONFIG.split('\r\n').length, 'the same lines');
  assert.ok(!/[^\r]\n/.test(text), 'every line still ends in CRLF');
  assert.equal(text, CONFIG.replace("'Quiet Garden'", "'Loud Garden'").replace('darkMode: true', 'darkMode: false'));
});
