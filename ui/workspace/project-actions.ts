// Actions on the site as a whole that need no learned project model.
import { commands } from '../shell/commands';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from './workspace.svelte';

/** The site project's root, when the open vault lies in one. */
export const projectRoot = { get: (): string | null => (workspace.site.project?.root as string | undefined) || null };

/** Opens a terminal in the project's root (else the vault) with the terminal the settings name. */
export async function openTerminal(): Promise<void> {
  const dir = projectRoot.get() ?? workspace.vault.contentRoot;
  if (!dir) return;
  try {
    await commands.openTerminal(dir, settingsStore.values.terminalApp);
    workspace.setStatus('Opened a terminal', 5000);
  } catch (error) {
    workspace.setStatus(String(error instanceof Error ? error.message : error), 5000);
  }
}
