// The project facts `detect_project` reads from the site's configuration (its title and title template, its
// addresses) are read again whenever that configuration changes: after an edit in Settings > Site, when a tab
// of a configuration file is saved, and when the watcher reports one changed, so what depends on them (the SEO
// audit's composed title among others) follows without reopening the site.
import { listen } from '../lib/bridge';
import { commands } from '../lib/commands';
import { pathKey } from '../lib/paths';
import type { VaultChange } from '../lib/records';
import { appState } from './app-state';

/** Detects the open project again and keeps the answer when it differs and the same vault is still open; a
 * failed detection keeps what was known. */
export async function rereadProjectInfo(): Promise<void> {
  const vault = appState.vault.contentRoot;
  if (!vault) return;
  const info = await commands.detectProject(vault).catch(() => null);
  if (!info || appState.vault.contentRoot !== vault) return;
  if (JSON.stringify(info) !== JSON.stringify(appState.site.project)) appState.site.project = info;
}

/** The path keys of the site and Astro configuration files. */
function configKeys(): Set<string> {
  const configs = appState.site.siteConfigs;
  return new Set([configs?.siteConfig, configs?.astroConfig].filter((p): p is string => !!p).map(pathKey));
}

let following = false;

/** Starts following the configuration files (once per interface). */
export function followSiteConfiguration(): void {
  if (following) return;
  following = true;
  listen('vault-changed', (payload) => {
    const change = payload as VaultChange;
    const keys = configKeys();
    const paths = [...change.changed, ...change.renames.map((r) => r.to)];
    if (change.bulk || paths.some((path) => keys.has(pathKey(path)))) void rereadProjectInfo();
  });
  // A configuration tab that stops being dirty was saved (or its edits undone: reading again costs little).
  $effect.root(() => {
    let dirty = new Set<string>();
    $effect(() => {
      const keys = configKeys();
      const now = new Set(appState.tabs.list.filter((tab) => tab.dirty && keys.has(pathKey(tab.path))).map((tab) => pathKey(tab.path)));
      if ([...dirty].some((key) => !now.has(key))) void rereadProjectInfo();
      dirty = now;
    });
  });
}
