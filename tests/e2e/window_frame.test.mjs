// The main window comes back at its saved frame, clamped to the screen, and writes it when it closes.

import assert from 'node:assert/strict';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { waitForReveal } from './page.mjs';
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
