// The autosave timer: one pending save at a time, for the document in view. Every change restarts it; the
// delay is the `autosaveMs` setting, 900 ms when it is unset or 0, held between 300 and 5,000 ms.
import { pathKey } from '../shell/paths';

export const AUTOSAVE_DEFAULT_MS = 900;

/** The autosave delay for a stored `autosaveMs` value. */
export function autosaveDelay(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value === 0) return AUTOSAVE_DEFAULT_MS;
  return Math.min(5000, Math.max(300, value));
}

/** One autosave timer over a save handler; `delay` is read at every restart. */
export function createAutosave(delay: () => number) {
  let pending: string | null = null;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let handler: (path: string) => void = () => {};

  function stop() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pending = null;
  }

  return {
    /** Sets the function a due save calls. */
    setHandler(save: (path: string) => void) {
      handler = save;
    },
    /** After a change: cancels the pending save and, when the document is dirty, starts a new one. */
    changed(path: string, dirty: boolean) {
      stop();
      if (!dirty) return;
      pending = path;
      timer = setTimeout(() => {
        const due = pending;
        stop();
        if (due !== null) handler(due);
      }, delay());
    },
    /** Cancels the pending save when it is for `path` (or any pending save without a path). */
    cancel(path?: string) {
      if (pending !== null && (path === undefined || pathKey(pending) === pathKey(path))) stop();
    },
    /** Saves the pending document now, if there is one. */
    flush() {
      const due = pending;
      stop();
      if (due !== null) handler(due);
    },
    /** The path whose save is pending, or null. */
    pendingPath: () => pending,
  };
}
