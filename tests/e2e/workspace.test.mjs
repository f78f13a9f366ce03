// The window as a person uses it: a site opened with --vault, a note opened from the tree, typing saved to
// disk by the autosave (also while typing never pauses), and another program's edit reloading the clean tab.

import assert from 'node:assert/strict';
import { existsSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, isRunning, waitFor } from './webdriver.mjs';
import { blogSite } from './site-files.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const onboarded = (settings = {}) => ({
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, ...settings } }),
});

let site;
let note;
let session;

before(() => {
  ({ site, note } = blogSite());
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const editorText = (s) =>
  s.execute(`const el = document.querySelector('.cm-content'); return el ? ('value' in el ? el.value : el.innerText) : null;`);

async function openNote(s) {
  await waitForReveal(s, waitFor);
  // Open the folders down to the note, as a person would.
  const row = await waitFor(async () => {
    if (await s.find('[data-path$="blog/hello.md"]')) return '[data-path$="blog/hello.md"]';
    const closed = await s.find('[aria-expanded="false"]');
    if (closed) await s.click('[aria-expanded="false"]');
    return null;
  }, { what: 'the tree row', interval: 200 });
  await s.click(row);
  await waitFor(async () => (await editorText(s))?.includes('Hello'), { what: 'the note in the editor' });
  await waitFor(() => s.execute('return !!document.querySelector(".vk-tab.vk-active")'), { what: 'the active tab' });
  // The caret goes to the end of the note, where a person would start typing.
  await s.execute(`const el = document.querySelector('.cm-content'); el.focus();
    if ('setSelectionRange' in el) el.setSelectionRange(el.value.length, el.value.length);
    else { const range = document.createRange(); range.selectNodeContents(el); range.collapse(false);
      const selection = getSelection(); selection.removeAllRanges(); selection.addRange(range); }`);
}

test('typing is saved after a pause, and an outside edit reloads the clean tab', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello world.\n');
  session = await Session.start({ files: onboarded(), args: [`--vault=${site}`] });
  await openNote(session);
  await session.press('Typed here.');
  await waitFor(() => readFileSync(note, 'utf8').includes('Typed here.'), { what: 'the typed text on disk' });
  assert.match(readFileSync(note, 'utf8'), /^---\ntitle: Hello\n---\n\nHello world\.\n/);

  // Wait until the tab is clean, then another program rewrites the file.
  await waitFor(() => session.execute('return !document.querySelector(".vk-tab.vk-active")?.textContent.includes("•")'), { what: 'a clean tab' });
  writeFileSync(note, '---\ntitle: Hello\n---\n\nRewritten by another program.\n');
  await waitFor(async () => (await editorText(session))?.includes('Rewritten by another program.'), { what: 'the reload' });
});

test('a note with CRLF line ends and a byte-order mark keeps both when edited', async () => {
  writeFileSync(note, '\uFEFF---\r\ntitle: Hello\r\n---\r\n\r\nHello CRLF.\r\n');
  session = await Session.start({ files: onboarded(), args: [`--vault=${site}`] });
  await openNote(session);
  await session.press('More.');
  await waitFor(() => readFileSync(note, 'utf8').includes('More.'), { what: 'the save' });
  assert.equal(readFileSync(note, 'utf8'), '\uFEFF---\r\ntitle: Hello\r\n---\r\n\r\nHello CRLF.\r\nMore.');
});

test('typing without a pause is saved at least every 5 s', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  // The longest autosave delay: every key comes sooner than it, so only the longest wait saves.
  session = await Session.start({ files: onboarded({ autosaveMs: 5000 }), args: [`--vault=${site}`] });
  await openNote(session);
  // Keys keep coming every 0.7 s until the note on disk holds some of them; before, it never did.
  const deadline = Date.now() + 30_000;
  while (!/Hello again\.\nx+/.test(readFileSync(note, 'utf8'))) {
    assert.ok(Date.now() < deadline, 'the note was saved while the typing went on');
    await session.press('x');
    await new Promise((resolve) => setTimeout(resolve, 700));
  }
});

test('a first start without a site shows the welcome and the onboarding', async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
  await waitFor(() => session.execute('return document.body.innerText.includes("Welcome to Velk")'), { what: 'onboarding' });
  const text = await session.execute('return document.body.innerText');
  assert.match(text, /A lean, native markdown workspace for your Astro site\./);
  assert.match(text, /Point it at a project, a repo, or any folder of markdown\./);
  await session.click('.vk-skip');
  await waitFor(() => session.execute('return !document.body.innerText.includes("Welcome to Velk")'), { what: 'onboarding to close' });
  await waitFor(() => {
    const file = join(session.home, prefsPath);
    return existsSync(file) && JSON.parse(readFileSync(file, 'utf8')).settings?.hasOnboarded === true;
  }, { what: 'hasOnboarded in the preferences' });
});

test('closing the window saves a dirty note first', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello there.\n');
  session = await Session.start({ files: onboarded({ autosaveMs: 5000 }), args: [`--vault=${site}`] });
  await openNote(session);
  await session.press('Last words.');
  const pid = session.velkPid;
  await session.closeWindow().catch(() => {});
  await waitFor(() => !isRunning(pid), { what: 'velk to exit' });
  assert.equal(readFileSync(note, 'utf8'), '---\ntitle: Hello\n---\n\nHello there.\nLast words.');
});
