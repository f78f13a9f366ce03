// Closing the window: the window waits while every dirty entry is saved, at most 5 s; what is still unsaved
// then is kept as a recovery copy. Text that could be neither saved nor copied keeps the window open until the
// user says to close without it. Preferences waiting to be written are written.
import { listen, shellCall } from '../lib/bridge';
import { confirm } from '../shell/notices';
import * as editor from '../editor';
import { saveAllDirty } from './saving';
import { COPY_FAILED, fileNameOf, sendRecovery } from './recovery';
import { prefs } from '../settings/prefs';

/** How long closing waits for the saves. */
export const CLOSE_SAVE_MS = 5000;

/** Saves what it can within the limit and backs up the rest, then lets the window close. When some text could
 * be neither saved nor copied, the window stays (`keepOpen`) and the user is asked first. */
export async function saveBeforeClose(
  close: () => Promise<unknown> = () => shellCall('window.closeSaved'),
  keepOpen: () => Promise<unknown> = () => shellCall('window.cancelClose'),
): Promise<void> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const limit = new Promise<void>((resolve) => (timer = setTimeout(resolve, CLOSE_SAVE_MS)));
  await Promise.race([saveAllDirty().catch(() => {}), limit]);
  clearTimeout(timer);
  // A preference changed a moment ago is still waiting for its gathered write.
  await prefs.flushPrefs();
  const unkept: string[] = [];
  for (const path of editor.dirtyDocuments()) {
    if (!(await sendRecovery('backup', path))) unkept.push(path);
  }
  if (unkept.length > 0) {
    await keepOpen().catch(() => {});
    const names = unkept.map(fileNameOf).join(', ');
    const sure = await confirm(`${names} could not be saved. ${COPY_FAILED}`, {
      title: 'Unsaved text', okLabel: 'Close without it', danger: true,
    });
    if (!sure) return;
  }
  await close().catch(() => {});
}

/** Asks the window to hold every close until the page has saved; answers how to stop listening. */
export function guardWindowClose(): () => void {
  const stop = listen('close-requested', () => void saveBeforeClose());
  void shellCall('window.guardClose').catch(() => {});
  return stop;
}
