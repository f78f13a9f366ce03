// Finding things across a real site: search and open a hit, quick open a site file, and replace across the
// site with one match left out, an open tab following the change, a file changed from outside left alone,
// and Undo putting every byte back.

import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const TAB = '\uE004';

const notes = {
  'src/pages/guide/alpha.md': '---\ntitle: Alpha zebra\n---\nThe zebra runs.\r\nA second zebra line.\n',
  'src/pages/guide/beta.md': '---\ntitle: Beta\n---\nOne zebra here.\n',
  'src/pages/guide/gamma.md': '\uFEFF---\ntitle: Gamma\n---\nGamma keeps a zebra.\n',
};

let site;
let session;

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-search-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  mkdirSync(join(site, 'src/pages/guide'), { recursive: true });
  for (const [rel, text] of Object.entries(notes)) writeFileSync(join(site, rel), text);
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path]'), { what: 'the file tree' });
});
after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

const activeTab = () => session.execute('return document.querySelector(".vk-tab.vk-active")?.textContent?.trim() ?? null');
const editorText = () => session.execute('return document.querySelector(".cm-content")?.innerText ?? ""');

test('search everywhere finds a word and opens the hit', async () => {
  await session.press('o', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-search-dialog input'), { what: 'the search dialog' });
  await session.press('keeps a zebra');
  await waitFor(() => session.find('.vk-hit mark'), { what: 'a marked hit' });
  const heads = await session.execute('return [...document.querySelectorAll(".vk-hit-head")].map((h) => h.textContent.trim())');
  assert.deepEqual(heads, ['src/pages/guide/gamma.md']);
  await session.press(Session.ENTER);
  await waitFor(async () => (await activeTab())?.includes('Gamma'), { what: 'the hit open in a tab' });
  assert.equal(await session.find('.vk-search-dialog'), null);
});

test('quick open reaches a site file after Tab', async () => {
  await session.press('o', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-quick-open input'), { what: 'quick open' });
  await session.press(TAB);
  await session.press('astro.config');
  await waitFor(
    () => session.execute('return document.querySelector(".vk-quick-row.vk-selected .vk-quick-sub")?.textContent === "astro.config.mjs"'),
    { what: 'the site file listed' },
  );
  await session.press(Session.ENTER);
  await waitFor(async () => (await activeTab())?.includes('astro.config.mjs'), { what: 'the site file open' });
});

test('replace across the site: one match left out, an outside change left alone, Undo restores every byte', async () => {
  // Gamma is open in a tab from the first test; bring it to the front so the editor shows it.
  await session.press('o', [Session.CONTROL]);
  await session.press('Gamma');
  await session.press(Session.ENTER);
  await waitFor(async () => (await editorText()).includes('keeps a zebra'), { what: 'gamma in the editor' });

  await session.press('f', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-replace-dialog'), { what: 'the replace dialog' });
  await session.press('zebra');
  await waitFor(() => session.execute('return document.querySelectorAll(".vk-match-row").length === 5'), {
    what: 'five match rows (frontmatter included)',
  });
  await session.press(TAB);
  await session.press('okapi');
  // Leave out alpha's second body match.
  await session.execute(`
    const rows = [...document.querySelectorAll('.vk-replace-file[data-path="src/pages/guide/alpha.md"] .vk-match-row')];
    rows.find((r) => r.textContent.includes('A second'))?.querySelector('input').click();`);
  await waitFor(() => session.execute('return document.querySelector(".vk-replace-count")?.textContent.includes("5 matches in 3 files, 4 chosen")'), {
    what: 'the chosen count',
  });
  const betaOutside = '---\ntitle: Beta\n---\nOne zebra here, changed elsewhere.\n';
  writeFileSync(join(site, 'src/pages/guide/beta.md'), betaOutside);

  await session.press(Session.ENTER, [Session.CONTROL]);
  await waitFor(() => session.find('.vk-replace-report'), { what: 'the replace report' });
  const report = await session.execute('return document.querySelector(".vk-replace-report").innerText');
  assert.match(report, /Replaced 3 matches in 2 files\./);
  assert.match(report, /Left alone:\s*src\/pages\/guide\/beta\.md, because it changed after the preview\./);
  assert.equal(readFileSync(join(site, 'src/pages/guide/alpha.md'), 'utf8'), '---\ntitle: Alpha okapi\n---\nThe okapi runs.\r\nA second zebra line.\n');
  assert.equal(readFileSync(join(site, 'src/pages/guide/gamma.md'), 'utf8'), '\uFEFF---\ntitle: Gamma\n---\nGamma keeps a okapi.\n');
  await waitFor(async () => (await editorText()).includes('keeps a okapi'), { what: 'the open tab reloaded' });

  await session.execute(`[...document.querySelectorAll('.vk-replace-dialog button')].find((b) => b.textContent.trim() === 'Undo').click()`);
  await waitFor(() => session.execute('return document.querySelector(".vk-replace-report")?.innerText.includes("Put back 2 files.")'), {
    what: 'the undo report',
  });
  for (const rel of ['src/pages/guide/alpha.md', 'src/pages/guide/gamma.md']) {
    assert.deepEqual(readFileSync(join(site, rel)), Buffer.from(notes[rel]), rel);
  }
  assert.equal(readFileSync(join(site, 'src/pages/guide/beta.md'), 'utf8'), betaOutside);
  await waitFor(async () => (await editorText()).includes('keeps a zebra'), { what: 'the open tab back' });
});

test('Replace applies only the preview on screen: a find text retyped and clicked at once replaces nothing', async () => {
  await session.press(Session.ESCAPE);
  await waitFor(async () => (await session.find('.vk-replace-dialog')) === null, { what: 'the dialog closed' });
  const before = Object.fromEntries(Object.keys(notes).map((rel) => [rel, readFileSync(join(site, rel))]));
  await session.press('f', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-replace-dialog'), { what: 'the replace dialog' });
  await session.press('a', [Session.CONTROL]);
  await session.press('zebra');
  await session.press(TAB);
  await session.press('okapi');
  const button = '.vk-find-foot .vk-primary';
  await waitFor(() => session.execute(`const b = document.querySelector('${button}'); return !b.disabled && b.textContent.trim() === 'Replace 5'`), {
    what: 'Replace offered for the five zebras',
  });

  // Retype the find text and press Replace in the same moment, as fast as a script can.
  const atOnce = await session.execute(`
    const input = document.querySelector('.vk-replace-fields input');
    input.value = 'keep';
    input.dispatchEvent(new Event('input', { bubbles: true }));
    document.querySelector('${button}').click();
    return new Promise((resolve) => setTimeout(() => resolve({
      disabled: document.querySelector('${button}').disabled,
      count: document.querySelector('.vk-replace-count').textContent.trim(),
      report: document.querySelector('.vk-replace-report') !== null,
    }), 0));`);
  assert.deepEqual(atOnce, { disabled: true, count: 'Searching…', report: false });

  // Keys and a pointer click in one breath: the button is already taken away. Notices (the site's package
  // manager may be missing here) must not take the click instead.
  const rect = await session.execute(`
    document.querySelectorAll('.vk-notice-dismiss').forEach((b) => b.click());
    document.querySelector('.vk-replace-fields input').focus();
    const r = document.querySelector('${button}').getBoundingClientRect();
    return [r.x + r.width / 2, r.y + r.height / 2];`);
  assert.ok(await session.execute(`return document.elementFromPoint(arguments[0], arguments[1])?.closest('${button}') !== null`, rect), 'the pointer lands on Replace');
  await session.command('POST', '/actions', {
    actions: [
      { type: 'key', id: 'keyboard', actions: [{ type: 'keyDown', value: 's' }, { type: 'keyUp', value: 's' }, { type: 'pause' }, { type: 'pause' }] },
      {
        type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
        actions: [{ type: 'pause' }, { type: 'pause' }, { type: 'pointerMove', x: Math.round(rect[0]), y: Math.round(rect[1]) }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 }],
      },
    ],
  });
  await session.command('DELETE', '/actions');
  assert.equal(await session.find('.vk-replace-report'), null, 'nothing was replaced');
  for (const rel of Object.keys(notes)) assert.deepEqual(readFileSync(join(site, rel)), before[rel], rel);

  // Once the preview of "keeps" is painted, Replace writes exactly that preview.
  await waitFor(() => session.execute(`const b = document.querySelector('${button}'); return !b.disabled && b.textContent.trim() === 'Replace 1'`), {
    what: 'Replace offered for the preview of "keeps"',
  });
  await session.click(button);
  await waitFor(() => session.find('.vk-replace-report'), { what: 'the replace report' });
  assert.match(await session.execute('return document.querySelector(".vk-replace-report").innerText'), /Replaced 1 match in 1 file\./);
  assert.equal(readFileSync(join(site, 'src/pages/guide/gamma.md'), 'utf8'), '\uFEFF---\ntitle: Gamma\n---\nGamma okapi a zebra.\n');
  await session.execute(`[...document.querySelectorAll('.vk-replace-dialog button')].find((b) => b.textContent.trim() === 'Undo').click()`);
  await waitFor(() => session.execute('return document.querySelector(".vk-replace-report")?.innerText.includes("Put back 1 file.")'), {
    what: 'the undo report',
  });
});
