// When the document in view is written: the autosave after a pause in typing, at the latest every few seconds
// while typing goes on, and a recovery copy sooner and more often, so a crash loses at most the last seconds.
import { pathKey } from '../lib/paths';

export const AUTOSAVE_DEFAULT_MS = 900;
/** While typing goes on, the document is saved at least this often. */
export const AUTOSAVE_MAX_WAIT_MS = 5000;
/** A recovery copy is written this long after the last change... */
export const BACKUP_IDLE_MS = 300;
/** ...and at least this often while changes keep coming. */
export const BACKUP_MAX_WAIT_MS = 2000;

/** The autosave delay for a stored `autosaveMs` value. */
export function autosaveDelay(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value === 0) return AUTOSAVE_DEFAULT_MS;
  return Math.min(5000, Math.max(300, value));
}

/** One timer for the document in view: every change restarts the `idle` wait, but a run never comes later
 * than `maxWait` after the first change it covers. A change for another path runs the pending one first. */
export function createPacedTimer(options: { idle: () => number; maxWait: () => number; run: (path: string) => void }) {
  let pending: string | null = null;
  let firstChange = 0;
  let timer: ReturnType<typeof setTimeout> | null = null;

  function stop() {
    if (timer !== null) clearTimeout(timer);
    timer = null;
    pending = null;
  }

  function fire() {
    const due = pending;
    stop();
    if (due !== null) options.run(due);
  }

  return {
    /** After a change: when the document is dirty, (re)starts the wait; a clean one cancels it. */
    changed(path: string, dirty: boolean) {
      if (pending !== null && pathKey(pending) !== pathKey(path)) fire();
      if (!dirty) {
        stop();
        return;
      }
      const now = Date.now();
      if (pending === null) firstChange = now;
      if (timer !== null) clearTimeout(timer);
      pending = path;
      const wait = Math.max(0, Math.min(options.idle(), firstChange + Math.max(options.idle(), options.maxWait()) - now));
      timer = setTimeout(fire, wait);
    },
    /** Cancels the pending run when it is for `path` (or whatever is pending without a path). */
    cancel(path?: string) {
      if (pending !== null && (path === undefined || pathKey(pending) === pathKey(path))) stop();
    },
    /** Runs the pending one now, if there is one. */
    flush: fire,
    /** Follows a rename of the pending document. */
    rename(from: string, to: string) {
      if (pending !== null && pathKey(pending) === pathKey(from)) pending = to;
    },
    /** The path whose run is pending, or null. */
    pendingPath: () => pending,
  };
}
