// Screenshots of the Xvfb screen for a person to look at, written only when VELK_SHOTS names a folder.
// WebDriver's own screenshot can wait forever on a settled page, so the X server is asked directly.

import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.env.VELK_SHOTS;

/** Saves the screen, or the X window `window` (Xvfb shows a GTK dialog's area of the screen as black, so a
 * dialog is taken as its own window), as `<name>.png` in the folder VELK_SHOTS names; does nothing without
 * it. A screen that cannot be taken is reported, never a test failure. */
export function screenshot(name, window = 'root') {
  if (!folder) return;
  mkdirSync(folder, { recursive: true });
  try {
    execFileSync('import', ['-window', window, join(folder, `${name}.png`)], { stdio: 'ignore', timeout: 30000 });
  } catch (error) {
    console.warn(`no screenshot ${name}: ${error.message}`);
  }
}
