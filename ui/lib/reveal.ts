// The main window is created hidden; the interface shows it once, as soon as its settings are applied, or
// after a fallback delay if the start stalls, and never twice.
import { invoke, shellCall } from './bridge';

/** How long after the script loads the window is shown even if the start has not finished. */
export const REVEAL_FALLBACK_MS = 4000;

type Call = (name: string, args?: Record<string, unknown>) => Promise<unknown>;

/** Builds a reveal-once function: the first call asks the core to reveal the window and, only when that
 * fails, shows and focuses it through the shell directly; later calls do nothing. */
export function createRevealOnce(core: Call = invoke, shell: Call = shellCall): () => Promise<void> {
  let done = false;
  return async () => {
    if (done) return;
    done = true;
    try {
      await core('reveal_window');
    } catch {
      await shell('window.show').catch(() => {});
      await shell('window.setFocus').catch(() => {});
    }
  };
}

/** Reveals the app's window the first time it is called. */
export const revealWindowOnce = createRevealOnce();

/** Schedules the fallback reveal; call it when the script loads. */
export function scheduleRevealFallback(reveal: () => Promise<void> = revealWindowOnce, ms = REVEAL_FALLBACK_MS): void {
  setTimeout(() => void reveal(), ms);
}
