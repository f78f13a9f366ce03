// The start-up vault's tree and notes index, asked for by the page's entry script while the rest of the interface
// loads; opening that vault then takes these answers instead of asking the core again.
import { commands } from '../lib/commands';
import type { Node, NoteMeta, ProjectInfo } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import { lastVault } from './recent';

/** The answers read early for one content root. */
export interface StartupRead {
  root: string;
  tree: Promise<Node[]>;
  project: Promise<ProjectInfo | null>;
  notes: Promise<NoteMeta[]>;
}

let reading: Promise<StartupRead | null> | null = null;

/** Asks for the tree, project and notes index of the folder the start will open (the start-up folder, else the
 * last vault), once the preferences are in. Failures are left to the opening, which asks again. */
export function readStartupVault(): void {
  reading = (async () => {
    const folder = (await commands.startupVault().catch(() => null)) ?? lastVault();
    if (!folder) return null;
    const root = settingsStore.values.autoContentRoot ? await commands.resolveContentRoot(folder).catch(() => folder) : folder;
    // The rest is asked once the folder is listed, as an opening asks: listing it is what opens it.
    const tree = commands.listVault(root, true);
    const early: StartupRead = {
      root,
      tree,
      project: tree.then(() => commands.detectProject(root)),
      notes: tree.then(() => commands.scanNotes(root)),
    };
    for (const answer of [early.tree, early.project, early.notes]) answer.catch(() => {});
    return early;
  })().catch(() => null);
}

/** The answers read early for `root`, once: null when none were asked for it, or when they were taken already
 * (the first opening takes them, whichever vault it opens). */
export async function takeStartupRead(root: string): Promise<StartupRead | null> {
  const early = await reading;
  reading = null;
  return early && early.root === root ? early : null;
}
