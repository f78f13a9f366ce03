// What the interface has learned of the dev server's routes: slash modes by project key and probed routes by
// "<project key> <displayed route>". Learned under one trailing-slash setting, it is forgotten when the user
// changes that setting.
import { untrack } from 'svelte';
import { SvelteMap } from 'svelte/reactivity';
import { settingsStore } from '../settings/settings.svelte';

export type LearnedMode = 'always' | 'never';

/** Observable, so addresses shown on screen follow what is learned. */
export const learnedModes = new SvelteMap<string, LearnedMode>();
export const probedRoutes = new Map<string, string>();

let generation = 0;

/** Bumped by every clearing, so a probe under way when the memory was cleared can tell. */
export const memoryGeneration = (): number => generation;

/** Empties the learned slash modes and the probed routes. */
export function clearRouteMemory(): void {
  learnedModes.clear();
  probedRoutes.clear();
  generation++;
}

let seenSetting: string | null = null;
$effect.root(() => {
  $effect(() => {
    const setting = settingsStore.values.trailingSlashMode;
    untrack(() => {
      if (seenSetting !== null && seenSetting !== setting) clearRouteMemory();
      seenSetting = setting;
    });
  });
});
