// A frame inside the app's page, here from a loopback server as a dev-server preview would be, can run
// nothing: it has no message handler, and what it posts to the app's window is not relayed.

import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { after, before, test } from 'node:test';
import { call, waitForReveal } from './page.mjs';
import { Session, isRunning, waitFor } from './webdriver.mjs';

let session;
let server;
let frameUrl;

before(async () => {
  server = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<!doctype html><title>preview</title><p>preview</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  frameUrl = `http://127.0.0.1:${server.address().port}/preview`;
  session = await Session.start();
  await waitForReveal(session, waitFor);
});

after(async () => {
  await session?.stop();
  server?.close();
});

// Keeps every text that reaches the app's page from now on in window.__arrived.
const recordArrivals = () => session.execute(`
  window.__arrived = [];
  const previous = window.__velkReceive;
  window.__velkReceive = (text) => { window.__arrived.push(text); previous?.(text); };`);

test('a loopback frame can neither see the handler nor get a call relayed', async () => {
  await recordArrivals();
  await session.execute(`
    const frame = document.createElement('iframe');
    frame.src = arguments[0];
    document.body.append(frame);`, [frameUrl]);
  const frame = await session.execute('return document.querySelector("iframe")');
  await session.command('POST', '/frame', { id: frame });
  try {
    await waitFor(() => session.execute('return document.title === "preview"'), { what: 'the frame to load' });
    assert.equal(await session.execute('return location.origin'), new URL(frameUrl).origin);
    assert.equal(await session.execute('return typeof window.webkit?.messageHandlers?.velk'), 'undefined');
    await session.execute(`
      const post = (message) => {
        parent.postMessage({ velk: 'call', text: JSON.stringify(message) }, '*');
        top.postMessage({ velk: 'call', text: JSON.stringify(message) }, 'velk://app');
      };
      post({ id: 1, shell: 'window.minimize', args: {} });
      post({ id: 2, shell: 'window.close', args: {} });
      post({ id: 3, cmd: 'reveal_window', args: {} });
      post({ id: 4, cmd: 'List_vault', args: {} });`);
  } finally {
    await session.command('POST', '/frame/parent', {});
  }
  await new Promise((resolve) => setTimeout(resolve, 1000));

  // Only answers to the frame's own ids count: the page's own calls (the update check at start, its
  // preferences write) may be answered meanwhile.
  const arrived = await session.execute('return window.__arrived');
  assert.deepEqual(arrived.filter((text) => [1, 2, 3, 4].includes(JSON.parse(text).id)), []);
  assert.ok(isRunning(session.velkPid), 'velk exited');
  assert.equal((await call(session, { shell: 'window.isVisible', args: {} })).value, true);
  assert.equal((await call(session, { shell: 'window.isMinimized', args: {} })).value, false);
  assert.equal(await session.execute('return document.visibilityState'), 'visible');
});

// A srcdoc frame would share the page's origin and could post to the bridge through its parent: it never
// loads, so no script of its own ever runs.
test('a srcdoc frame, which would share the page\'s origin, never loads', async () => {
  await recordArrivals();
  await session.execute(`
    const frame = document.createElement('iframe');
    frame.srcdoc = '<title>note html</title><script>parent.postMessage({ velk: "call", text: JSON.stringify({ id: 11, shell: "window.minimize", args: {} }) }, "*")</script>';
    frame.id = 'forger';
    document.body.append(frame);`);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  assert.notEqual(await session.execute('return document.getElementById("forger").contentDocument?.title'), 'note html');
  const arrived = await session.execute('return window.__arrived');
  assert.deepEqual(arrived.filter((text) => JSON.parse(text).id === 11), []);
  assert.equal((await call(session, { shell: 'window.isMinimized', args: {} })).value, false);
  await session.execute('document.getElementById("forger").remove()');
});
