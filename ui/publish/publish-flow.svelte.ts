// One run of the Publish dialog: it loads the site's changes, suggests a commit message, leaves out site code
// when asked, and publishes or pulls through the git store, one run at a time.
import { commands } from '../lib/commands';
import type { GitChange, GitStatus, PullReport, RepositoryPrograms } from '../lib/records';
import { withoutVerbatim } from '../shell/notices/texts';
import { settingsStore } from '../settings/settings.svelte';
import { siteHooks } from '../site/hooks';
import type { BuildIssue } from '../site/build-check';
import { publishBuildProblems, publishedNotes } from '../site/publish-build';
import { publishContentFindings, type BrokenLink } from './publish-content';
import { knownPageUrls } from '../site/known-pages';
import { featureOn, store as editorStore } from '../editor/store';
import { workspace } from '../workspace/workspace.svelte';
import { pullFromRemote, refreshRemote, saveForGit } from './git-store.svelte';
import { classifyStatusError, generatedMessage, onlyPaths, splitChanges, type UnavailableKind } from './publish-model';

export type PublishPhase =
  | 'loading' | 'ready' | 'unavailable' | 'syncing' | 'success' | 'pull-error' | 'error'
  /** The repository's own configuration names programs: git runs them only once the user allows it. */
  | 'ask'
  /** The user chose not to let git run them, so nothing runs. */
  | 'declined';

export class PublishFlow {
  phase = $state<PublishPhase>('loading');
  status = $state.raw<GitStatus | null>(null);
  unavailable = $state<UnavailableKind>('other');
  statusError = $state('');
  /** Whether the current or last run is a pull. */
  pulling = $state(false);
  report = $state.raw<PullReport | null>(null);
  /** What a successful pull said, shown above the changes it loaded again. */
  pullNote = $state('');
  message = $state('');
  lastGenerated = $state('');
  publishLog = $state('');
  publishError = $state('');
  detailsOpen = $state(false);
  leaveOut = $state(false);
  /** The outside changes a finished publish left out. */
  leftOut = $state.raw<GitChange[]>([]);
  /** The build check's problems of the notes being published, by the path they are shown under. */
  buildProblems = $state.raw<Map<string, BuildIssue[]>>(new Map());
  /** Links to pages the site does not have, by the path of the note holding them. */
  brokenLinks = $state.raw<Map<string, BrokenLink[]>>(new Map());
  /** The paths of the notes whose "%%" comments the site would publish. */
  commentPaths = $state.raw<string[]>([]);
  /** What the repository's own configuration would have git run, while asking or after a no. */
  programs = $state.raw<RepositoryPrograms | null>(null);
  /** A cancel was sent for the run going on. */
  cancelling = $state(false);
  /** The run waiting for the answer about the repository's programs. */
  #waiting: 'publish' | 'pull' = 'publish';

  constructor(readonly root: string, readonly content: string | null) {}

  get inside(): GitChange[] {
    return splitChanges(this.status).inside;
  }

  get outside(): GitChange[] {
    return splitChanges(this.status).outside;
  }

  /** Whether outside changes are being left out: the choice is on and there are some. */
  get leavingOut(): boolean {
    return this.leaveOut && this.outside.length > 0;
  }

  /** The changes the publish would commit. */
  get toPublish(): GitChange[] {
    return this.leavingOut ? this.inside : (this.status?.changes ?? []);
  }

  get ahead(): number {
    return this.status?.ahead ?? 0;
  }

  get behind(): number {
    return this.status?.behind ?? 0;
  }

  /** Nothing to commit and no commit waiting to go up. */
  get nothingLeft(): boolean {
    return this.toPublish.length === 0 && this.ahead === 0;
  }

  get running(): boolean {
    return this.phase === 'syncing';
  }

  /** Opens in pull mode by pulling at once; otherwise saves what it can and loads the changes. */
  async open(pullOnOpen: boolean): Promise<void> {
    if (pullOnOpen) return this.pull();
    await saveForGit('publish');
    await this.load();
  }

  /** Reads the site's changes and counts. */
  async load(): Promise<void> {
    this.phase = 'loading';
    let status: GitStatus;
    try {
      status = await commands.gitStatus(this.root, this.content);
    } catch (error) {
      this.statusError = withoutVerbatim(String(error));
      this.unavailable = classifyStatusError(this.statusError);
      this.phase = 'unavailable';
      return;
    }
    this.status = status;
    if (this.message.trim() === '' || this.message === this.lastGenerated) this.regenerate();
    this.phase = 'ready';
    void this.checkContent(status);
    void this.refreshCounts();
  }

  /** The content checks over the notes behind the inside changes: broken links, comments the site would
   * show, then the build check; a newer load's result wins. */
  private async checkContent(status: GitStatus): Promise<void> {
    const index = workspace.vault.notesIndex;
    const published = publishedNotes(this.root, splitChanges(status).inside, index);
    const vault = workspace.vault.contentRoot;
    const decoder = new TextDecoder();
    const findings = await publishContentFindings(published, {
      read: async (note) => (vault ? decoder.decode(await commands.readFileBytes(vault, note.path)) : Promise.reject(new Error('no vault'))),
      known: knownPageUrls(),
      removesComments: featureOn(editorStore.dialect, 'comments'),
      indexed: index.length > 0,
    });
    if (this.status !== status) return;
    this.brokenLinks = findings.broken;
    this.commentPaths = findings.comments;
    const problems = await publishBuildProblems(published);
    if (this.status === status) this.buildProblems = problems;
  }

  /** Takes the remote's fresh counts into the loaded status while it is still the one shown. */
  private async refreshCounts(): Promise<void> {
    const answer = await refreshRemote(true);
    const status = this.status;
    if (!answer || answer.upstream === '' || !status || answer.branch !== status.branch || this.phase !== 'ready') return;
    this.status = { ...status, ahead: answer.ahead, behind: answer.behind };
  }

  private regenerate(): void {
    this.lastGenerated = generatedMessage(this.toPublish.map((c) => c.path), settingsStore.values.commitTemplate);
    this.message = this.lastGenerated;
  }

  /** "Leave them out" and "Include them"; a message still as suggested follows the new count. */
  toggleLeaveOut(): void {
    const generated = this.message === this.lastGenerated;
    this.leaveOut = !this.leaveOut;
    if (generated) this.regenerate();
  }

  /** Brings in the remote's commits; a good pull loads the changes again under its note. */
  async pull(): Promise<void> {
    if (this.running) return;
    this.pulling = true;
    this.pullNote = '';
    this.cancelling = false;
    this.phase = 'syncing';
    if (!(await this.programsSettled('pull'))) return;
    const report = await pullFromRemote(this.root);
    this.report = report;
    this.detailsOpen = false;
    if (!report.ok) {
      this.phase = 'pull-error';
      return;
    }
    this.pullNote = report.message;
    await this.load();
  }

  /** Commits the changes (or only the writing), pulls and pushes. */
  async publish(): Promise<void> {
    if (this.running || !this.status) return;
    const changes = this.status.changes.length;
    if (changes === 0 && this.ahead === 0) return;
    if (changes > 0 && (this.message.trim() === '' || this.nothingLeft)) return;
    this.pulling = false;
    this.pullNote = '';
    this.publishError = '';
    this.cancelling = false;
    this.phase = 'syncing';
    if (!(await this.programsSettled('publish'))) return;
    const unsaved = await saveForGit('publish');
    if (unsaved) return this.failPublish(unsaved);
    const leavingOut = this.leavingOut;
    let only: string[] | null = null;
    try {
      if (leavingOut) only = onlyPaths(await commands.gitStatus(this.root, this.content));
      this.leftOut = leavingOut ? this.outside : [];
      this.publishLog = await commands.gitSync(this.root, this.message, only);
    } catch (error) {
      return this.failPublish(withoutVerbatim(String(error)));
    }
    siteHooks.forgetThemeUndo?.();
    this.detailsOpen = false;
    this.phase = 'success';
  }

  /** Whether git may go ahead: the repository's configuration names no program, or the user allowed them.
   * Otherwise shows the question, or that they were declined, and the run waits. */
  private async programsSettled(run: 'publish' | 'pull'): Promise<boolean> {
    let programs: RepositoryPrograms | null;
    try {
      programs = await commands.gitRepoPrograms(this.root);
    } catch {
      // The core checks again before git runs, and refuses in its own words.
      return true;
    }
    if (!programs || programs.programs.length === 0 || programs.answer === true) return true;
    this.programs = programs;
    this.#waiting = run;
    this.phase = programs.answer === false ? 'declined' : 'ask';
    return false;
  }

  /** The answer to the question: remembered for this repository; yes goes on with the run that asked. */
  async answerPrograms(allow: boolean): Promise<void> {
    if (this.phase !== 'ask') return;
    try {
      this.programs = await commands.gitAnswerPrograms(this.root, allow);
    } catch (error) {
      return this.failPublish(withoutVerbatim(String(error)));
    }
    if (!allow) {
      this.phase = 'declined';
      return;
    }
    this.phase = 'ready';
    await (this.#waiting === 'pull' ? this.pull() : this.publish());
  }

  /** Forgets a no, so the question comes back. */
  async askAgain(): Promise<void> {
    if (this.phase !== 'declined') return;
    try {
      this.programs = await commands.gitAnswerPrograms(this.root, null);
    } catch (error) {
      return this.failPublish(withoutVerbatim(String(error)));
    }
    this.phase = 'ask';
  }

  /** Stops the publish or pull going on; it ends with the work tree put back and says so. */
  cancel(): void {
    if (!this.running || this.cancelling) return;
    this.cancelling = true;
    void commands.gitCancel().catch(() => {});
  }

  private failPublish(text: string): void {
    this.publishError = text;
    this.phase = 'error';
  }

  /** "Back" from a failed pull: forget it and show the changes again. */
  back(): Promise<void> {
    this.report = null;
    return this.load();
  }
}
