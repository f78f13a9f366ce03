// The onboarding dialog of a first start takes the keyboard: its primary button has the focus, Tab stays
// inside, Enter goes on (even after a click outside it), Escape does nothing, and the last step closes it.

import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';

const TAB = '\uE004';

let session;
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const title = () => session.execute(`return document.querySelector('#vk-onboarding-title')?.textContent ?? null`);
const focus = () => session.execute(`const a = document.activeElement;
  return { inside: !!a?.closest('[aria-labelledby="vk-onboarding-title"]'), text: a?.textContent.trim() ?? '' };`);

async function step(name) {
  await waitFor(async () => (await title()) === name, { what: `the step ${name}` });
}

test('the onboarding dialog takes the keyboard from the start', async () => {
  session = await Session.start();
  await waitForReveal(session, waitFor);
  await step('Welcome to Velk');
  await waitFor(async () => (await focus()).text === 'Next', { what: 'the focus on Next' });
  screenshot('onboarding-first-step');

  await session.press(Session.ENTER);
  await step('Appearance');
  for (let i = 0; i < 25; i++) await session.press(TAB);
  assert.equal((await focus()).inside, true, 'Tab stays in the dialog');
  await session.press(Session.ESCAPE);
  assert.equal(await title(), 'Appearance', 'Escape does nothing');

  // A click on the backdrop takes the focus from the dialog; Enter still goes on, and Tab comes back into it.
  await session.command('POST', '/actions', { actions: [{ type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' }, actions: [
    { type: 'pointerMove', x: 6, y: 300, origin: 'viewport' }, { type: 'pointerDown', button: 0 }, { type: 'pointerUp', button: 0 },
  ] }] });
  await session.command('DELETE', '/actions');
  await session.press(Session.ENTER);
  await step('Editing');
  await session.press(TAB);
  assert.equal((await focus()).inside, true, 'Tab brings the focus back');

  // Enter on a switch goes on too; on the last step it starts writing.
  await session.execute(`document.querySelector('[aria-labelledby="vk-onboarding-title"] input').focus()`);
  await session.press(Session.ENTER);
  await step('Home');
  await session.press(Session.ENTER);
  await step('All set.');
  await waitFor(async () => (await focus()).text === 'Start writing', { what: 'the focus on Start writing' });
  await session.press(Session.ENTER);
  await waitFor(async () => (await title()) === null, { what: 'the dialog to close' });
  await waitFor(() => JSON.parse(readFileSync(join(session.home, 'data/dev.velk.Velk/velk-prefs.json'), 'utf8')).settings?.hasOnboarded === true, {
    what: 'onboarding kept as done',
  });
});
