// Listing the file tree: the vault's, or the site's project root around it while its files are shown.
import { commands } from '../lib/commands';
import { findNode, isWithin, samePath } from '../lib/paths';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from './workspace.svelte';

/** The project root around the vault whose files the tree can show: null without a project, or when the vault
 * is the project root itself (its tree holds them already). */
export function siteFilesProject(): string | null {
  const vault = workspace.vault.contentRoot;
  const project = workspace.site.project?.root || null;
  if (!vault || !project || samePath(project, vault)) return null;
  return isWithin(vault, project) ? project : null;
}

/** The folder the file tree lists: the project root while the setting "Show site files" is on, else null (the
 * vault's). */
export function siteFilesRoot(): string | null {
  return settingsStore.values.showProjectTree ? siteFilesProject() : null;
}

/** Reads the tree again, hidden entries included: the project root's while site files are shown (the vault's
 * own listing is then taken from inside it), else the vault's. */
export async function refreshTree(): Promise<void> {
  const root = workspace.vault.contentRoot;
  if (!root) return;
  const project = siteFilesRoot();
  const listed = await commands.listVault(project ?? root, true);
  let tree = listed;
  if (project) {
    const inside = findNode(listed, root);
    // A vault reached through another spelling of its path (a link) is not found by name: list it on its own.
    tree = inside?.isDir ? inside.children ?? [] : await commands.listVault(root, true);
  }
  if (workspace.vault.contentRoot !== root) return;
  workspace.vault.tree = tree;
  workspace.vault.projectTree = project ? listed : null;
}
