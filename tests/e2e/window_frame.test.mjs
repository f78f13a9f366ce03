// The main window comes back at its saved frame, clamped to the screen (its default size too, on a small
// screen), and writes it when it closes, or when Velk is told to end.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { openTreeNote, waitForReveal } from './page.mjs';
import { runFromPalette } from './palette.mjs';
import { writeTree } from './site-files.mjs';
import { Session, isRunning, waitFor } from './webdriver.mjs';

const framePath = 'data/dev.velk.Velk/velk-window.json';
// The test's X server has one 1920 x 1080 screen.
const screen = { width: 1920, height: 1080 };

let session;
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const rows = [
  ['a frame larger than the screen is clamped to it',
    { x: 0, y: 0, width: 3000, height: 2000, maximized: false }, [screen.width, screen.height]],
  ['a frame that fits opens at its size', { x: 40, y: 30, width: 1000, height: 700, maximized: false }, [1000, 700]],
  ['a width that is not a number falls back to the default size',
    { x: 0, y: 0, width: 'wide', height: 700, maximized: false }, [1360, 860]],
  ['a width below 100 falls back to the default size', { x: 0, y: 0, width: 99.5, height: 700, maximized: false }, [1360, 860]],
];

for (const [name, frame, size] of rows) {
  test(name, async () => {
    session = await Session.start({ files: { [framePath]: JSON.stringify(frame) } });
    await waitForReveal(session, waitFor);
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, size);
  });
}

test('closing the window writes its frame', async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
  const pid = session.velkPid;
  await session.closeWindow().catch(() => {});
  await waitFor(() => !isRunning(pid), { what: 'velk to exit' });
  const file = join(session.home, framePath);
  assert.ok(existsSync(file), 'no frame was written');
  const saved = JSON.parse(readFileSync(file, 'utf8'));
  assert.deepEqual(Object.keys(saved), ['x', 'y', 'width', 'height', 'maximized']);
  assert.deepEqual([saved.width, saved.height, saved.maximized], [1360, 860, false]);
});

/** A screen of its own, `size` ("1280x800"), on a new X server; answers its display and how to stop it. */
async function smallScreen(size) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', `${size}x24`, '-nolisten', 'tcp'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let number = '';
  await waitFor(() => new Promise((resolve) => {
    const chunk = server.stdio[3].read();
    if (chunk) number += chunk.toString();
    resolve(number.includes('\n'));
  }), { what: 'the X server to start' });
  return { display: `:${number.trim()}`, stop: () => server.kill('SIGTERM') };
}

test('without a saved frame the window fits a screen smaller than its default size', async () => {
  const screenSmall = await smallScreen('1280x800');
  try {
    session = await Session.start({ env: { DISPLAY: screenSmall.display } });
    await waitForReveal(session, waitFor);
    const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
    assert.deepEqual(inner, [1280, 800]);
  } finally {
    await session?.stop();
    session = undefined;
    screenSmall.stop();
  }
});

test('told to end, Velk writes unsaved text, a preference changed a moment before and its frame first', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'velk-end-'));
  try {
    writeTree(folder, { 'notes/first.md': '# First\n\nHello.\n' });
    const prefs = { settings: { settingsVersion: 2, hasOnboarded: true, defaultView: 'editor', autosaveMs: 5000 } };
    session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: ['--vault', folder] });
    await openTreeNote(session, waitFor, 'notes/first.md');
    await session.execute('const v = document.querySelector(".cm-content").cmTile.view; v.focus(); v.dispatch({ selection: { anchor: v.state.doc.length } });');
    await session.press('Unsaved words.');
    // A word goal is written with the preferences' gathered write, 200 ms later.
    await runFromPalette(session, 'word goal', 'Set word goal');
    await waitFor(() => session.find('.vk-input'), { what: 'the word goal prompt' });
    await session.press('750');
    await session.press(Session.ENTER);
    const pid = session.velkPid;
    process.kill(pid, 'SIGTERM');
    await waitFor(() => !isRunning(pid), { what: 'velk to end' });

    assert.match(readFileSync(join(folder, 'notes/first.md'), 'utf8'), /Unsaved words\./);
    const saved = JSON.parse(readFileSync(join(session.home, 'data/dev.velk.Velk/velk-prefs.json'), 'utf8'));
    assert.deepEqual(Object.values(saved.wordGoals ?? {}).map((goals) => Object.values(goals)), [[750]]);
    assert.ok(existsSync(join(session.home, framePath)), 'the frame was written');
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
});
