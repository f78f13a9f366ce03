// Links while writing in a real window: "[[" completion writes a standard Markdown link to disk, and a link to
// an anchor no heading gives is marked while one to a real heading is not.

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
