// The settings store: the reactive settings object with its loading, saving and reset.
import { defaultSettings, type Settings } from './defaults';
import { applyStoredSettings, parseStoredSettings } from './load';
import { applyAppearance } from './appearance';
import { browserStorage, prefs as appPrefs, STORAGE_KEYS, type Prefs } from './prefs';

/** Keys a reset keeps: the user's onboarding, own snippets and stock-photo keys. */
const KEPT_ON_RESET = ['hasOnboarded', 'textSnippets', 'unsplashProxy', 'unsplashKey', 'pexelsKey', 'pixabayKey'] as const;

/** An ordered pair of thresholds. */
export type Range = [min: number, max: number];

/** The settings store: `values` is the one settings object every screen reads; a change replaces it whole
 * through `update`. */
export class SettingsStore {
  values = $state.raw<Settings>(defaultSettings());
  #prefs: Prefs;
  #storage: () => Storage | null;
  #apply: (settings: Settings) => void;

  constructor(prefs: Prefs, storage: () => Storage | null, apply: (settings: Settings) => void) {
    this.#prefs = prefs;
    this.#storage = storage;
    this.#apply = apply;
  }

  /** Overlays the stored settings: the preferences mirror's when it has them, else local storage's. Unreadable
   * or missing settings keep the current values; older ones are migrated and, once preferences are loaded, saved. */
  load(): void {
    let stored: unknown = this.#prefs.getPref('settings');
    if (stored === undefined) {
      try {
        stored = this.#storage()?.getItem(STORAGE_KEYS.settings) ?? undefined;
      } catch {
        stored = undefined;
      }
    }
    const parsed = stored === undefined ? null : parseStoredSettings(stored);
    if (!parsed) return;
    const next = { ...this.values };
    const migrated = applyStoredSettings(next, parsed);
    this.values = next;
    if (migrated && this.#prefs.prefsLoaded()) void this.save();
  }

  /** A plain copy of the settings, as stored. */
  snapshot(): Settings {
    return structuredClone(this.values);
  }

  /** Changes settings: a new object with `patch` laid over the current one, then saved. */
  update(patch: Partial<Settings>): Promise<void> {
    this.values = { ...this.values, ...patch };
    return this.save();
  }

  /** Writes the settings to local storage and to the preferences file at once, then applies the appearance. */
  save(): Promise<void> {
    const plain = this.snapshot();
    try {
      this.#storage()?.setItem(STORAGE_KEYS.settings, JSON.stringify(plain));
    } catch {
      // Only the next start's early paint depends on it.
    }
    const written = this.#prefs.patchPrefs({ settings: plain }, { now: true });
    this.#apply(this.values);
    return written;
  }

  /** Sets every key to its default except the kept ones, then saves. */
  reset(): Promise<void> {
    const fresh = defaultSettings() as Record<string, unknown>;
    for (const key of KEPT_ON_RESET) fresh[key] = this.values[key];
    this.values = fresh as Settings;
    return this.save();
  }

  /** Applies the appearance of the current settings. */
  applyAppearance(): void {
    this.#apply(this.values);
  }

  /** The SEO thresholds as ordered pairs: a stored minimum above its maximum is swapped. */
  get seoThresholds(): { title: Range; description: Range; density: Range } {
    const pair = (a: number, b: number): Range => (a > b ? [b, a] : [a, b]);
    const s = this.values;
    return {
      title: pair(s.seoTitleMin, s.seoTitleMax),
      description: pair(s.seoDescMin, s.seoDescMax),
      density: pair(s.seoDensityMin, s.seoDensityMax),
    };
  }
}

/** The app's settings store. */
export const settingsStore = new SettingsStore(appPrefs, browserStorage, (s) => applyAppearance(s));

/** Loads the stored settings into the settings object. */
export const loadSettings = (): void => settingsStore.load();
/** Saves the settings (local storage and preferences file) and applies the appearance. */
export const saveSettings = (): Promise<void> => settingsStore.save();
/** Resets the settings to their defaults, keeping onboarding, snippets and stock keys, and saves. */
export const resetSettings = (): Promise<void> => settingsStore.reset();
