// The editor as a person uses it: in a note of a real site, type a heading and bold text; away from the
// cursor the heading shows rendered (its "#" hidden), and the file on disk holds the Markdown.

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { caretToEnd, openTreeNote } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const notePath = 'src/pages/search.md';
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';

let site;
let session;

before(() => {
  // A copy, so the fixture stays as installed; a real folder, as the app wants.
  site = mkdtempSync(join(tmpdir(), 'velk-editor-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
});
after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

/** Opens the note from the tree. */
const openNote = (s, rel) => openTreeNote(s, waitFor, rel);


/** A fresh app on the site (onboarding done) with the note open; an earlier test's app is stopped first. */
async function openSiteAtNote() {
  await session?.stop();
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await openNote(session, notePath);
}

const END = '\uE010';
const UP = '\uE013';
const HOME = '\uE011';

test('a typed heading renders away from the cursor and the file holds the Markdown', async () => {
  const file = join(site, notePath);
  const before = readFileSync(file, 'utf8');
  await openSiteAtNote();
  await caretToEnd(session);
  await session.press(`${Session.ENTER}${Session.ENTER}# Fresh heading${Session.ENTER}${Session.ENTER}Some `);
  await session.press('b', [Session.CONTROL]);
  await session.press(`bold${END} words.`);

  const heading = () =>
    session.execute(`
      const line = [...document.querySelectorAll('.cm-line.cm-line-h1')].find((l) => l.textContent.includes('Fresh heading'));
      return line ? line.textContent : null;`);
  // The caret sits two lines below: the heading's marks are hidden.
  await waitFor(async () => (await heading()) === 'Fresh heading', { what: 'the rendered heading' });
  // The caret is on the bold text's line but outside the span: its marks are hidden too.
  const boldShown = await session.execute(
    `return [...document.querySelectorAll('.cm-line')].find((l) => l.textContent.includes('words.'))?.textContent`,
  );
  assert.equal(boldShown, 'Some bold words.');

  await waitFor(() => readFileSync(file, 'utf8').includes('words.'), { what: 'the autosave' });
  assert.equal(readFileSync(file, 'utf8'), `${before}\n\n# Fresh heading\n\nSome **bold** words.`);

  // Back on the heading line its marks show again.
  await session.press(`${UP}${UP}`);
  await waitFor(async () => (await heading()) === '# Fresh heading', { what: 'the heading source at the cursor' });
});

test('a text snippet run from the palette wraps the selection and leaves the caret where it says', async () => {
  const file = join(site, notePath);
  const before = readFileSync(file, 'utf8');
  await openSiteAtNote();
  // A click on the tree row leaves the keyboard in the note.
  await waitFor(() => session.execute(`return document.activeElement?.classList.contains('cm-content')`), {
    what: 'the editor to have the focus',
  });
  await caretToEnd(session);
  await session.press(`${Session.ENTER}${Session.ENTER}Mind the step`);
  await session.press(HOME, [Session.SHIFT]);

  await session.press('p', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-palette input'), { what: 'the command palette' });
  await session.press('callout: warning');
  const selected = () =>
    session.execute(`return document.querySelector('.vk-palette-row.vk-selected .vk-palette-name')?.textContent`);
  await waitFor(async () => (await selected()) === 'Insert: Callout: warning', { what: 'the snippet command' });
  await session.press(Session.ENTER);
  await session.press('!');

  const expected = `${before}\n\n> [!warning]\n> Mind the step!\n`;
  await waitFor(() => readFileSync(file, 'utf8') === expected, { what: 'the snippet on disk' });
});
