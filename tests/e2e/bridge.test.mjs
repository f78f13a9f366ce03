// Calls from the app's own page reach the core and the window shell, and every call is answered once.

import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { call, postCalls, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

let session;
before(async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
});
after(() => session?.stop());

const cases = [
  { name: 'a sync command answers its value', message: { cmd: 'reveal_window', args: {} }, value: null },
  { name: 'a shell call answers its value', message: { shell: 'app.getVersion', args: {} }, value: '0.1.31' },
  { name: 'the app name', message: { shell: 'app.getName' }, value: 'Velk' },
  { name: 'a name differing in case is not found', message: { cmd: 'List_vault', args: {} }, error: 'Command List_vault not found' },
  { name: 'an unknown shell call', message: { shell: 'window.fly', args: {} }, error: 'Shell call window.fly not found' },
  {
    // list_vault runs on the worker pool, so this answer crosses from a pool thread.
    name: 'an async command refusing its arguments',
    message: { cmd: 'list_vault', args: { path: 5 } },
    error: /^invalid args `path` for command `list_vault`: /,
  },
  {
    name: 'a shell call refusing its arguments',
    message: { shell: 'window.setFullscreen', args: { fullscreen: 'yes' } },
    error: /^invalid args `fullscreen` for shell call `window.setFullscreen`: /,
  },
  { name: 'a call naming nothing', message: { args: {} }, error: 'The call names no command.' },
];

for (const { name, message, value, error } of cases) {
  test(name, async () => {
    const answer = await call(session, message);
    if (error === undefined) {
      assert.equal(answer.ok, true, answer.error);
      assert.deepEqual(answer.value, value);
    } else {
      assert.equal(answer.ok, false);
      if (error instanceof RegExp) assert.match(answer.error, error);
      else assert.equal(answer.error, error);
    }
  });
}

test('many calls at once are each answered exactly once', async () => {
  const ids = Array.from({ length: 60 }, (_, index) => 5000 + index);
  const texts = ids.map((id) =>
    JSON.stringify(id % 3 === 0
      ? { id, cmd: 'list_vault', args: { path: id } }
      : id % 3 === 1
        ? { id, shell: 'app.getName', args: {} }
        : { id, cmd: 'No_such_command', args: {} }),
  );
  const answers = await postCalls(session, texts, ids, 500);
  assert.deepEqual(answers.map((answer) => answer.id).sort(), ids);
});

test('messages that are not calls from this page get no answer', async () => {
  const answers = await session.executeAsync(
    `const done = arguments[0];
     const seen = [];
     const previous = window.__velkReceive;
     window.__velkReceive = (text) => seen.push(text);
     const text = JSON.stringify({ id: 7001, shell: 'app.getName', args: {} });
     window.postMessage({ velk: 'other', text }, '*');
     window.postMessage({ velk: 'call', text: { id: 7002 } }, '*');
     window.postMessage(text, '*');
     setTimeout(() => { window.__velkReceive = previous; done(seen); }, 500);`,
  );
  assert.deepEqual(answers, []);
});

test("the page's own scripts cannot reach the message handler directly", async () => {
  assert.equal(await session.execute('return typeof window.webkit?.messageHandlers?.velk'), 'undefined');
});
