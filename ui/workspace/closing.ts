// Closing the window: the window waits while every dirty entry is saved, at most 5 s; what is still unsaved
// then is kept as a recovery copy, and preferences waiting to be written are written.
import { listen, shellCall } from '../shell/bridge';
import * as editor from '../editor';
import { saveAllDirty } from './saving';
import { sendRecovery } from './recovery';
import { prefs } from '../settings/prefs';

/** How long closing waits for the saves. */
export const CLOSE_SAVE_MS = 5000;

/** Saves what it can within the limit, backs up the rest, and lets the window close. */
export async function saveBeforeClose(close: () => Promise<unknown> = () => shellCall('window.closeSaved')): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, CLOSE_SAVE_MS)));
  await Promise.race([saveAllDirty().catch(() => {}), limit]);
  clearTimeout(timer);
  for (const path of editor.dirtyDocuments()) await sendRecovery('backup', path);
  // A preference changed a moment ago is still waiting for its gathered write.
  await prefs.flushPrefs();
  await close().catch(() => {});
}

/** Asks the window to hold every close until the page has saved; answers how to stop listening. */
export function guardWindowClose(): () => void {
  const stop = listen('close-requested', () => void saveBeforeClose());
  void shellCall('window.guardClose').catch(() => {});
  return stop;
}
