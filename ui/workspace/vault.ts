// Opening a vault: the folder dialog, switching in place or in a new window, loading the tree and the index,
// watching for outside changes, and the tree's hidden and shown paths.
import { commands } from '../lib/commands';
import { listen } from '../lib/bridge';
import { openDialog } from '../lib/dialogs';
import { confirm } from '../shell/notices';
import { isWithin, samePath } from '../lib/paths';
import { settingsStore } from '../settings/settings.svelte';
import type { Node } from '../lib/records';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import {
  dedupeRecents, forgetLastVault, forgetVault, lastVault, rememberVault, storeWorkspaceName, vaultKey, workspaceName,
} from './recent';
import { offerRecovery } from './recovery';
import { refreshIndex, saveAllDirty, scheduleIndexRefresh } from './saving';
import { takeStartupRead } from './startup-read';
import { openingEnded, openingStarted } from './opening';
import { dropBytes } from './tabs';
import type { VaultChange } from '../lib/records';
import { handleVaultChange } from './outside-changes';
import { leaveDevServer, requestDevServer } from '../site/dev-server';
import { clearRouteMemory } from '../site/routes';
import { refreshRemote } from '../publish/git-store.svelte';
import { forgetLinks } from '../site/link-cache';
import { clearSnippets, loadSnippets } from './snippets.svelte';
import { clearCoverCache } from './cover-cache';
import { CONFIG_FILE, loadSiteChoices } from '../site/site-choices.svelte';
import { refreshTree, siteFilesRoot } from './tree-listing';
import { PROJECT_KEYS, TREE_KEYS_FIELD, projectKeys, treeKeyFor, type KeyRoots } from './tree-keys';
import { repairFolderNotes } from './bulk-edit';
import { refreshSiteConfigs, rescanComponents } from './project-actions';
import { loadSiteModel, site } from '../frontmatter/site-model.svelte';
import { checkThemeOnOpen, resetThemeUpdate } from '../theme_update';

export { refreshTree, siteFilesProject } from './tree-listing';

const ALWAYS_HIDDEN = new Set(['node_modules', '.git', '.obsidian', 'dist', 'target']);
let subscribed = false;

async function contentRootOf(path: string): Promise<string> {
  if (!settingsStore.values.autoContentRoot) return path;
  try {
    return await commands.resolveContentRoot(path);
  } catch {
    return path;
  }
}

/** Run once at start: recent vaults that lead to the same content root are merged; answers how many went. */
export function dedupeRecentVaults(): Promise<number> {
  return dedupeRecents(contentRootOf);
}

/** Shows the folder dialog and opens the folder picked. */
export async function chooseVault(): Promise<boolean> {
  let picked: string | string[] | null;
  try {
    picked = await openDialog({ directory: true, title: 'Open a folder of markdown' });
  } catch (error) {
    workspace.setStatus(`Could not open the folder dialog: ${String(error)}`, 5000);
    return false;
  }
  const path = Array.isArray(picked) ? picked[0] : picked;
  return path ? switchVault(path) : false;
}

/** Resets what belongs to the open vault before another loads. */
function resetVaultState(): void {
  workspace.tabs.list = [];
  workspace.tabs.active = null;
  workspace.tabs.navBack = [];
  workspace.tabs.navFwd = [];
  workspace.vault.focusFolder = null;
  workspace.vault.notesIndex = [];
  workspace.panels.zen = false;
  workspace.panels.rightOpen = false;
  workspace.editor.editorMode = 'live';
  workspace.editor.sourceMode = false;
  workspace.editor.conflicts = [];
  workspace.editor.recovery = [];
  editor.resetEditor();
  dropBytes();
  workspace.seoAudit = null;
  forgetLinks();
  clearSnippets();
  clearCoverCache();
}

/** Opens `path` as the vault, in this window or a new one; answers whether it was opened or handed over. */
export async function switchVault(path: string, options: { forceInPlace?: boolean } = {}): Promise<boolean> {
  path = await contentRootOf(path);
  const open = workspace.vault.contentRoot;
  if (open && vaultKey(open) === vaultKey(path)) return false;
  const inNewWindow = settingsStore.values.openProjectsInNewWindow && open !== null && !options.forceInPlace;
  const name = workspaceName(path);
  try {
    if (inNewWindow) await commands.resolveContentRoot(path);
    else {
      await saveAllDirty();
      await commands.listVault(path, false);
    }
  } catch {
    const sure = await confirm(
      `"${name}" could not be opened. It may have been moved, renamed, or deleted.\n\n${path}\n\nRemove it from recent projects?`,
      { title: 'Project not found', okLabel: 'Remove from recents' },
    );
    if (sure) forgetVault(path);
    workspace.setStatus(`Could not open ${name}`, 5000);
    return false;
  }
  if (inNewWindow) {
    try {
      await commands.openNewInstance(path);
    } catch (error) {
      workspace.setStatus(String(error), 5000);
    }
    return true;
  }
  await saveAllDirty();
  await leaveDevServer();
  resetVaultState();
  workspace.vault.vaultLoading = true;
  try {
    await loadVault(path);
  } catch (error) {
    workspace.setStatus(`Could not open ${name}: ${String(error)}`, 8000);
    return false;
  }
  return true;
}

/** What an opening may be told. */
export interface LoadOptions {
  /** Called once the vault's tree is there, before its notes index and site model are read. */
  onTree?: () => void;
}

/** Loads `path` as the open vault: its tree, its name, the recent list and watching first, so the tree can be used
 * at once; then the notes index (whose titles the tree then shows), the site model, the opening view and the
 * recovery offers. Throws the core's message when the folder cannot be listed. */
export async function loadVault(path: string, options: LoadOptions = {}): Promise<void> {
  workspace.vault.vaultLoading = true;
  try {
    path = await contentRootOf(path);
    const early = await takeStartupRead(path);
    const tree = await (early?.tree ?? commands.listVault(path, true));
    const project = await (early?.project ?? commands.detectProject(path)).catch(() => null);
    workspace.vault.tree = tree;
    workspace.vault.projectTree = null;
    workspace.vault.contentRoot = path;
    workspace.vault.vaultEpoch += 1;
    workspace.vault.vaultName = workspaceName(path);
    void rememberVault(path);
    if (!subscribed) {
      subscribed = true;
      listen('vault-changed', (payload) => handleVaultChange(payload as VaultChange, refreshTree));
    }
    void commands.watchVault(path).catch(() => {});
    clearRouteMemory();
    workspace.site.project = project;
    workspace.site.siteConfigs = null;
    workspace.site.components = [];
    void refreshSiteConfigs();
    void rescanComponents();
    await loadTreeVisibility(path);
    if (siteFilesRoot()) await refreshTree().catch(() => {});
    // What was read before the watcher started may have missed a change: the listing is read once more behind the
    // tree, and the notes index a moment after its own early answer.
    if (early) void refreshTree().catch(() => {});
    // The tree can be used from here; the dashboard, when it opens first, says it is loading meanwhile.
    const values = settingsStore.values;
    workspace.panels.view = values.showDashboard && values.defaultView === 'dashboard' ? 'dashboard' : 'editor';
    openingStarted();
    workspace.vault.indexLoading = true;
    workspace.vault.vaultLoading = false;
    options.onTree?.();
    await loadSiteChoices();
    await refreshIndex(early?.notes);
    if (early) scheduleIndexRefresh();
    const problem = await loadSiteModel(path, tree, workspace.vault.notesIndex);
    if (problem) workspace.setStatus(problem, 12000);
    openingView();
    void loadSnippets();
    void repairFolderNotes(false);
  } finally {
    workspace.vault.vaultLoading = false;
    workspace.vault.indexLoading = false;
    openingEnded();
  }
  if (settingsStore.values.devServerPolicy === 'background') void requestDevServer('background');
  void refreshRemote(true);
  resetThemeUpdate();
  void checkThemeOnOpen();
  void offerRecovery();
  void commands.removeStaleTempFiles(path).catch(() => {});
}

/** The view a freshly opened vault starts in: the dashboard when it is shown, chosen as the default view and
 * the site has collections, on the collection it opens on (else the first enabled one with a folder, else the
 * first enabled one); else the editor. */
function openingView(): void {
  const values = settingsStore.values;
  const enabled = site.contentTypes.filter((type) => type.enabled);
  const opening = enabled.find((type) => type.id === site.defaultTypeId) ?? enabled.find((type) => type.folder) ?? enabled[0];
  workspace.panels.dashTypeId = opening?.id ?? '';
  workspace.panels.dashSection = { typeId: '', path: '' };
  workspace.panels.view = values.showDashboard && values.defaultView === 'dashboard' && site.contentTypes.length > 0 ? 'dashboard' : 'editor';
}

/** Opens the vault of the start-up folder, else the last one; a last vault that fails is forgotten. `onTree` is
 * called once its tree is there, or when there is no vault to open or it failed. */
export async function openStartupVault(onTree?: () => void): Promise<void> {
  let startup: string | null = null;
  try {
    startup = await commands.startupVault();
  } catch {
    startup = null;
  }
  const folder = startup ?? lastVault();
  try {
    if (!folder) return;
    try {
      await loadVault(folder, { onTree });
    } catch (error) {
      if (!startup) forgetLastVault();
      else workspace.setStatus(`Could not open ${workspaceName(folder)}: ${String(error)}`, 8000);
    }
  } finally {
    onTree?.();
  }
}

const keyRoots = (): KeyRoots => ({ vault: workspace.vault.contentRoot ?? '', projectRoot: workspace.site.project?.root || null });

/** Reads the hidden and shown entries of the site's settings file. Keys an older version kept relative to the
 * vault are moved to count from the project root, once, and written back that way. */
async function loadTreeVisibility(root: string): Promise<void> {
  let data: Record<string, unknown> = {};
  try {
    data = (await commands.readVelkJson(root, CONFIG_FILE)).data ?? {};
  } catch {
    data = {};
  }
  const strings = (value: unknown) => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
  let hidden = strings(data.hiddenPaths);
  let shown = strings(data.shownPaths);
  const roots = keyRoots();
  const moved = data[TREE_KEYS_FIELD] !== PROJECT_KEYS && hidden.length + shown.length > 0 && roots.projectRoot && !samePath(roots.projectRoot, root);
  if (moved) {
    hidden = projectKeys(hidden, roots);
    shown = projectKeys(shown, roots);
  }
  workspace.vault.hiddenPaths = hidden;
  workspace.vault.shownPaths = shown;
  if (moved) await writeTreeVisibility(root).catch(() => {});
}

function writeTreeVisibility(root: string): Promise<unknown> {
  return commands.writeVelkJson(root, CONFIG_FILE, {
    hiddenPaths: workspace.vault.hiddenPaths, shownPaths: workspace.vault.shownPaths, [TREE_KEYS_FIELD]: PROJECT_KEYS,
  });
}

/** A tree node's visibility key: its path relative to the project root (else the vault), lower-cased, "/"
 * after folders. */
export function treeKey(node: Pick<Node, 'path' | 'isDir'>): string {
  return treeKeyFor(node.path, node.isDir, keyRoots());
}

/** Whether a tree node is shown, given the hidden and shown lists (its parents are checked by the caller). */
export function isNodeShown(node: Pick<Node, 'path' | 'isDir' | 'name'>, showHidden = settingsStore.values.showHiddenFolders): boolean {
  if (ALWAYS_HIDDEN.has(node.name.toLowerCase())) return false;
  const key = treeKey(node);
  const bare = key.replace(/\/$/, '');
  const { hiddenPaths, shownPaths } = workspace.vault;
  if (shownPaths.includes(key) || shownPaths.includes(bare)) return true;
  if (hiddenPaths.includes(key) || hiddenPaths.includes(bare)) return false;
  return !(node.name.startsWith('.') && !showHidden);
}

/** Hides a tree entry of the vault or of the site's project, or shows it again, and keeps the choice in the
 * site's settings file. */
export async function setPathHidden(path: string, name: string, isDir: boolean, hide: boolean): Promise<void> {
  const root = workspace.vault.contentRoot;
  const project = workspace.site.project?.root;
  if (!root || ALWAYS_HIDDEN.has(name.toLowerCase())) return;
  if (!isWithin(path, root) && !(project && isWithin(path, project))) return;
  const key = treeKey({ path, isDir });
  const bare = key.replace(/\/$/, '');
  const without = (list: string[]) => list.filter((k) => k !== key && k !== bare);
  let hidden = without(workspace.vault.hiddenPaths);
  let shown = without(workspace.vault.shownPaths);
  if (hide) hidden = [...hidden, key];
  else if (name.startsWith('.')) shown = [...shown, key];
  const tidy = (list: string[]) => [...new Set(list)].sort();
  workspace.vault.hiddenPaths = tidy(hidden);
  workspace.vault.shownPaths = tidy(shown);
  try {
    await writeTreeVisibility(root);
  } catch (error) {
    workspace.setStatus(`Could not save the hidden entries: ${String(error)}`, 5000);
  }
}

export { workspaceName };

/** Renames a workspace (a blank name gives the derived name back). */
export function setWorkspaceName(path: string, name: string): void {
  const now = storeWorkspaceName(path, name);
  const open = workspace.vault.contentRoot;
  if (open && vaultKey(open) === vaultKey(path)) workspace.vault.vaultName = now;
}

/** Renames the open vault's workspace. */
export function setVaultNickname(name: string): void {
  const open = workspace.vault.contentRoot;
  if (open) setWorkspaceName(open, name);
}
