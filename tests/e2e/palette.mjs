// Running a command from the command palette as a person would: Ctrl+P, part of its name, Enter.

import { Session, waitFor } from './webdriver.mjs';

/** Opens the palette, types `typed` and runs the command once the one named `name` is selected. A wait that
 * fails says what the palette held instead: what was typed into it, where the focus was and the rows shown. */
export async function runFromPalette(session, typed, name) {
  await session.press('p', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-palette input'), { what: 'the command palette' });
  await session.press(typed);
  const selectedName = () => session.execute(
    `return document.querySelector('.vk-palette-row.vk-selected .vk-palette-name')?.textContent`);
  try {
    await waitFor(async () => (await selectedName()) === name, { what: `the command ${name}` });
  } catch (error) {
    const seen = await session.execute(`return {
      typed: document.querySelector('.vk-palette input')?.value,
      focus: document.activeElement?.outerHTML.slice(0, 120),
      rows: [...document.querySelectorAll('.vk-palette-row .vk-palette-name')].slice(0, 8).map((row) => row.textContent),
    }`).catch(() => ({}));
    throw new Error(`${error.message}; the palette held ${JSON.stringify(seen)}`);
  }
  await session.press(Session.ENTER);
}
