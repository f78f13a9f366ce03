// Recovery copies of unsaved text: kept by the core shortly after each change while an entry is dirty, when a
// save fails, when the page unloads or hits an error; offered again after a vault opens.
import type { Text } from '@codemirror/state';
import { diffLines } from 'diff';
import { commands } from '../lib/commands';
import { pathKey, samePath, slashPath } from '../lib/paths';
import * as editor from '../editor';
import { textBytes } from '../editor/text-body';
import { workspace } from './workspace.svelte';
import type { RecoveryOffer, RecoveryReason, RecoveryRecord } from './types';

/** What the user is told when neither a save nor a recovery copy could keep their text. */
export const COPY_FAILED = 'Velk could not keep a copy either: copy your text somewhere safe before closing.';

/** The text last kept as a "backup" copy (the document's text object, which stays the same while the text
 * does), and whose it was: the same text is not sent again. */
let lastBackup: { path: string; doc: Text } | null = null;
/** Copies are numbered as their texts are taken; for each entry, the number of the last one sent. */
let copiesTaken = 0;
const copiesSent = new Map<string, number>();
/** This window's name for its own copies, learnt from the core's answer to the first copy. */
let ownWindow: string | null = null;

/** The last segment of a path: the file's name. */
export const fileNameOf = (path: string) => slashPath(path).split('/').filter(Boolean).pop() ?? path;
const lf = (text: string) => text.replace(/\r\n?/g, '\n');

function markCopy(path: string, failed: boolean): void {
  const tab = workspace.findTab(path);
  if (tab && Boolean(tab.copyFailed) !== failed) tab.copyFailed = failed;
}

/** Hands the core a recovery copy of an entry's text (the active entry by default). Answers whether a copy of
 * that text is kept: false when there was nothing to copy or the core could not write it (the tab then says
 * so); a failure never stops the user from writing. `now` sends it in the page's last moments, as it unloads. */
export async function sendRecovery(reason: RecoveryReason, path: string | null = workspace.tabs.active, now = false): Promise<boolean> {
  const vault = workspace.vault.contentRoot;
  if (!path || !vault) return false;
  const doc = editor.currentDoc(path);
  if (doc === undefined) return false;
  if (reason === 'backup' && lastBackup?.doc === doc && pathKey(lastBackup.path) === pathKey(path)) return true;
  const record = { timestamp: new Date().toISOString(), originalPath: path, vault, fileName: fileNameOf(path), reason };
  try {
    const taken = ++copiesTaken;
    let window: string | null = null;
    // A long note's copy holds only what changed since the version on disk, which the core keeps beside it;
    // when that cannot be, the whole text goes.
    const change = editor.recoveryChange(path);
    if (change) {
      const { base, ...range } = change;
      copiesSent.set(pathKey(path), taken);
      window = await commands.saveRecoveryData({ ...record, content: '', base, change: range }, now).catch(() => null);
    }
    if (window === null) {
      // In the page's last moments the copy goes at once; otherwise its bytes are built between keys.
      const content = now ? doc.toString() : await textBytes(doc);
      // A copy of a later text of this entry went out while these bytes were built: this one would replace it.
      if (taken < (copiesSent.get(pathKey(path)) ?? 0)) return true;
      copiesSent.set(pathKey(path), taken);
      window = await commands.saveRecoveryData({ ...record, content }, now);
    }
    if (typeof window === 'string') ownWindow = window;
    lastBackup = { path, doc };
    markCopy(path, false);
    return true;
  } catch {
    lastBackup = null;
    markCopy(path, true);
    return false;
  }
}

/** Removes an entry's recovery copy (this window's, or the one `window` kept); failures are ignored. While
 * the entry still holds unsaved text, this window's copy is brought up to date instead: a copy never goes
 * while the text it keeps is unsaved. */
export async function clearRecovery(path: string, window: string | null = null): Promise<void> {
  // Callers clear right around marking the entry saved; look once they are done.
  await Promise.resolve();
  if (window === null && editor.isDocumentDirty(path)) {
    await sendRecovery('backup', path);
    return;
  }
  lastBackup = null;
  markCopy(path, false);
  try {
    await commands.clearRecoveryData(path, window);
  } catch {
    // Nothing to keep it from being offered again; that is harmless.
  }
}

/** Records a crash report; failures are ignored. */
export async function recordCrash(message: string, context: string, stack = ''): Promise<void> {
  try {
    await commands.saveCrashReport({
      timestamp: new Date().toISOString(), message, stack, context,
      vault: workspace.vault.contentRoot, activePath: workspace.tabs.active,
    });
  } catch {
    // A crash report is a courtesy.
  }
}

function backupActive(reason: RecoveryReason, now = false): void {
  const active = workspace.tabs.active;
  if (active && editor.isDocumentDirty(active)) void sendRecovery(reason, active, now);
}

/** Starts the page's unload and error handlers; answers how to stop them. */
export function installRecoveryHandlers(target: Window = window): () => void {
  const unload = () => backupActive('backup', true);
  const error = (event: ErrorEvent) => {
    void recordCrash(event.message, 'window.error', event.error instanceof Error ? event.error.stack ?? '' : '');
    backupActive('crashed');
  };
  const rejection = (event: PromiseRejectionEvent) => {
    const reason = event.reason;
    void recordCrash(reason instanceof Error ? reason.message : String(reason), 'unhandledrejection',
      reason instanceof Error ? reason.stack ?? '' : '');
  };
  target.addEventListener('beforeunload', unload);
  target.addEventListener('pagehide', unload);
  target.addEventListener('error', error);
  target.addEventListener('unhandledrejection', rejection);
  return () => {
    target.removeEventListener('beforeunload', unload);
    target.removeEventListener('pagehide', unload);
    target.removeEventListener('error', error);
    target.removeEventListener('unhandledrejection', rejection);
  };
}

function isRecord(value: unknown): value is RecoveryRecord {
  return typeof value === 'object' && value !== null && typeof (value as RecoveryRecord).originalPath === 'string';
}

/** Lists the recovery copies of the open vault and offers those that still differ from their files, each with
 * the text its file holds now. Copies that several windows kept for one file are each offered. */
export async function offerRecovery(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  let records: unknown[];
  try {
    records = await commands.listRecoveryData();
  } catch {
    return;
  }
  const offered: RecoveryOffer[] = [];
  const gone: string[] = [];
  for (const record of records) {
    if (!isRecord(record)) continue;
    if (typeof record.content !== 'string' || record.content.trim() === '') {
      void clearRecovery(record.originalPath, record.window ?? null);
      continue;
    }
    if (typeof record.vault !== 'string' || pathKey(record.vault) !== pathKey(vault)) continue;
    let disk: string;
    try {
      disk = await commands.readNote(vault, record.originalPath);
    } catch {
      gone.push(record.fileName || fileNameOf(record.originalPath));
      continue;
    }
    if (lf(disk) === lf(record.content)) {
      void clearRecovery(record.originalPath, record.window ?? null);
      continue;
    }
    offered.push({ ...record, disk });
  }
  if (workspace.vault.contentRoot !== vault) return;
  workspace.editor.recovery = offered;
  if (gone.length > 0 && offered.length === 0) {
    const more = gone.length > 3 ? ` and ${gone.length - 3} more` : '';
    workspace.setStatus(`Old backups kept for ${gone.slice(0, 3).join(', ')}${more}, whose files have since moved or gone.`, 10_000);
  }
}

/** How long ago a record was written, in the dialog's words. */
export function recoveryAge(timestamp: string, now = Date.now()): string {
  const then = Date.parse(timestamp);
  if (Number.isNaN(then)) return '';
  const minutes = (now - then) / 60_000;
  if (minutes < 1) return 'moments ago';
  if (minutes < 60) {
    const n = Math.round(minutes);
    return `${n} ${n === 1 ? 'minute' : 'minutes'} ago`;
  }
  const hours = minutes / 60;
  if (hours < 24) {
    const n = Math.round(hours);
    return `${n} ${n === 1 ? 'hour' : 'hours'} ago`;
  }
  return new Date(then).toLocaleString();
}

/** The line of the dialog that says why a copy was kept. */
export function recoveryReasonText(reason: string): string {
  if (reason === 'save-failed') return 'The disk refused a save and the unsaved text was kept.';
  if (reason === 'crashed') return 'Velk hit an error while these edits were unsaved.';
  return 'Velk closed before these edits were written.';
}

/** One line of the dialog's comparison: a line only the copy has, one only the file has, or a gap between
 * changes. */
export interface ChangedLine {
  kind: 'added' | 'removed' | 'gap';
  text: string;
}

/** The most changed lines the dialog shows. */
export const PREVIEW_LINES = 12;

/** What recovering would change: the lines the copy adds to or removes from the file on disk, in order, a gap
 * between changes that lie apart, at most `limit` lines; `more` counts the changed lines left out. When the
 * two differ too widely to compare quickly, the copy's first lines stand as added. */
export function recoveryChanges(disk: string, copy: string, limit = PREVIEW_LINES): { lines: ChangedLine[]; more: number } {
  const parts = diffLines(lf(disk), lf(copy), { maxEditLength: 500, timeout: 200 }) ?? [{ added: true, removed: false, value: lf(copy), count: 0 }];
  const lines: ChangedLine[] = [];
  let shown = 0;
  let total = 0;
  let apart = false;
  for (const part of parts) {
    if (!part.added && !part.removed) {
      apart = lines.length > 0;
      continue;
    }
    for (const text of part.value.replace(/\n$/, '').split('\n')) {
      total += 1;
      if (shown >= limit) continue;
      if (apart) lines.push({ kind: 'gap', text: '' });
      apart = false;
      lines.push({ kind: part.added ? 'added' : 'removed', text });
      shown += 1;
    }
  }
  return { lines, more: total - shown };
}

function dropOffer(record: RecoveryRecord): void {
  workspace.editor.recovery = workspace.editor.recovery.filter((r) => r !== record);
}

/** "Recover": opens the entry with the copy as an unsaved change, or writes it back when its file is gone. A
 * copy another window kept goes once this window keeps its own copy of the recovered text. */
export async function recoverRecord(record: RecoveryRecord, open: (path: string) => Promise<boolean>): Promise<void> {
  dropOffer(record);
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const name = record.fileName || fileNameOf(record.originalPath);
  if (!(await open(record.originalPath))) {
    try {
      await commands.writeNote(vault, record.originalPath, record.content);
    } catch {
      try {
        // write_note only replaces a file that exists; a vanished one is created again.
        await commands.recreateNote(vault, record.originalPath, record.content);
      } catch {
        workspace.setStatus(`Could not restore ${name}. The backup is kept.`, 8000);
        return;
      }
    }
    void clearRecovery(record.originalPath, record.window ?? null);
    await open(record.originalPath);
    workspace.setStatus(`Restored ${name}, which was no longer on disk.`, 8000);
    return;
  }
  const active = workspace.tabs.active;
  if (active && samePath(active, record.originalPath)) {
    editor.replaceActiveText(active, lf(record.content));
    workspace.setStatus(`Recovered ${name}. Undo to keep the saved version.`, 8000);
    if ((await sendRecovery('backup', active)) && record.window && record.window !== ownWindow) {
      void clearRecovery(record.originalPath, record.window);
    }
  }
}

/** "Discard": removes the copy for good. */
export function discardRecord(record: RecoveryRecord): void {
  dropOffer(record);
  void clearRecovery(record.originalPath, record.window ?? null);
}

/** "Decide later": offered again at the next vault opening. */
export function postponeRecord(record: RecoveryRecord): void {
  dropOffer(record);
}

// The editor asks for a copy shortly after each change and every few seconds while changes keep coming.
editor.setBackupHandler((path) => {
  if (editor.isDocumentDirty(path)) void sendRecovery('backup', path);
});
