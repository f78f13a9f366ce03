// Links while writing in a real window: "[[" completion writes a standard Markdown link to disk, a link to an
// anchor no heading gives is marked while one to a real heading is not, and a link to a page a routed
// collection does not have is marked while its listing pages and files are not.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { caretToEnd, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';

let site;
let session;

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-links-site-'));
  mkdirSync(join(site, 'guide'));
  writeFileSync(join(site, 'guide/alpha.md'), '---\ntitle: Alpha Guide\n---\nThe first guide.\n');
  writeFileSync(join(site, 'linking.md'), [
    '---', 'title: Linking', '---', 'Links to the guide follow.', '',
    'See [old](/guide/old-post), [alpha](/guide/alpha/), [page two](/guide/2), [feed](/guide/feed.xml) and [away](/elsewhere/x).', '',
  ].join('\n'));
  writeFileSync(join(site, 'writing.md'), '---\ntitle: Writing\n---\n## Setup\n\nSee [this](#setup) and [that](#set-up).\n\nLink: ');
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="writing.md"]'), { what: 'the file tree' });
  await session.click('[data-path="writing.md"]');
  await waitFor(() => session.execute('return document.querySelector(".cm-content")?.innerText.includes("Link:")'), {
    what: 'the note in the editor',
  });
});
after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

test('a link to an anchor no heading gives is marked, one to a real heading is not', async () => {
  const marks = () => session.execute('return [...document.querySelectorAll(".cm-vk-broken-link")].map((m) => [m.textContent, m.title])');
  await waitFor(async () => (await marks()).length > 0, { what: 'a broken-link mark' });
  assert.deepEqual(await marks(), [['that', 'No heading on this page has this anchor, so the link goes nowhere.']]);
});

test('"[[" completion lands on disk as a Markdown link', async () => {
  await caretToEnd(session);
  await session.press('[[alph');
  await waitFor(() => session.execute('return [...document.querySelectorAll(".cm-tooltip-autocomplete li")].map((li) => li.textContent).join("|")'), {
    what: 'the completion list',
  });
  const options = await session.execute('return [...document.querySelectorAll(".cm-tooltip-autocomplete li")].map((li) => li.textContent)');
  assert.deepEqual(options, ['Alpha Guide/guide/alpha/']);
  // The list takes Enter only once it has been up a moment (a key pressed as it opens is meant for the text).
  await new Promise((resolve) => setTimeout(resolve, 300));
  await session.press(Session.ENTER);
  await waitFor(() => readFileSync(join(site, 'writing.md'), 'utf8').endsWith('Link: [Alpha Guide](/guide/alpha/)'), {
    timeout: 5000,
    what: 'the link saved',
  });
});

test('the link picker inserts a link to the chosen entry in place of the selection', async () => {
  await caretToEnd(session);
  await session.press(' and more');
  // Select the word "more" just typed.
  for (let i = 0; i < 4; i++) await session.press('\uE012', [Session.SHIFT]);
  await session.press('k', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-link-picker input'), { what: 'the link picker' });
  assert.equal(await session.execute('return document.querySelector(".vk-link-picker input").placeholder'), 'Link “more” to content');
  await session.press('alph');
  await waitFor(() => session.execute('return document.querySelector(".vk-link-row.vk-selected .vk-link-detail")?.textContent === "/guide/alpha/"'), {
    what: 'the entry with its page address',
  });
  await session.press(Session.ENTER);
  await waitFor(() => readFileSync(join(site, 'writing.md'), 'utf8').endsWith(' and [more](/guide/alpha/)'), { what: 'the link saved' });
  assert.equal(await session.find('.vk-link-picker'), null);
});

test('a link to a missing page of a routed collection is marked', async () => {
  await session.click('[data-path="linking.md"]');
  await waitFor(() => session.execute('return document.querySelector(".cm-content")?.innerText.includes("Links to the guide")'), {
    what: 'the linking note in the editor',
  });
  const marks = () => session.execute('return [...document.querySelectorAll(".cm-vk-broken-link")].map((m) => [m.textContent, m.title])');
  await waitFor(async () => (await marks()).length > 0, { what: 'a broken-link mark' });
  assert.deepEqual(await marks(), [['old', 'No page on your site has this address. It may have been renamed or deleted.']]);
});
