// The window shows its first frame while the interface behind it still loads: keys typed from the moment it
// shows are held, not lost. A shortcut typed then still runs once the interface is there, the text typed after
// it lands in the field the shortcut opened, and Enter in that field acts as it would.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { writeTree } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

let session;
let folder;
afterEach(async () => {
  await session?.stop();
  session = undefined;
  if (folder) rmSync(folder, { recursive: true, force: true });
});

test('a shortcut and the text after it, typed as the window shows, open the entry they name', async () => {
  folder = mkdtempSync(join(tmpdir(), 'velk-startup-keys-'));
  // Enough notes that reading their index takes a while after the window shows.
  const files = { 'notes/zebra-crossing.md': '---\ntitle: Zebra crossing\n---\n\nStripes.\n' };
  for (let i = 0; i < 300; i++) files[`notes/topic-${i}/note-${i}.md`] = `---\ntitle: Note ${i}\n---\n\n${'Words of the note. '.repeat(40)}\n`;
  writeTree(folder, files);
  session = await Session.start({
    files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${folder}`],
  });
  await waitForReveal(session, waitFor);

  // Typed at once: quick open, the start of a title, Enter.
  await session.press('o', [Session.CONTROL]);
  await session.press('zebra');
  await session.press(Session.ENTER);

  await waitFor(async () => (await session.execute(`return document.querySelector('.vk-tab.vk-active')?.textContent.trim() ?? null`)) === 'Zebra crossing', {
    what: 'the entry named by the keys in the active tab', timeout: 30000,
  });
  assert.equal(await session.execute(`return !!document.querySelector('.vk-quick-open')`), false, 'quick open closed on Enter');
  await waitFor(() => session.execute(`return [...document.querySelectorAll('.cm-content .cm-line')].some((l) => l.textContent.includes('Stripes.'))`), {
    what: 'the entry in the editor',
  });
});
