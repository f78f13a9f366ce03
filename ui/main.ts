import { mount, tick, unmount } from 'svelte';
import Boot from './shell/boot/Boot.svelte';
import { boot } from './shell/boot/boot.svelte';
import { holdEarlyKeys } from './lib/early-keys';
import { revealWindowOnce, scheduleRevealFallback } from './lib/reveal';
import { prefs, STORAGE_KEYS } from './settings/prefs';
import { settingsStore } from './settings/settings.svelte';
import { readStartupVault } from './workspace/startup-read';

// The entry script draws the first frame only (the window's frame and the start's message); the interface
// loads behind it. Keys pressed meanwhile are held and handed on once the interface has drawn its start.
holdEarlyKeys();

// Paint with the settings of the last run before the preferences arrive, and show the window even if the
// start stalls.
settingsStore.load();
settingsStore.applyAppearance();
scheduleRevealFallback();

const target = document.getElementById('app')!;
const first = mount(Boot, { target });

// Settings from the preferences file replace the early ones from local storage; the start-up vault is asked for
// while the window is shown and the interface loads.
async function start(): Promise<void> {
  // Kept for the end-to-end tests: the page must still be hidden when it asks to be shown.
  Object.assign(window, { __velkBoot: { visibilityBeforeReveal: document.visibilityState } });
  await prefs.loadPrefs();
  settingsStore.load();
  settingsStore.applyAppearance();
  try {
    localStorage.setItem(STORAGE_KEYS.settings, JSON.stringify(settingsStore.snapshot()));
  } catch {
    // Only the next start's early paint depends on it.
  }
  readStartupVault();
  boot.message = 'Loading project…';
  await tick();
  await revealWindowOnce();
  // The interface loads once the window is asked to show, so its script does not hold up the first frame.
  const { default: App } = await import('./App.svelte');
  void unmount(first);
  mount(App, { target });
}

void start();
