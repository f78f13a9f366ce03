// The preferences mirror: an in-memory copy of the preferences file, loaded once at start. Writes send only
// the keys this window changed (the core merges them into the file), so a second window or a file the core
// could not read can never lose the other keys.
import { commands } from '../lib/commands';

/** What the mirror needs of the command client. */
export interface PrefsCalls {
  prefsGet(): Promise<unknown>;
  prefsSet(value: unknown): Promise<unknown>;
}

/** How a patch is written: `now` sends it at once instead of gathering it with later ones. */
export interface PatchOptions {
  now?: boolean;
}

/** How long writes are gathered before one goes out. */
export const PREFS_WRITE_DELAY_MS = 200;

/** Local-storage keys written beside the mirror so the next start can paint before the preferences arrive. */
export const STORAGE_KEYS = { settings: 'velk.settings', recentVaults: 'velk.recentVaults', vault: 'velk.vault' };

/** The page's local storage, or null where it is missing or blocked. */
export function browserStorage(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    return null;
  }
}

/** Builds a preferences mirror over the given commands and storage. */
export function createPrefs(calls: PrefsCalls, storage: Storage | null = browserStorage()) {
  let mirror: Record<string, unknown> = {};
  let loaded = false;
  const dirty = new Set<string>();
  let timer: ReturnType<typeof setTimeout> | null = null;

  function store(write: (s: Storage) => void) {
    try {
      if (storage) write(storage);
    } catch {
      // A full or blocked storage only costs the next start its early paint.
    }
  }

  async function flush() {
    timer = null;
    if (dirty.size === 0) return;
    const keys = [...dirty];
    dirty.clear();
    const changed = Object.fromEntries(keys.map((k) => [k, mirror[k] === undefined ? null : mirror[k]]));
    try {
      await calls.prefsSet(changed);
    } catch {
      // The write is not retried on its own, but the keys go with the next one.
      for (const k of keys) dirty.add(k);
    }
  }

  return {
    /** Reads the preferences file into the mirror; a failure or a reply that is not an object leaves it empty.
     * Keys changed meanwhile and not yet written keep their new values. */
    async loadPrefs(): Promise<void> {
      let file: Record<string, unknown> = {};
      try {
        const reply = await calls.prefsGet();
        if (typeof reply === 'object' && reply !== null && !Array.isArray(reply)) file = { ...reply };
      } catch {
        // An unreadable file starts the mirror empty.
      }
      mirror = { ...file, ...Object.fromEntries([...dirty].map((key) => [key, mirror[key]])) };
      loaded = true;
    },

    /** The mirror's member under `key`, or undefined. */
    getPref<T = unknown>(key: string): T | undefined {
      return mirror[key] as T | undefined;
    },

    /** Whether `loadPrefs` has run. */
    prefsLoaded(): boolean {
      return loaded;
    },

    /** Writes a pending patch now instead of at the end of its delay (the window is closing). */
    flushPrefs(): Promise<void> {
      if (timer === null) return Promise.resolve();
      clearTimeout(timer);
      return flush();
    },

    /** Overlays `patch` on the mirror, mirrors the start-up keys in local storage and schedules a write of
     * the changed keys: at once with `{ now: true }`, else after 200 ms (patches within that time share it). */
    patchPrefs(patch: Record<string, unknown>, { now = false }: PatchOptions = {}): Promise<void> {
      mirror = { ...mirror, ...patch };
      for (const [key, value] of Object.entries(patch)) {
        dirty.add(key);
        if (key === 'settings') store((s) => s.setItem(STORAGE_KEYS.settings, JSON.stringify(value)));
        if (key === 'recentVaults') store((s) => s.setItem(STORAGE_KEYS.recentVaults, JSON.stringify(value)));
        if (key === 'lastVault' && typeof value === 'string') store((s) => s.setItem(STORAGE_KEYS.vault, value));
        if (key === 'lastVault' && value === null) store((s) => s.removeItem(STORAGE_KEYS.vault));
      }
      if (timer !== null) clearTimeout(timer);
      if (now) return flush();
      timer = setTimeout(() => void flush(), PREFS_WRITE_DELAY_MS);
      return Promise.resolve();
    },
  };
}

/** A preferences mirror's type. */
export type Prefs = ReturnType<typeof createPrefs>;

/** The app's preferences mirror. */
export const prefs: Prefs = createPrefs(commands);
