// The interface's shared state for publishing: the remote counts the status bar shows between publishes and
// their refresh, the guard that saves every edit before git runs, and the pull with what the workspace reloads
// after it.
import { commands } from '../lib/commands';
import type { PullReport, RemoteStatus } from '../lib/records';
import { withoutVerbatim } from '../shell/notices/texts';
import { settingsStore } from '../settings/settings.svelte';
import * as editor from '../editor';
import { workspace } from '../workspace/workspace.svelte';
import { isBinaryKind } from '../workspace/types';
import { refreshIndex, saveAllDirty } from '../workspace/saving';
import { refreshTree } from '../workspace/tree-listing';
import { isConfigPath, reloadRewritten } from '../workspace/outside-changes';
import { siteHooks } from '../site/hooks';

/** How long after a fetch a window focus only recounts. */
export const FOCUS_FETCH_INTERVAL_MS = 300 * 1000;

class RemoteCounts {
  behind = $state(0);
  ahead = $state(0);
  upstream = $state('');
}

/** The open site's branch against its upstream: commits to pull and to publish. */
export const remote = new RemoteCounts();

let lastFetch = 0;

/** The folder git runs in: the open project's root, else the content root. */
export function storeRoot(): string | null {
  return workspace.site.project?.root || workspace.vault.contentRoot;
}

function resetRemote(): void {
  remote.behind = 0;
  remote.ahead = 0;
  remote.upstream = '';
}

/** Reads the remote status of the open site, fetching first when asked. Answers null, with the counts at zero,
 * when there is no site, publishing is turned off or git fails; an answer for a site no longer open is dropped. */
export async function refreshRemote(fetch: boolean): Promise<RemoteStatus | null> {
  const root = storeRoot();
  if (!root || !settingsStore.values.showGit) {
    resetRemote();
    return null;
  }
  if (fetch) lastFetch = Date.now();
  try {
    const answer = await commands.gitRemoteStatus(root, fetch);
    if (storeRoot() !== root) return null;
    const linked = answer.upstream !== '';
    remote.behind = linked ? answer.behind : 0;
    remote.ahead = linked ? answer.ahead : 0;
    remote.upstream = answer.upstream;
    return answer;
  } catch {
    if (storeRoot() === root) resetRemote();
    return null;
  }
}

/** On every window focus: recounts, and fetches when the last fetch is more than five minutes old. */
export function refreshRemoteOnFocus(): Promise<RemoteStatus | null> | undefined {
  if (!workspace.vault.contentRoot || workspace.vault.vaultLoading) return undefined;
  return refreshRemote(Date.now() - lastFetch > FOCUS_FETCH_INTERVAL_MS);
}

/** Saves every edit before git runs; answers the message naming the entries still unsaved, or null. */
export async function saveForGit(kind: 'publish' | 'pull'): Promise<string | null> {
  const active = workspace.tabs.active;
  if (active) {
    editor.cancelAutosave(active);
    const tab = workspace.findTab(active);
    if (tab && editor.isDocumentDirty(active)) tab.dirty = true;
  }
  await saveAllDirty();
  const unsaved = workspace.tabs.list.filter((tab) => !isBinaryKind(tab.kind) && (tab.dirty || editor.isDocumentDirty(tab.path)));
  if (unsaved.length === 0) return null;
  const names = unsaved.map((tab) => tab.name).join(', ');
  return kind === 'pull'
    ? `Save or close ${names} before pulling. Nothing was pulled.`
    : `Save or close ${names} before publishing. Nothing was published.`;
}

/** A report for a pull that never reached git. */
export function localPullReport(outcome: string, message: string): PullReport {
  return { outcome, ok: false, message, files: [], pulled: 0, rebased: 0, carried: false, changed: [], branch: '', upstream: '', log: '' };
}

/** Whether a repository path the pull changed is part of the content model's configuration. */
export const needsRelearn = (path: string) => isConfigPath(`/${path}`);
/** Whether a repository path the pull changed is a data file the reference lookups read. */
export const needsDataReload = (path: string) => /\.(json|ya?ml|toml)$/i.test(path);

/** Pulls the remote's commits into the site at `root` and brings the workspace up to date with them. Never
 * throws: every failure is a report. */
export async function pullFromRemote(root: string): Promise<PullReport> {
  const unsaved = await saveForGit('pull');
  if (unsaved) return localPullReport('unsaved', unsaved);
  let report: PullReport;
  try {
    report = await commands.gitPull(root);
  } catch (error) {
    return localPullReport('failed', withoutVerbatim(String(error)));
  }
  if (report.changed.length > 0) {
    reloadRewritten(report.changed.map((path) => `${root.replace(/\/+$/, '')}/${path}`));
    try {
      if (report.changed.some(needsRelearn)) await siteHooks.loadContentModel?.();
      else if (report.changed.some(needsDataReload)) await siteHooks.refreshReferenceIds?.();
      await refreshTree();
      await refreshIndex();
    } catch {
      // The pull itself went through; a view that did not refresh catches up with the next change.
    }
  }
  await refreshRemote(false);
  return report;
}
