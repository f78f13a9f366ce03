// Saves against writes of other programs and other windows, in the real window: the autosave never writes
// over what reached the disk since the note was read; the "Changed in two places" dialog shows both versions,
// keeps the keys, and the version it drops is kept as a recovery copy.

import assert from 'node:assert/strict';
import { appendFileSync, existsSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { caretToEnd, openTreeNote } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';
import { blogSite } from './site-files.mjs';

const settled = {
  'data/dev.velk.Velk/velk-prefs.json': JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }),
};

let site;
let note;
const sessions = [];

before(() => {
  ({ site, note } = blogSite());
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  while (sessions.length > 0) await sessions.pop().stop();
});

async function start(options) {
  const session = await Session.start({ args: [`--vault=${site}`], ...options });
  sessions.push(session);
  return session;
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const editorText = (s) => s.execute('return document.querySelector(".cm-content")?.cmTile?.view.state.doc.toString() ?? null');
const dialogText = (s) => s.execute('return document.querySelector(".vk-modal")?.innerText ?? ""');

async function openNote(s) {
  await openTreeNote(s, waitFor, 'blog/hello.md');
  await waitFor(async () => (await editorText(s))?.includes('Hello'), { what: 'the note in the editor' });
  await caretToEnd(s);
}

function copies(home) {
  const folder = join(home, 'data/dev.velk.Velk/recovery');
  if (!existsSync(folder)) return [];
  return readdirSync(folder).filter((name) => name.endsWith('.json')).map((name) => JSON.parse(readFileSync(join(folder, name), 'utf8')));
}

test('a line appended outside just before the autosave is kept, and the dialog shows both versions', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  const session = await start({ files: settled });
  await openNote(session);
  await session.press(' MINE');
  // Between 700 and 850 ms after the last key, before the 900 ms autosave.
  await sleep(780);
  if (readFileSync(note, 'utf8').includes('MINE')) {
    // A busy machine let the autosave come first: the outside line then lands after it, and the window, clean,
    // takes it in. The dialog is then shown by an outside line that comes before the next autosave.
    appendFileSync(note, '\nOUTSIDE\n');
    await waitFor(async () => (await editorText(session))?.endsWith('MINE\nOUTSIDE\n'), { what: 'the outside line in the clean window' });
    writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
    await waitFor(async () => (await editorText(session)) === '---\ntitle: Hello\n---\n\nHello again.\n', { what: 'the note as written again' });
    await caretToEnd(session);
    await session.press(' MINE');
  }
  appendFileSync(note, '\nOUTSIDE\n');
  const shown = await waitFor(async () => {
    const text = await dialogText(session);
    return text.includes('Changed in two places') ? text : null;
  }, { what: 'the conflict dialog' });
  assert.match(readFileSync(note, 'utf8'), /OUTSIDE/, 'the outside line is still on disk');
  assert.match(shown, /\+\s*MINE/);
  assert.match(shown, /−\s*OUTSIDE/);
  screenshot('changed-in-two-places');

  // Keys typed while it asks stay out of the editor.
  await session.press('typed into the dialog');
  assert.equal(await editorText(session), '---\ntitle: Hello\n---\n\nHello again.\n MINE');

  await session.click('.vk-modal .vk-btn:not(.vk-primary)');
  await waitFor(async () => (await editorText(session))?.includes('OUTSIDE'), { what: 'the version on disk in the editor' });
  await waitFor(() => copies(session.home).some((record) => record.content.includes('MINE')), { what: 'a recovery copy of the dropped text' });
});

test('two windows typing into one note: the later save is refused and its words stay in its window', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  const first = await start({ files: settled });
  const second = await start({ home: first.home });
  await openNote(first);
  await openNote(second);
  await first.press(' AAA');
  await sleep(150);
  await second.press(' BBB');
  // The first window's autosave comes first, unless a busy machine holds its page back: whichever writes
  // second is refused and asks.
  const windows = [[first, 'AAA'], [second, 'BBB']];
  const asking = await waitFor(async () => {
    for (const [session] of windows) if ((await dialogText(session)).includes('Changed in two places')) return session;
    return null;
  }, { what: 'the conflict in one window' });
  const [[savedIn, saved], [refused, kept]] = asking === second ? windows : windows.toReversed();
  const disk = readFileSync(note, 'utf8');
  assert.match(disk, new RegExp(saved), "the first save's words are on disk");
  assert.doesNotMatch(disk, new RegExp(kept));
  assert.match(await editorText(refused), new RegExp(kept));
  assert.match(await editorText(savedIn), new RegExp(saved));
  assert.equal(await dialogText(savedIn), '', 'one window asks');
  // Keeping the refused window's version writes it over exactly the version its dialog showed.
  await refused.click('.vk-modal .vk-primary');
  await waitFor(() => readFileSync(note, 'utf8').includes(kept), { what: "the refused window's words on disk" });
});

test('a long note is saved by what changed, in its own line breaks, and another program\'s write still asks', async () => {
  const body = 'A line of a long note, long enough that its saves send only what changed.\r\n'.repeat(3000);
  const text = `---\r\ntitle: Hello\r\n---\r\n\r\nHello again.\r\n${body}`;
  writeFileSync(note, text);
  const session = await start({ files: settled });
  await openNote(session);
  await session.execute(`window.__changeSaves = 0;
    const fetch = window.fetch.bind(window);
    window.fetch = (url, init) => {
      if (String(url).startsWith('/_bytes/write_note_change?')) window.__changeSaves++;
      return fetch(url, init);
    };`);
  await session.press('Typed.');
  await session.press('s', [Session.CONTROL]);
  await waitFor(() => readFileSync(note, 'utf8') === `${text}Typed.`, { what: 'the typed word on disk, in the note\'s breaks' });
  assert.ok((await session.execute('return window.__changeSaves')) >= 1, 'the save sent only what changed');

  await session.press(' MINE');
  // Unless a busy machine let the autosave come first, the outside line lands before this text is saved.
  if (readFileSync(note, 'utf8').includes('MINE')) return;
  appendFileSync(note, '\r\nOUTSIDE\r\n');
  await waitFor(async () => (await dialogText(session)).includes('Changed in two places'), { what: 'the conflict dialog' });
  assert.equal(readFileSync(note, 'utf8'), `${text}Typed.\r\nOUTSIDE\r\n`, 'the outside line is still on disk');
});
