// What the window shows, kept by the window itself: when the page's process dies, the window loads the page
// again, and the new page reopens the vault and the tabs the old one had.
import { shellCall } from '../lib/bridge';
import { activateTab, openFile } from './tabs';
import { loadVault } from './vault';
import { workspace } from './workspace.svelte';
import type { TabKind } from './types';

/** The vault, tabs and active entry of a page. */
export interface PageSession {
  vault: string | null;
  tabs: { path: string; kind: TabKind }[];
  active: string | null;
}

/** This page's session as the workspace holds it. */
export function currentSession(): PageSession {
  return {
    vault: workspace.vault.contentRoot,
    tabs: workspace.tabs.list.map((tab) => ({ path: tab.path, kind: tab.kind })),
    active: workspace.tabs.active,
  };
}

/** Hands the window what the page shows now; failures are ignored. */
export function keepSession(session: PageSession): void {
  void shellCall('page.keepSession', { session }).catch(() => {});
}

function isSession(value: unknown): value is PageSession {
  const session = value as PageSession | null;
  return typeof session === 'object' && session !== null && typeof session.vault === 'string' && Array.isArray(session.tabs);
}

/** After the page's process died: opens the vault and the tabs the page had, the active one last, and answers
 * true; the vault's recovery copies are offered as at every opening. False when no page died before this one
 * (or it had no vault open), and when its vault cannot be opened now. */
export async function reopenLostSession(): Promise<boolean> {
  let lost: unknown;
  try {
    lost = await shellCall('page.lostSession');
  } catch {
    return false;
  }
  if (!isSession(lost)) return false;
  try {
    await loadVault(lost.vault as string);
  } catch {
    return false;
  }
  for (const tab of lost.tabs) {
    if (typeof tab?.path === 'string') await openFile(tab.path, undefined, tab.kind);
  }
  if (typeof lost.active === 'string' && workspace.findTab(lost.active)) activateTab(lost.active);
  return true;
}
