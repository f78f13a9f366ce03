// The Publish dialog's words and choices, apart from the screen: what a status failure means, which changes are
// writing and which are site code, the commit message it suggests, and what git is asked to commit.
import type { GitChange, GitStatus } from '../lib/records';

/** Why git cannot be used for the open folder. */
export type UnavailableKind = 'no-git' | 'unsafe' | 'not-repo' | 'other';

/** The pull outcomes worth trying again as they are. */
const RETRY_OUTCOMES = new Set(['auth', 'access', 'offline', 'failed', 'unsaved', 'not-found', 'cancelled']);

/** Whether a pull that ended with `outcome` offers Retry. */
export const canRetryPull = (outcome: string) => RETRY_OUTCOMES.has(outcome);

/** Whether a pull outcome leaves something for the user to do before anything else. */
export const pullNeedsAttention = (outcome: string) => outcome === 'stash-kept' || outcome === 'stuck';

/** What a failed status call means for the user. */
export function classifyStatusError(text: string): UnavailableKind {
  const lower = text.toLowerCase();
  if (lower.includes('dubious ownership') || lower.includes('safe.directory')) return 'unsafe';
  if (lower.includes('not a git repository')) return 'not-repo';
  const missing = ['not found', 'cannot find', 'os error 2', 'no such file'].some((words) => lower.includes(words));
  if (lower.includes('failed to run git') && missing) return 'no-git';
  return 'other';
}

/** `text` as one word of a POSIX shell: in single quotes, each quote inside closed, escaped and reopened, so a
 * folder named with "$(…)", a backtick or a double quote pastes as text, never as code. */
export function shellQuote(text: string): string {
  return `'${text.replaceAll("'", "'\\''")}'`;
}

/** The command that tells git to trust the folder at `root`. */
export function safeDirectoryCommand(root: string): string {
  return `git config --global --add safe.directory ${shellQuote(root)}`;
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

/** "1 commit", "3 commits". */
export const commitCountPhrase = (n: number) => plural(n, 'commit');

/** Today in the local calendar as YYYY-MM-DD. */
export function localDate(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** The file names of the paths, for a message: the last part of each, five at most and how many more. */
function fileNames(paths: string[]): string {
  const names = paths.map((path) => path.replace(/\/+$/, '').split('/').pop() ?? '').filter(Boolean);
  if (names.length <= 5) return names.join(', ');
  return `${names.slice(0, 5).join(', ')} and ${names.length - 5} more`;
}

/** The commit message the dialog suggests for publishing `paths` with the `commitTemplate` setting. */
export function generatedMessage(paths: string[], template: string, date = localDate()): string {
  const n = paths.length;
  if (template.trim() === '') return `Update content: ${plural(n, 'file')} changed (${date})`;
  return template.replaceAll('{{date}}', date).replaceAll('{{numFiles}}', String(n)).replaceAll('{{files}}', fileNames(paths));
}

/** The changes that are writing, and those that are site code or settings. */
export function splitChanges(status: GitStatus | null): { inside: GitChange[]; outside: GitChange[] } {
  const changes = status?.changes ?? [];
  return { inside: changes.filter((c) => !c.outside), outside: changes.filter((c) => c.outside) };
}

const OBSIDIAN = /(^|\/)\.obsidian(\/|$)/i;

/** Where the outside changes lie, in words. */
export function outsideLabel(outside: GitChange[]): string {
  const obsidian = outside.some((c) => OBSIDIAN.test(c.path) || (c.origPath !== undefined && OBSIDIAN.test(c.origPath)));
  return obsidian ? "outside the content folder or in Obsidian's settings" : 'outside the content folder';
}

/** The outside path to name as an example: the Astro configuration when it changed, else a file that is not
 * hidden, else the first. */
export function examplePath(outside: GitChange[]): string {
  const files = outside.filter((c) => !c.path.endsWith('/'));
  const name = (c: GitChange) => c.path.split('/').pop() ?? '';
  const pick = files.find((c) => name(c).startsWith('astro.config.')) ?? files.find((c) => !name(c).startsWith('.')) ?? outside[0];
  return pick?.path ?? '';
}

/** The letter and class of a change's status pill. */
export function statusPill(status: string): { letter: string; cls: string } {
  const s = status.toLowerCase();
  if (s.startsWith('a')) return { letter: 'A', cls: 'pill-added' };
  if (s.startsWith('d')) return { letter: 'D', cls: 'pill-deleted' };
  if (s.startsWith('u') || s.startsWith('?')) return { letter: 'U', cls: 'pill-untracked' };
  if (s.startsWith('r')) return { letter: 'R', cls: 'pill-modified' };
  return { letter: 'M', cls: 'pill-modified' };
}

/** The paths git commits when outside changes are left out: each inside change, and for a rename its old path
 * too, so the commit holds both sides of it. */
export function onlyPaths(status: GitStatus): string[] {
  return splitChanges(status).inside.flatMap((c) => (c.origPath ? [c.path, c.origPath] : [c.path]));
}

/** The notice above outside changes, before its example path ("lead") and after it ("tail"). */
export function outsideNotice(total: number, outside: GitChange[], leavingOut: boolean): { lead: string; tail: string } | { text: string } {
  const n = outside.length;
  const label = outsideLabel(outside);
  if (leavingOut) {
    const they = n === 1 ? 'It stays changed on this computer and is not published.' : 'They stay changed on this computer and are not published.';
    return { text: `Leaving out ${plural(n, 'file')} ${label}. ${they}` };
  }
  let lead: string;
  if (total === 1 && n === 1) lead = 'This change is';
  else if (n === total) lead = `All ${n} changes are`;
  else lead = `${n} of these changes ${n === 1 ? 'is' : 'are'}`;
  return {
    lead: `${lead} ${label}, such as `,
    tail: '. That is site code or settings rather than writing, and publishing sends it live with your changes.',
  };
}

/** What the success view says about the files left out. */
export function leftOutSentence(outside: GitChange[]): string {
  const n = outside.length;
  return `${plural(n, 'file')} ${outsideLabel(outside)} ${n === 1 ? 'was' : 'were'} left out and ${n === 1 ? 'is' : 'are'} still changed on this computer.`;
}

/** The ready view without changes: its title and the sentence about the counts. */
export function syncedSummary(ahead: number, behind: number): { title: string; detail: string } {
  const title = behind > 0 && ahead === 0 ? 'Nothing to publish' : 'Everything is published';
  const unpushed = `${ahead} unpushed commit${ahead === 1 ? '' : 's'}`;
  let detail = 'Your working tree is clean and in sync.';
  if (ahead > 0 && behind > 0) detail = `${unpushed} and ${commitCountPhrase(behind)} to pull.`;
  else if (ahead > 0) detail = `${unpushed} waiting to go up.`;
  else if (behind > 0) detail = `${commitCountPhrase(behind)} to pull from the remote.`;
  return { title, detail };
}
