// Writing open entries to disk, what happens when that fails, closing tabs, and the notes index.
import type { Text } from '@codemirror/state';
import { commands } from '../lib/commands';
import { isWithin, pathKey, samePath, slashPath } from '../lib/paths';
import { prompt } from '../shell/notices';
import * as editor from '../editor';
import { commitFocusedField } from '../frontmatter/properties/pending';
import { site } from '../frontmatter/site-model.svelte';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from './workspace.svelte';
import { isBinaryKind, type Tab } from './types';
import { clearRecovery, COPY_FAILED, recordCrash, sendRecovery } from './recovery';
import { dropBytes, projectRootFor } from './tab-entries';
import { forgetLinks } from '../site/link-cache';
import { stampModified } from './stamp-modified';
import { checkChangedPath } from './outside-changes';
import { scheduleIndexRefresh } from './notes-index';

export { INDEX_REFRESH_MS, refreshIndex, scheduleIndexRefresh } from './notes-index';

/** How long a save to a vanished file waits for the watcher to report a rename. */
export const SAVE_RETRY_MS = 600;

const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

function hasConflict(path: string): boolean {
  return workspace.editor.conflicts.some((c) => samePath(c.path, path));
}

/** The time of day as the user's locale writes hours and minutes. */
function clock(): string {
  return new Date().toLocaleTimeString(undefined, { hour: '2-digit', minute: '2-digit' });
}

/** Why the core refused to write an entry: its file changed on disk since it was read, or the folder at its
 * path now leads to another folder of the site, or out of the site. Null for other failures. */
export type Refusal = 'changed' | 'elsewhere' | 'outside';

export function writeRefusal(message: string): Refusal | null {
  if (message.endsWith(' changed on disk since Velk last read it.')) return 'changed';
  if (/^The folder of .+ now leads somewhere else\.$/s.test(message)) return 'elsewhere';
  if (message === 'path escapes vault' || message === 'That location is outside the open project.') return 'outside';
  return null;
}

const messageOf = (error: unknown) => String(error instanceof Error ? error.message : error);

/** Writes the entry's text `doc` as the file expects it: its own line ends, a vanished file re-created only
 * where it was. The write expects the file as the entry last read or wrote it, and keeps and answers the stamp
 * of what it wrote. */
async function writeEntry(root: string, tab: Tab, doc: Text): Promise<string | null> {
  // What this text was written over, taken with it: a write of a later text that goes out first while this
  // one's bytes are built makes this one a change on disk, settled as any other, never an older text over it.
  const expected = editor.diskStamp(tab.path) ?? null;
  const path = tab.path;
  let stamp: string | null = null;
  // A long note goes as the one change made since the bytes on disk, which the core makes on them; should that
  // fail for any reason, the whole text goes, and meets what a whole write would meet.
  const change = !tab.missing && tab.kind === 'markdown' && expected ? editor.savedChange(path, doc) : null;
  if (change) {
    const { insert, ...range } = change;
    stamp = await commands.writeNoteChange(root, path, insert, expected!, range).catch(() => null);
  }
  if (stamp === null) {
    const content = await editor.fileBytes(tab.path, doc);
    if (tab.missing) stamp = await commands.recreateNote(root, path, content, expected);
    else if (tab.kind === 'text') stamp = await commands.writeTextFile(root, path, content, projectRootFor(path) ?? null, expected);
    else stamp = await commands.writeNote(root, path, content, expected);
  }
  // A rename reported while writing moved the document: the stamp goes with it.
  editor.setDiskStamp(tab.path, stamp);
  return stamp;
}

/** The status for an entry whose folder now leads elsewhere. */
export function displacedText(name: string, refusal: 'elsewhere' | 'outside'): string {
  const where = refusal === 'outside' ? 'outside the site' : 'to another folder of the site';
  return `${name} cannot be saved where it was: its folder now leads ${where}. Your text is still here; Ctrl+S opens Save as… to keep it inside the site.`;
}

/** For each entry (by path key), the end of the last write begun for it. */
const writing = new Map<string, Promise<void>>();

/** Runs `write` once every write of the same entry begun before it has ended: a write takes the stamp it
 * expects when it begins, and one that overtook another would be refused for the other's change. */
function inTurn<T>(path: string, write: () => Promise<T>): Promise<T> {
  const key = pathKey(path);
  const earlier = writing.get(key);
  const run = earlier ? earlier.then(write) : write();
  const ended = run.then(() => {}, () => {});
  writing.set(key, ended);
  void ended.then(() => {
    if (writing.get(key) === ended) writing.delete(key);
  });
  return run;
}

/** Saves one entry; answers true when there was nothing to write or the write succeeded. A quiet save (the
 * autosave) never re-creates a vanished file nor overwrites a conflict. A save waits for one of the same entry
 * still under way. */
export function savePath(path: string, quiet = false): Promise<boolean> {
  return inTurn(path, () => saveNow(path, quiet, false));
}

async function saveNow(path: string, quiet: boolean, retried: boolean): Promise<boolean> {
  const root = workspace.vault.contentRoot;
  if (!root) return false;
  const tab = workspace.findTab(path);
  if (tab) path = tab.path;
  if (tab && isBinaryKind(tab.kind)) return true;
  // A save the user asked for keeps a property they are still typing in.
  if (!quiet) commitFocusedField();
  let doc = editor.currentDoc(path);
  if (doc === undefined || !tab) return false;
  if (quiet && (tab.missing || tab.displaced || hasConflict(path))) return false;
  if (tab.displaced) return saveAs(path);
  if (!tab.missing && !editor.isDocumentDirty(path)) {
    if (!quiet) workspace.setStatus('Already saved', 3000);
    return true;
  }
  if (stampModified(path)) doc = editor.currentDoc(path) ?? doc;
  let stamp: string | null;
  try {
    stamp = await writeEntry(root, tab, doc);
  } catch (error) {
    return saveFailed(path, tab, error, quiet, retried);
  }
  void clearRecovery(path);
  forgetLinks();
  editor.markSaved(path, doc, stamp);
  tab.missing = false;
  tab.displaced = undefined;
  tab.saveFailed = false;
  tab.dirty = editor.isDocumentDirty(path);
  scheduleIndexRefresh();
  if (!quiet) workspace.setStatus(`Saved ${clock()}`, 4000);
  return true;
}

async function saveFailed(path: string, tab: Tab, error: unknown, quiet: boolean, retried: boolean): Promise<boolean> {
  const message = messageOf(error);
  const refusal = writeRefusal(message);
  if (refusal === 'changed') {
    // What is on disk now decides: the version this entry knows (saved again), or a conflict to settle.
    if ((await checkChangedPath(tab.path)) === 'known' && !retried) return saveNow(tab.path, quiet, true);
    return false;
  }
  if (refusal !== null) {
    tab.displaced = refusal;
    const kept = await sendRecovery('save-failed', tab.path);
    const said = displacedText(tab.name || 'This entry', refusal);
    workspace.setStatus(kept ? said : `${said} ${COPY_FAILED}`, 10000);
    return false;
  }
  let exists = true;
  try {
    exists = await commands.pathExists(path);
  } catch {
    // A failing check counts as existing.
  }
  if (exists) {
    const kept = await sendRecovery('save-failed', path);
    void recordCrash(message, 'saveActive');
    tab.saveFailed = true;
    const plain = message.split('\\\\?\\').join('').trim();
    const unhelpful = plain === '' || /os error \d+/i.test(plain);
    const said = unhelpful ? 'Velk could not save this entry. Your text is still here.' : `${plain} Your text is still here.`;
    workspace.setStatus(kept ? said : `${said} ${COPY_FAILED}`, 8000);
    return false;
  }
  if (!retried) {
    await sleep(SAVE_RETRY_MS);
    // A rename the watcher reported meanwhile moved the tab: save under the new path.
    if (tab.path !== path) return saveNow(tab.path, quiet, true);
  }
  tab.missing = true;
  workspace.setStatus(`${tab.name || 'This entry'} was deleted outside Velk. The text is still here; saving writes it back.`, 10000);
  return false;
}

/** "Save as…" for an entry that can no longer be saved where it was: asks for a path inside the site's content
 * folder and writes the text there as a new note, which the tab then shows. Answers whether it was saved. */
export async function saveAs(path: string): Promise<boolean> {
  const root = workspace.vault.contentRoot;
  const tab = workspace.findTab(path);
  const text = tab ? editor.currentText(tab.path) : undefined;
  if (!root || !tab || text === undefined) return false;
  const from = tab.path;
  const name = slashPath(from).split('/').pop() ?? '';
  const answer = await prompt('Save as…', {
    detail: `Where in the site to keep ${tab.name || name}: a path inside the content folder.`, value: name, okLabel: 'Save',
  });
  if (!answer) return false;
  const target = `${root.replace(/\/+$/, '')}/${answer.replace(/^\/+/, '')}`;
  let stamp: string | null;
  try {
    stamp = await commands.recreateNote(root, target, editor.restoreLineEndings(from, text), 'new');
  } catch (error) {
    workspace.setStatus(`Could not save ${answer}: ${messageOf(error)}`, 8000);
    return false;
  }
  editor.cancelAutosave(tab.path);
  const old = tab.path;
  editor.renameDocument(old, target);
  if (workspace.tabs.active === old) workspace.tabs.active = target;
  tab.path = target;
  tab.displaced = undefined;
  tab.missing = false;
  tab.saveFailed = false;
  editor.setDiskStamp(target, stamp);
  editor.markSaved(target, text);
  tab.dirty = editor.isDocumentDirty(target);
  if (tab.kind === 'markdown') tab.name = workspace.displayTitle(target);
  void clearRecovery(old);
  scheduleIndexRefresh();
  workspace.setStatus(`Saved as ${answer}`, 4000);
  return true;
}

/** Saves the active entry. */
export async function saveActive(quiet = false): Promise<boolean> {
  const active = workspace.tabs.active;
  return active ? savePath(active, quiet) : false;
}

/** Quietly saves every dirty entry; one that stays dirty gets a backup recovery copy. */
export async function saveAllDirty(): Promise<void> {
  commitFocusedField();
  for (const path of editor.dirtyDocuments()) {
    const tab = workspace.findTab(path);
    if (tab && isBinaryKind(tab.kind)) continue;
    await savePath(path, true);
    if (editor.isDocumentDirty(path)) await sendRecovery('backup', path);
  }
}

/** Closes a tab, writing its unsaved text first; a tab with a conflict stays until the user chooses. */
export async function closeTab(path: string): Promise<void> {
  const tab = workspace.findTab(path);
  if (!tab) return;
  path = tab.path;
  if (hasConflict(path)) {
    workspace.setStatus(`Choose which version of ${tab.name} to keep before closing it.`, 5000);
    return;
  }
  editor.cancelAutosave(path);
  const root = workspace.vault.contentRoot;
  if (root && isWithin(path, root) && !isBinaryKind(tab.kind) && editor.isDocumentDirty(path)) {
    const doc = editor.currentDoc(path);
    if (!doc) return;
    try {
      await inTurn(path, () => writeEntry(root, tab, editor.currentDoc(path) ?? doc));
    } catch (error) {
      // The tab stays; a file changed on disk meanwhile is shown as the conflict it is.
      if (writeRefusal(messageOf(error)) === 'changed') await checkChangedPath(path);
      return;
    }
    void clearRecovery(path);
    scheduleIndexRefresh();
  }
  const list = workspace.tabs.list;
  const index = list.findIndex((t) => t.path === path);
  if (index < 0) return;
  list.splice(index, 1);
  dropBytes(path);
  editor.closeDocument(path);
  if (workspace.tabs.active !== path) return;
  const next = list[index] ?? list.at(-1);
  if (next) {
    workspace.tabs.active = next.path;
    if (isBinaryKind(next.kind)) editor.parkActiveDocument();
    else editor.showDocument(next.path);
  } else {
    workspace.tabs.active = null;
    if (settingsStore.values.showDashboard && site.contentTypes.length > 0) workspace.panels.view = 'dashboard';
  }
}

export const closeActiveTab = () => (workspace.tabs.active ? closeTab(workspace.tabs.active) : Promise.resolve());

// The editor's autosave writes quietly: it neither re-creates a vanished file nor overwrites a conflict.
editor.setAutosaveHandler((path) => void savePath(path, true));
