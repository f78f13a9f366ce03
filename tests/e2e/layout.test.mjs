// The window around the editor: the file tree opens a note in a tab, the save shortcut saves it, the command
// palette runs a command by name, and a rebound shortcut works at once.

import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterEach, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const fixture = fileURLToPath(new URL('../vault/fixtures/node_modules/astro-accelerator/', import.meta.url));
// Autosave waits its longest, so a save within a moment of the shortcut is the shortcut's.
const prefs = { settings: { settingsVersion: 2, hasOnboarded: true, autosaveMs: 5000, defaultView: 'editor' } };

let session;
let site;
afterEach(async () => {
  await session?.stop();
  session = undefined;
  if (site) rmSync(site, { recursive: true, force: true });
  site = undefined;
});

const text = (css) => session.execute('return document.querySelector(arguments[0])?.textContent.trim() ?? null', [css]);
const count = (css) => session.execute('return document.querySelectorAll(arguments[0]).length', [css]);

// The note's frontmatter shows as the properties panel above its body: the caret goes where a person would
// put it to type into the body, with a click on the body's text.
const BODY_TEXT = "We couldn't find that";
async function typeInBody(words) {
  // The editor draws its lines again once the site's model is in, which may follow the note's opening: a line
  // gone between marking and clicking is looked for again.
  await waitFor(
    async () => {
      const marked = await session.execute(
        `const line = [...document.querySelectorAll('.cm-content .cm-line')].find((l) => l.textContent.includes(arguments[0]));
         if (line) line.dataset.e2eTarget = '';
         return !!line;`,
        [BODY_TEXT],
      );
      return marked && session.click('.cm-line[data-e2e-target]').then(() => true, () => false);
    },
    { what: 'the body text in the editor' },
  );
  await session.press(` ${words}`);
}

test('tree, tabs, save shortcut, palette and a rebound shortcut work together', async () => {
  // A copy of a real site, so the test may write to it.
  site = join(mkdtempSync(join(tmpdir(), 'velk-layout-')), 'site');
  cpSync(fixture, site, { recursive: true, dereference: true });
  const note = join(site, 'src/pages/404.md');
  session = await Session.start({
    args: ['--vault', site],
    files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) },
  });
  await waitForReveal(session, waitFor);

  // Top-level folders start open, deeper ones closed: open src/pages, then the note.
  await waitFor(() => session.find('[data-path="src/pages"]'), { what: 'the tree to show src/pages', timeout: 20000 });
  await session.click('[data-path="src/pages"]');
  await waitFor(() => session.find('[data-path="src/pages/404.md"]'), { what: 'the note row' });
  await session.click('[data-path="src/pages/404.md"]');
  await waitFor(async () => (await text('.vk-tab.vk-active')) === 'Not Found', { what: 'the note in the active tab' });
  await waitFor(() => session.find('[data-path="src/pages/404.md"][aria-selected="true"]'), {
    what: 'the tree row marked active',
  });

  // The save shortcut writes at once, well before autosave would.
  await typeInBody('savedbyshortcut');
  await session.press('s', [Session.CONTROL]);
  await waitFor(() => readFileSync(note, 'utf8').includes('savedbyshortcut'), { what: 'Ctrl+S to save', timeout: 3000 });

  // The palette runs a command by name: the tab bar goes, and comes back.
  await session.press('p', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-palette input'), { what: 'the command palette' });
  await session.press('toggle tab bar');
  await waitFor(async () => (await text('.vk-palette-row.vk-selected .vk-palette-name')) === 'Toggle tab bar', {
    what: 'the command to be found',
  });
  await session.press(Session.ENTER);
  await waitFor(async () => (await count('.vk-tab')) === 0, { what: 'the tab bar to hide' });
  assert.equal(await session.find('.vk-palette'), null, 'the palette closed after running');
  await session.press('p', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-palette input'), { what: 'the command palette again' });
  // The command just run is listed first, under "Recently used".
  assert.equal(await text('.vk-palette-divider'), 'Recently used');
  assert.equal(await text('.vk-palette-row.vk-selected .vk-palette-name'), 'Toggle tab bar');
  await session.press(Session.ENTER);
  await waitFor(async () => (await count('.vk-tab')) === 1, { what: 'the tab bar to come back' });

  // Rebinding save (the hotkey editor stores overrides here) takes effect at once.
  await session.execute(`localStorage.setItem('velk.hotkeys', JSON.stringify({ save: 'Ctrl+J' }))`);
  await typeInBody('savedbyrebound');
  await session.press('j', [Session.CONTROL]);
  await waitFor(() => readFileSync(note, 'utf8').includes('savedbyrebound'), { what: 'Ctrl+J to save', timeout: 3000 });
});
