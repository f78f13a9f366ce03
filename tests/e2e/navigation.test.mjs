// The main frame stays on the app: whatever address the page is sent to, it is still velk://app/.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { call, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

let session;
before(async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
});
after(() => session?.stop());

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

for (const address of ['file:///etc/hostname', 'data:text/html,<title>elsewhere</title>', 'about:blank', 'velk://other/index.html']) {
  test(`the main frame is not sent to ${address}`, async () => {
    await session.execute('window.__stillHere = true; location.href = arguments[0];', [address]);
    await sleep(700);
    assert.equal(await session.execute('return location.href'), 'velk://app/index.html');
    assert.equal(await session.execute('return window.__stillHere === true'), true, 'the page was reloaded');
    // And the bridge still answers.
    assert.equal((await call(session, { shell: 'app.getName' })).value, 'Velk');
  });
}

test('frames inside the page still load: empty, srcdoc and blob frames', async () => {
  const titles = await session.executeAsync(`
    const done = arguments[0];
    const blob = URL.createObjectURL(new Blob(['<title>blob</title>'], { type: 'text/html' }));
    const frames = [{}, { srcdoc: '<title>srcdoc</title>' }, { src: blob }].map((attributes) => {
      const frame = document.createElement('iframe');
      Object.assign(frame, attributes);
      document.body.append(frame);
      return frame;
    });
    setTimeout(() => done(frames.map((frame) => frame.contentDocument?.title)), 700);`);
  assert.deepEqual(titles, ['', 'srcdoc', 'blob']);
});

test('a page cannot open a second window', async () => {
  const opened = await session.execute('return window.open("velk://app/index.html") === null');
  await sleep(300);
  assert.equal(opened, true);
  assert.equal((await session.command('GET', '/window/handles')).length, 1);
});
