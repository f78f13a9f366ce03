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

for (const address of ['file:///etc/hostname', 'data:text/html,<title>elsewhere</title>', 'about:blank', 'about:srcdoc', 'velk://other/index.html']) {
  test(`the main frame is not sent to ${address}`, async () => {
    await session.execute('window.__stillHere = true; location.href = arguments[0];', [address]);
    await sleep(700);
    assert.equal(await session.execute('return location.href'), 'velk://app/index.html');
    assert.equal(await session.execute('return window.__stillHere === true'), true, 'the page was reloaded');
    // And the bridge still answers.
    assert.equal((await call(session, { shell: 'app.getName' })).value, 'Velk');
  });
}

// A frame of the page's own origin could post to the bridge through its parent: srcdoc, blob and data
// frames never load, sandboxed or not; an empty frame stays empty.
test('no frame of the page\'s own origin loads: srcdoc, blob and data frames are refused', async () => {
  const titles = await session.executeAsync(`
    const done = arguments[0];
    const blob = URL.createObjectURL(new Blob(['<title>blob</title>'], { type: 'text/html' }));
    const kinds = [{}, { srcdoc: '<title>srcdoc</title>' }, { srcdoc: '<title>sandboxed</title>', sandbox: 'allow-scripts' },
      { src: blob }, { src: 'data:text/html,<title>data</title>' }];
    const frames = kinds.map((attributes) => {
      const frame = document.createElement('iframe');
      for (const [name, value] of Object.entries(attributes)) frame.setAttribute(name, value);
      document.body.append(frame);
      return frame;
    });
    setTimeout(() => done(frames.map((frame) => {
      try {
        return frame.contentDocument?.title ?? null;
      } catch {
        return 'unreachable';
      }
    })), 700);`);
  // A refused frame keeps its first empty document; none shows the title it was given.
  for (const title of titles) assert.ok(title === '' || title === null || title === 'unreachable', String(titles));
  assert.equal((await call(session, { shell: 'app.getName' })).value, 'Velk');
});

test('a page cannot open a second window', async () => {
  const opened = await session.execute('return window.open("velk://app/index.html") === null');
  await sleep(300);
  assert.equal(opened, true);
  assert.equal((await session.command('GET', '/window/handles')).length, 1);
});
