// A folder another program holds (most often the site's own dev server) refuses renames and the trash for a
// moment. The file actions stop the dev server, try again a few times with growing waits, and start it again.
import { withoutVerbatim } from '../shell/notices/texts';
import { ensureDevServer, resetDevServer } from '../site/dev-server';
import { workspace } from './workspace.svelte';

/** The waits between the tries after the first busy one. */
export const BUSY_RETRY_WAITS_MS = [100, 300, 800, 1600];

const BUSY_WORDS = ['access is denied', 'being used by another process', 'in use by another program'];

/** The sentence of a rename refused because the folder is busy. */
export const BUSY_RENAME_TEXT =
  'Another program has this folder open, such as a dev server started in a terminal. Stop it and try again.';

/** How the retry reaches the dev server (tests replace it). */
export interface DevServerControl {
  /** Whether the server is running or starting. */
  active: () => boolean;
  stop: () => Promise<unknown>;
  start: () => Promise<unknown>;
}

export const devServerControl: DevServerControl = {
  active: () => workspace.dev.devStatus === 'running' || workspace.dev.devStatus === 'starting',
  stop: () => resetDevServer(),
  start: () => ensureDevServer(),
};

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  return typeof error === 'string' ? error : String(error ?? '');
}

/** Whether an error says a folder is held by another program. */
export function isFolderBusy(error: unknown): boolean {
  const lower = messageOf(error).toLowerCase();
  return BUSY_WORDS.some((word) => lower.includes(word));
}

/** The user's text for a failed rename. */
export function renameFailureText(error: unknown): string {
  return isFolderBusy(error) ? BUSY_RENAME_TEXT : withoutVerbatim(messageOf(error));
}

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

type Try<T> = { ok: true; value: T } | { ok: false; error: unknown };

/** Runs `operation`; when it is busy (a busy error, or a result `busyResult` calls busy) and the dev server is
 * running or starting, stops the server, tries again after each wait until a try is not busy, and starts the
 * server again. The last error is thrown; a busy result is returned as it is. */
export async function withBusyRetry<T>(operation: () => Promise<T>, busyResult: (value: T) => boolean = () => false): Promise<T> {
  const attempt = async (): Promise<Try<T>> => {
    try {
      return { ok: true, value: await operation() };
    } catch (error) {
      return { ok: false, error };
    }
  };
  const busy = (t: Try<T>) => (t.ok ? busyResult(t.value) : isFolderBusy(t.error));
  let result = await attempt();
  if (busy(result) && devServerControl.active()) {
    await devServerControl.stop().catch(() => {});
    for (const wait of BUSY_RETRY_WAITS_MS) {
      await sleep(wait);
      result = await attempt();
      if (!busy(result)) break;
    }
    void devServerControl.start().catch(() => {});
  }
  if (!result.ok) throw result.error;
  return result.value;
}
