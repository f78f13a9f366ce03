// Moving entries and folders to the system trash: what a click takes (an index file alone in its folder takes
// the folder), one confirmation, the busy retry, and closing what went.
import { commands } from '../lib/commands';
import { confirm, describeError } from '../shell/notices';
import { isWithin, slashPath } from '../lib/paths';
import type { TrashResult } from '../lib/records';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { isBinaryKind } from './types';
import { withBusyRetry } from './busy-retry';
import { refreshIndex, savePath } from './saving';
import { dropBytes, dropHistory } from './tabs';
import { refreshTree } from './vault';
import { bulkSummary, plural } from './summaries';

/** The system trash's name. */
export const TRASH_NAME = 'Trash';

/** What trashing an entry moves: its file, or its folder. `name` is what the user is shown. */
export interface TrashTarget {
  path: string;
  name: string;
  isDir: boolean;
}

const INDEX_FILE = /^index\.(md|mdx|markdown)$/i;
const baseName = (path: string) => slashPath(path).split('/').filter(Boolean).pop() ?? path;
const parentOf = (path: string) => slashPath(path).replace(/\/+$/, '').replace(/\/[^/]*$/, '');

/** What trashing the entry at `path` moves: an index file with no other indexed note in its folder takes the
 * folder; one that shares its folder is named "folder/file". */
export function trashTarget(path: string): TrashTarget {
  const name = baseName(path);
  const root = workspace.vault.contentRoot;
  if (!INDEX_FILE.test(name)) return { path, name, isDir: false };
  const folder = parentOf(path);
  if (!root || !isWithin(folder, root) || workspace.vaultRelative(folder) === '') return { path, name, isDir: false };
  const others = workspace.vault.notesIndex.some((note) => isWithin(note.path, folder) && !isWithin(note.path, path));
  if (others) return { path, name: `${baseName(folder)}/${name}`, isDir: false };
  return { path: folder, name: baseName(folder), isDir: true };
}

/** The confirmation's question for these targets; `several` asks in the form of a bulk action even for one. */
export function trashQuestion(targets: TrashTarget[], several = targets.length > 1): string {
  if (!several) {
    const [target] = targets;
    return target.isDir
      ? `Move "${target.name}" and everything inside it to the ${TRASH_NAME}?`
      : `Move "${target.name}" to the ${TRASH_NAME}?`;
  }
  let text = `Move ${targets.length} ${plural(targets.length, 'entry', 'entries')} to the ${TRASH_NAME}?`;
  if (targets.length <= 8) {
    text += `\n\n${targets.map((t) => (t.isDir ? `${t.name}/` : t.name)).join('\n')}`;
    if (targets.some((t) => t.isDir)) text += '\nA name ending in "/" takes its folder and everything inside it.';
  }
  return text;
}

function askTrash(targets: TrashTarget[], several = false): Promise<boolean> {
  return confirm(trashQuestion(targets, several), {
    title: `Move to ${TRASH_NAME}`, okLabel: `Move to ${TRASH_NAME}`, danger: true,
  });
}

/** Why a target could not be trashed, by the outcome the core reported. */
export function trashReason(outcome: string): string {
  if (outcome === 'locked') return 'it is open in another program';
  if (outcome === 'denied') return 'permission was denied';
  return 'the file system refused, which usually means another program has it open, such as a dev server started in a terminal';
}

const gone = (outcome: string) => outcome === 'trashed' || outcome === 'missing';

/** Closes the tabs under `path` without saving: their buffers, bytes and conflicts go, and the next active tab
 * is chosen as when a tab closes. */
function dropTabsUnder(path: string): void {
  const list = workspace.tabs.list;
  const active = workspace.tabs.active;
  let activeIndex = list.findIndex((t) => t.path === active);
  let activeGone = false;
  for (let i = list.length - 1; i >= 0; i--) {
    const tab = list[i];
    if (!isWithin(tab.path, path)) continue;
    if (tab.path === active) activeGone = true;
    else if (i < activeIndex) activeIndex--;
    list.splice(i, 1);
    dropBytes(tab.path);
    editor.closeDocument(tab.path);
  }
  workspace.editor.conflicts = workspace.editor.conflicts.filter((c) => !isWithin(c.path, path));
  if (!activeGone) return;
  const next = list[activeIndex] ?? list.at(-1);
  workspace.tabs.active = next?.path ?? null;
  if (!next) return;
  if (isBinaryKind(next.kind)) editor.parkActiveDocument();
  else editor.showDocument(next.path);
}

/** Trashes one target. Its tabs' unsaved text is written first, so the trash holds what the user last saw;
 * tabs stay open when the target stays. */
export async function trashOne(target: TrashTarget): Promise<TrashResult> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return { outcome: 'failed', detail: 'no vault' };
  const affected = workspace.tabs.list.filter((t) => isWithin(t.path, target.path) && !isBinaryKind(t.kind));
  for (const tab of affected) {
    editor.cancelAutosave(tab.path);
    if (editor.isDocumentDirty(tab.path)) await savePath(tab.path, true);
  }
  let result: TrashResult;
  try {
    result = await withBusyRetry(
      () => commands.trashPath(vault, target.path),
      (r) => target.isDir && !gone(r.outcome),
    );
  } catch (error) {
    result = { outcome: 'failed', detail: describeError(error) };
  }
  if (result.detail) console.warn(`trash ${target.path}: ${result.outcome}: ${result.detail}`);
  if (gone(result.outcome)) {
    dropHistory(target.path);
    dropTabsUnder(target.path);
  }
  return result;
}

async function refreshAfterTrash(): Promise<void> {
  await refreshTree().catch(() => {});
  await refreshIndex();
}

function clearFocusWithin(path: string): void {
  const focus = workspace.vault.focusFolder;
  if (focus && isWithin(focus, path)) workspace.vault.focusFolder = null;
}

/** Asks, then trashes the entry at `path` (or the folder it stands for). */
export async function trashNote(path: string): Promise<void> {
  const target = trashTarget(path);
  if (!(await askTrash([target]))) return;
  const result = await trashOne(target);
  if (target.isDir) clearFocusWithin(target.path);
  await refreshAfterTrash();
  const text = result.outcome === 'trashed' ? `Moved to ${TRASH_NAME}`
    : result.outcome === 'missing' ? 'Already gone'
    : `Could not delete: ${reasonOf(result)}`;
  workspace.setStatus(text, 5000);
}

/** Asks, then trashes a folder and everything inside it. */
export async function trashFolder(path: string, name: string): Promise<void> {
  const target: TrashTarget = { path, name, isDir: true };
  if (!(await askTrash([target]))) return;
  const result = await trashOne(target);
  clearFocusWithin(path);
  await refreshAfterTrash();
  const text = result.outcome === 'trashed' ? `Moved ${name} to the ${TRASH_NAME}`
    : result.outcome === 'missing' ? `${name} was already gone`
    : `Could not delete ${name} because ${reasonOf(result)}`;
  workspace.setStatus(text, 5000);
}

const reasonOf = (result: TrashResult) => trashReason(result.outcome);

/** The targets of several entries, each once, leaving out those inside another target. */
export function trashTargets(paths: string[]): TrashTarget[] {
  const targets: TrashTarget[] = [];
  for (const path of paths) {
    const target = trashTarget(path);
    if (targets.some((t) => isWithin(target.path, t.path))) continue;
    for (let i = targets.length - 1; i >= 0; i--) if (isWithin(targets[i].path, target.path)) targets.splice(i, 1);
    targets.push(target);
  }
  return targets;
}

/** One confirmation for all, then trashes each entry and sums up. */
export async function bulkTrash(paths: string[]): Promise<void> {
  const targets = trashTargets(paths);
  if (targets.length === 0) return;
  if (!(await askTrash(targets, true))) return;
  let done = 0;
  const reasons: string[] = [];
  for (const target of targets) {
    const result = await trashOne(target);
    if (target.isDir) clearFocusWithin(target.path);
    if (gone(result.outcome)) done++;
    else reasons.push(reasonOf(result));
  }
  await refreshAfterTrash();
  if (reasons.length === 0) {
    workspace.setStatus(bulkSummary('Deleted', done, 0), 4000);
    return;
  }
  const failed = reasons.length;
  workspace.setStatus(
    `Deleted ${done} of ${targets.length}, ${failed} ${plural(failed, 'entry', 'entries')} could not be deleted because ${[...new Set(reasons)].join(', ')}`,
    6000,
  );
}
