// Actions on the site's project as a whole: its terminal, its configuration files, its root folder, learning it
// again, and the addresses of its entries.
import { commands } from '../lib/commands';
import { relativeTo } from '../lib/paths';
import { settingsStore } from '../settings/settings.svelte';
import { siteHooks } from '../site/hooks';
import { workspace } from './workspace.svelte';
import { entryTypeOf, entryTypeHooks, entryTypes } from '../frontmatter/entry-types';
import { openFile } from './tabs';
import { liveUrl } from '../site/routes';
import { followSiteConfiguration } from '../site/project-info.svelte';
import { projectSettings } from '../frontmatter/site-model.svelte';
import { DEFAULT_SETTINGS } from '../site/project-settings';

/** The site project's root, when the open vault lies in one. */
export const projectRoot = { get: (): string | null => (workspace.site.project?.root as string | undefined) || null };

const isAstroProject = (): boolean => !!workspace.vault.contentRoot && !!projectRoot.get() && !!workspace.site.project?.hasAstro;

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

/** Finds the project's configuration files again; null when there is no project or they cannot be read. From
 * the first call on, the project's facts are read again whenever those files change. */
export async function refreshSiteConfigs(): Promise<void> {
  followSiteConfiguration();
  const vault = workspace.vault.contentRoot;
  const root = projectRoot.get();
  workspace.site.siteConfigs = vault && root ? await commands.resolveSiteConfigs(vault, root).catch(() => null) : null;
}

/** Scans the project's components, for MDX; an empty list when that fails. */
export async function rescanComponents(): Promise<void> {
  const root = projectRoot.get();
  const folder = projectSettings.effectiveSettings().mdxComponentsDir;
  workspace.site.components = root && workspace.site.project?.hasAstro
    ? await commands.scanComponents(root, folder === DEFAULT_SETTINGS.mdxComponentsDir ? null : folder).catch(() => [])
    : [];
}

export type ProjectConfigKind = 'site' | 'astro' | 'content';

const missingConfig: Record<ProjectConfigKind, string> = {
  site: 'src/config.ts or astro.config.*',
  astro: 'astro.config.*',
  content: 'content.config.* or astro.config.*',
};

/** Opens one of the project's configuration files as a text tab. */
export async function openProjectConfig(kind: ProjectConfigKind): Promise<void> {
  if (!isAstroProject()) {
    workspace.setStatus('No Astro project detected', 4000);
    return;
  }
  if (!workspace.site.siteConfigs) await refreshSiteConfigs();
  const configs = workspace.site.siteConfigs;
  const file = kind === 'site' ? configs?.siteConfig ?? configs?.astroConfig
    : kind === 'astro' ? configs?.astroConfig
      : configs?.contentConfig ?? configs?.astroConfig;
  if (!file) {
    workspace.setStatus(`${missingConfig[kind]} not found in this project`, 4000);
    return;
  }
  await openFile(file, undefined, 'text');
}

/** Opens the Settings screen, on a section and group when given. */
export function openSettings(section?: string, group?: string): void {
  workspace.panels.settingsSection = section ?? null;
  workspace.panels.settingsGroup = group ?? null;
  workspace.panels.settingsOpen = true;
}

/** The wrench button: the site's settings when its configuration marks some, else the chosen file. */
export async function openWrenchConfig(): Promise<void> {
  const target = settingsStore.values.wrenchTarget;
  if (target !== 'settings') return openProjectConfig(target as ProjectConfigKind);
  if (isAstroProject() && !workspace.site.siteConfigs) await refreshSiteConfigs();
  if (isAstroProject() && workspace.site.siteConfigs?.hasConfigMarkers) openSettings('site');
  else await openProjectConfig('site');
}

/** Shows the project's root folder in the file manager. */
export async function revealProjectRoot(): Promise<void> {
  const root = projectRoot.get();
  if (!root) {
    workspace.setStatus('No Astro project detected', 4000);
    return;
  }
  try {
    await commands.revealInExplorer(root);
  } catch (error) {
    workspace.setStatus(`Cannot reveal project: ${String(error instanceof Error ? error.message : error)}`, 5000);
  }
}

/** Reads the project's components, content model and configuration files again, and says what it learned. */
export async function relearnProject(): Promise<void> {
  if (!isAstroProject()) {
    workspace.setStatus('No Astro project detected', 4000);
    return;
  }
  workspace.setStatus('Learning project…', 60000);
  try {
    await rescanComponents();
    const learned = siteHooks.loadContentModel ? await siteHooks.loadContentModel() : false;
    await refreshSiteConfigs();
    if (learned === false) {
      workspace.setStatus('Could not read the Astro content config, so collections come from folder names', 6000);
      return;
    }
    const n = entryTypes().length;
    workspace.setStatus(`Learned ${n} content ${n === 1 ? 'type' : 'types'}`, 4000);
  } catch (error) {
    workspace.setStatus(`Learn failed: ${String(error instanceof Error ? error.message : error)}`, 6000);
  }
}

/** Writes a data file of the project: through the project root when it lies outside the vault. */
export async function saveDataFile(path: string, content: string): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) throw new Error('No project is open.');
  const root = projectRoot.get();
  const outside = relativeTo(path, vault) === null && root !== null && relativeTo(path, root) !== null;
  await commands.writeTextFile(vault, path, content, outside ? root : null);
}

/** The site route of the entry at `path`: its content type's, else one made from its place in the vault. */
export function siteRoute(path: string): string {
  if (entryTypeOf(path) && entryTypeHooks.addressOf) return entryTypeHooks.addressOf(path);
  const vault = workspace.vault.contentRoot;
  const rel = (vault ? relativeTo(path, vault) : null) ?? path;
  return routeFromRelPath(rel);
}

/** A Markdown file's route from its vault-relative path: no extension, no final "index", between slashes. */
export function routeFromRelPath(rel: string): string {
  let route = rel.replace(/\.(md|mdx|markdown)$/i, '');
  if (route === 'index') route = '';
  route = route.replace(/\/index$/, '');
  route = route.replace(/^\/+|\/+$/g, '');
  return route === '' ? '/' : `/${route}/`;
}

/** The public address of the active entry: the site address with its route; nothing for an entry whose
 * content type has no pages, or without a site address. */
export function activeLiveUrl(): string | null {
  const path = workspace.tabs.active;
  if (!path || workspace.findTab(path)?.kind !== 'markdown') return null;
  const type = entryTypeOf(path);
  if (type && !type.routed) return null;
  return liveUrl(siteRoute(path));
}

/** Copies the active entry's public address and says so. */
export async function copyLiveUrl(): Promise<void> {
  const url = activeLiveUrl();
  if (!url) return;
  try {
    await navigator.clipboard.writeText(url);
    workspace.setStatus(`Copied ${url}`, 3000);
  } catch {
    workspace.setStatus('Could not reach the clipboard.', 4000);
  }
}

/** Opens the active entry's public address in the browser. */
export async function openLiveUrl(): Promise<void> {
  const url = activeLiveUrl();
  if (!url) return;
  try {
    await commands.openUrl(url);
  } catch (error) {
    workspace.setStatus(`Could not open ${url}: ${String(error instanceof Error ? error.message : error)}`, 5000);
  }
}
