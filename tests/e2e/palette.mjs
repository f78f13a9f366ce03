// Running a command from the command palette as a person would: Ctrl+P, part of its name, Enter.

import { Session, waitFor } from './webdriver.mjs';

/** Opens the palette, types `typed` and runs the command once the one named `name` is selected. */
export async function runFromPalette(session, typed, name) {
  await session.press('p', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-palette input'), { what: 'the command palette' });
  await session.press(typed);
  await waitFor(async () => (await session.execute(
    `return document.querySelector('.vk-palette-row.vk-selected .vk-palette-name')?.textContent`)) === name, { what: `the command ${name}` });
  await session.press(Session.ENTER);
}
