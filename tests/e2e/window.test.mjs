// The main window: hidden until the page asks, then shown at its designed size; closing it ends velk.

import assert from 'node:assert/strict';
import { afterEach, test } from 'node:test';
import { call, waitForReveal } from './page.mjs';
import { Session, isRunning, waitFor } from './webdriver.mjs';

let session;
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

test('the window stays hidden until the page reveals it, then shows at 1360 x 860', async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
  const boot = await session.execute('return window.__velkBoot');
  assert.equal(boot?.visibilityBeforeReveal, 'hidden', 'the page was visible before it asked to be shown');

  assert.equal((await call(session, { shell: 'window.isVisible', args: {} })).value, true);
  const rect = await session.windowRect();
  assert.deepEqual([rect.width, rect.height], [1360, 860]);
  const inner = await session.execute('return [window.innerWidth, window.innerHeight]');
  assert.deepEqual(inner, [1360, 860]);
});

test("the interface's stylesheet applies", async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
  const sheets = await session.execute(
    'return [...document.styleSheets].filter((s) => s.href).map((s) => [s.href, s.cssRules.length])',
  );
  assert.ok(sheets.length > 0, 'the page links no stylesheet');
  for (const [href, rules] of sheets) assert.ok(rules > 0, `${href} was dropped`);
});

for (const [how, close] of [
  ['the driver closes the window', (session) => session.closeWindow()],
  // Posted without waiting: the answer may not outlive the page.
  ['the page asks for window.close', (session) => session.execute(
    `window.postMessage({ velk: 'call', text: JSON.stringify({ id: 1, shell: 'window.close', args: {} }) }, '*')`,
  )],
]) {
  test(`velk exits when ${how}`, async () => {
    session = await Session.start();
    await waitForReveal(session, waitFor);
    const pid = session.velkPid;
    assert.ok(isRunning(pid));
    await close(session).catch(() => {});
    await waitFor(() => !isRunning(pid), { what: `velk (pid ${pid}) to exit` });
  });
}
