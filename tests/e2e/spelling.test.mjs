// Spelling in a real note: a misspelled word fixed from the editor's own right-click menu lands on disk, and
// adding a word to the dictionary clears its underline everywhere at once.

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
const noteRel = 'src/pages/guide/spelling.md';

let site;
let session;

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-spelling-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  mkdirSync(join(site, 'src/pages/guide'), { recursive: true });
  writeFileSync(join(site, noteRel), '---\ntitle: Spelling\n---\nThe wrod is here.\n\nA zorblat and another zorblat.\n');
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path]'), { what: 'the file tree' });
  await session.press('o', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-quick-open input'), { what: 'quick open' });
  await session.press('Spelling');
  await session.press(Session.ENTER);
  await waitFor(() => session.execute('return document.querySelector(".cm-content")?.innerText.includes("wrod")'), {
    what: 'the note in the editor',
  });
});
after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

const underlined = () => session.execute('return [...document.querySelectorAll(".vk-misspelled")].map((m) => m.textContent)');

/** Right-clicks the first underlined `word` the way a mouse would: a contextmenu event at its middle. */
function rightClick(word) {
  return session.execute(
    `const mark = [...document.querySelectorAll('.vk-misspelled')].find((m) => m.textContent === arguments[0]);
     const box = mark.getBoundingClientRect();
     const x = box.left + box.width / 2, y = box.top + box.height / 2;
     mark.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: x, clientY: y, button: 2 }));`,
    [word],
  );
}

const menuLabels = () => session.execute('return [...document.querySelectorAll(".vk-menu button")].map((b) => b.textContent.trim())');
const clickMenu = (label) =>
  session.execute('[...document.querySelectorAll(".vk-menu button")].find((b) => b.textContent.trim() === arguments[0]).click()', [label]);

test('a misspelled word is fixed from the menu and the file holds the fix', async () => {
  await waitFor(async () => (await underlined()).includes('wrod'), { what: 'the underline under wrod' });
  assert.deepEqual(await underlined(), ['wrod', 'zorblat', 'zorblat']);
  // Drawn as a wavy underline (a style WebKit cannot read is silently dropped).
  assert.deepEqual(
    await session.execute('const s = getComputedStyle(document.querySelector(".vk-misspelled")); return [s.textDecorationLine, s.textDecorationStyle]'),
    ['underline', 'wavy'],
  );
  await rightClick('wrod');
  await waitFor(async () => (await menuLabels()).includes('word'), { what: 'the suggestions' });
  const labels = await menuLabels();
  assert.ok(labels.includes('Add “wrod” to dictionary'), labels.join(', '));
  assert.ok(labels.includes('Paste'));
  await clickMenu('word');
  await waitFor(() => readFileSync(join(site, noteRel), 'utf8').includes('The word is here.'), { what: 'the autosave' });
});

test('adding a word to the dictionary clears every underline of it', async () => {
  await waitFor(async () => JSON.stringify(await underlined()) === '["zorblat","zorblat"]', { what: 'only zorblat underlined' });
  await rightClick('zorblat');
  await waitFor(async () => (await menuLabels()).includes('Add “zorblat” to dictionary'), { what: 'the dictionary entry' });
  await clickMenu('Add “zorblat” to dictionary');
  await waitFor(async () => (await underlined()).length === 0, { what: 'no underline left' });
});

test('Copy, Paste and Cut from the menu go through the clipboard', async () => {
  const view = 'document.querySelector(".cm-content").cmTile.view';
  /** Selects `length` characters from the first `text` plus `offset` (a cursor when `length` is 0). */
  const select = (text, offset, length) =>
    session.execute(`const v = ${view}; const at = v.state.doc.toString().indexOf(arguments[0]) + arguments[1];
      v.dispatch({ selection: { anchor: at, head: at + arguments[2] } }); v.focus(); return at;`, [text, offset, length]);
  const rightClickAt = (pos) =>
    session.execute(`const v = ${view}; const c = v.coordsAtPos(arguments[0]);
      v.contentDOM.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: c.left + 1, clientY: (c.top + c.bottom) / 2, button: 2 }));`, [pos]);
  const useMenu = async (pos, label) => {
    await rightClickAt(pos);
    await waitFor(async () => (await menuLabels()).includes(label), { what: `"${label}" in the menu` });
    await clickMenu(label);
    await waitFor(async () => (await menuLabels()).length === 0, { what: 'the menu closed' });
  };

  const another = await select('another', 0, 8);
  await useMenu(another + 3, 'Copy');
  await useMenu(await select('here.', 5, 0), 'Paste');
  await waitFor(() => readFileSync(join(site, noteRel), 'utf8').includes('here.another '), { what: 'the pasted text saved' });
  const cut = await select('and another', 4, 8);
  await useMenu(cut + 3, 'Cut');
  await waitFor(() => readFileSync(join(site, noteRel), 'utf8').includes('zorblat and zorblat.'), { what: 'the cut saved' });
});
