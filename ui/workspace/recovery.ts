// Recovery copies of unsaved text: sent to the core when a save fails, every 10 s while the active entry is
// dirty, when the page unloads or hits an error; offered again after a vault opens.
import { commands } from '../shell/commands';
import { pathKey, samePath, slashPath } from '../shell/paths';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import type { RecoveryReason, RecoveryRecord } from './types';

/** How often the active entry's unsaved text is backed up. */
export const BACKUP_INTERVAL_MS = 10_000;

let lastBackup: string | null = null;

const fileNameOf = (path: string) => slashPath(path).split('/').filter(Boolean).pop() ?? path;
const lf = (text: string) => text.replace(/\r\n?/g, '\n');

/** Hands the core a recovery copy of an entry's text (the active entry by default). Failures are ignored. */
export async function sendRecovery(reason: RecoveryReason, path: string | null = workspace.tabs.active): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!path || !vault) return;
  const content = editor.currentText(path);
  if (content === undefined) return;
  if (reason === 'backup' && content === lastBackup) return;
  const record: RecoveryRecord = {
    timestamp: new Date().toISOString(), originalPath: path, vault, content, fileName: fileNameOf(path), reason,
  };
  try {
    await commands.saveRecoveryData(record);
    lastBackup = content;
  } catch {
    // A backup that cannot be written must not stop the user from writing.
  }
}

/** Removes an entry's recovery copy; failures are ignored. */
export async function clearRecovery(path: string): Promise<void> {
  lastBackup = null;
  try {
    await commands.clearRecoveryData(path);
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

function backupActive(reason: RecoveryReason): void {
  const active = workspace.tabs.active;
  if (active && editor.isDocumentDirty(active)) void sendRecovery(reason, active);
}

/** Starts the 10 s backup interval and the page's unload and error handlers; answers how to stop them. */
export function installRecoveryHandlers(target: Window = window): () => void {
  const interval = setInterval(() => backupActive('backup'), BACKUP_INTERVAL_MS);
  const unload = () => backupActive('backup');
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
    clearInterval(interval);
    target.removeEventListener('beforeunload', unload);
    target.removeEventListener('pagehide', unload);
    target.removeEventListener('error', error);
    target.removeEventListener('unhandledrejection', rejection);
  };
}

function isRecord(value: unknown): value is RecoveryRecord {
  return typeof value === 'object' && value !== null && typeof (value as RecoveryRecord).originalPath === 'string';
}

/** Lists the recovery copies of the open vault and offers those that still differ from their files. */
export async function offerRecovery(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  let records: unknown[];
  try {
    records = await commands.listRecoveryData();
  } catch {
    return;
  }
  const offered: RecoveryRecord[] = [];
  const gone: string[] = [];
  for (const record of records) {
    if (!isRecord(record)) continue;
    if (typeof record.content !== 'string' || record.content.trim() === '') {
      void clearRecovery(record.originalPath);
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
      void clearRecovery(record.originalPath);
      continue;
    }
    offered.push(record);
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

/** The preview of a record: its content without a leading frontmatter block, trimmed, at most 320 characters. */
export function recoveryPreview(content: string): string {
  const body = content.replace(/^\uFEFF?---[ \t]*\r?\n[\s\S]*?\r?\n(?:---|\.\.\.)[ \t]*(?:\r?\n|$)/, '');
  return body.trim().slice(0, 320);
}

function dropOffer(record: RecoveryRecord): void {
  workspace.editor.recovery = workspace.editor.recovery.filter((r) => r !== record);
}

/** "Recover": opens the entry with the copy as an unsaved change, or writes it back when its file is gone. */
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
    void clearRecovery(record.originalPath);
    await open(record.originalPath);
    workspace.setStatus(`Restored ${name}, which was no longer on disk.`, 8000);
    return;
  }
  const active = workspace.tabs.active;
  if (active && samePath(active, record.originalPath)) {
    editor.replaceActiveText(active, lf(record.content));
    workspace.setStatus(`Recovered ${name}. Undo to keep the saved version.`, 8000);
  }
}

/** "Discard": removes the copy for good. */
export function discardRecord(record: RecoveryRecord): void {
  dropOffer(record);
  void clearRecovery(record.originalPath);
}

/** "Decide later": offered again at the next vault opening. */
export function postponeRecord(record: RecoveryRecord): void {
  dropOffer(record);
}
