import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { GitChange, GitStatus, PullReport, RepositoryPrograms } from '../lib/records';

const fake = vi.hoisted(() => ({
  unsaved: null as string | null,
  pullReport: null as unknown,
}));
vi.mock('../lib/bridge', async () => (await import('../site/fake-commands')).createFakeCommands());
vi.mock('./git-store.svelte', () => ({
  saveForGit: async () => fake.unsaved,
  refreshRemote: async () => null,
  pullFromRemote: async () => fake.pullReport,
}));

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from '../site/fake-commands';
import { settingsStore } from '../settings/settings.svelte';
import { siteHooks } from '../site/hooks';
import { localDate } from './publish-model';
import { PublishFlow } from './publish-flow.svelte';

const core = bridge as unknown as ReturnType<typeof createFakeCommands>;
const ROOT = '/sites/blog';
const change = (path: string, more: Partial<GitChange> = {}): GitChange => ({ path, status: 'modified', outside: false, ...more });
const gitStatus = (changes: GitChange[], more: Partial<GitStatus> = {}): GitStatus => ({ branch: 'main', ahead: 0, behind: 0, changes, ...more });
const report = (more: Partial<PullReport>): PullReport => ({
  outcome: 'fast-forward', ok: true, message: 'Pulled 1 commit from origin/main.', files: [], pulled: 1, rebased: 0, carried: false,
  changed: [], branch: 'main', upstream: 'origin/main', log: '', ...more,
});
const syncs = () => core.calls.filter((c) => c.cmd === 'git_sync').map((c) => c.args);

function answerStatus(...changes: GitChange[]) {
  core.handlers.set('git_status', () => gitStatus(changes));
}

beforeEach(() => {
  core.handlers.clear();
  core.calls.length = 0;
  fake.unsaved = null;
  settingsStore.values = { ...settingsStore.values, commitTemplate: '' };
  core.handlers.set('git_sync', () => '[commit] ok\n[push] ok\n');
});

describe('the commit message', () => {
  it('follows the count while it is the generated one, and stays once typed', async () => {
    const today = localDate();
    answerStatus(change('src/content/a.md'), change('src/content/b.md'), change('astro.config.mjs', { outside: true }));
    const flow = new PublishFlow(ROOT, `${ROOT}/src/content`);
    await flow.open(false);
    expect(core.calls[0]).toEqual({ cmd: 'git_status', args: { root: ROOT, content: `${ROOT}/src/content` } });
    expect(flow.message).toBe(`Update content: 3 files changed (${today})`);
    flow.toggleLeaveOut();
    expect(flow.message).toBe(`Update content: 2 files changed (${today})`);

    flow.message = 'Spring posts';
    flow.toggleLeaveOut();
    await flow.load();
    expect(flow.message).toBe('Spring posts');

    flow.message = '  ';
    await flow.load();
    expect(flow.message).toBe(`Update content: 3 files changed (${today})`);
  });
});

describe('publishing', () => {
  it('leaving out outside changes commits the inside paths of a fresh status, both sides of a rename', async () => {
    answerStatus(change('src/content/a.md'), change('package.json', { outside: true }));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    flow.toggleLeaveOut();
    flow.message = 'Only writing';
    answerStatus(change('src/content/new.md', { status: 'renamed', origPath: 'src/content/old.md' }), change('package.json', { outside: true }));
    const forget = vi.fn();
    siteHooks.forgetThemeUndo = forget;
    await flow.publish();
    delete siteHooks.forgetThemeUndo;
    expect(syncs()).toEqual([{ root: ROOT, message: 'Only writing', only: ['src/content/new.md', 'src/content/old.md'] }]);
    expect(flow.phase).toBe('success');
    expect(flow.publishLog).toBe('[commit] ok\n[push] ok\n');
    expect(flow.leftOut.map((c) => c.path)).toEqual(['package.json']);
    expect(forget).toHaveBeenCalledOnce();
  });

  it('publishes every change with no `only` when nothing is left out, and sends the message as typed', async () => {
    answerStatus(change('src/content/a.md'), change('package.json', { outside: true }));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    flow.message = ' With spaces ';
    await flow.publish();
    expect(syncs()).toEqual([{ root: ROOT, message: ' With spaces ', only: null }]);
  });

  it.each([
    ['a blank message', [change('a.md')], {}, '  ', false],
    ['nothing to publish and nothing unpushed', [], {}, '', false],
    ['only outside changes, all left out', [change('x.ts', { outside: true })], { leave: true }, 'msg', false],
    ['no changes but unpushed commits (Sync)', [], { ahead: 2 }, '', true],
  ])('publishes or not with %s', async (_, changes, more, message, runs) => {
    core.handlers.set('git_status', () => gitStatus(changes, { ahead: (more as { ahead?: number }).ahead ?? 0 }));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    if ((more as { leave?: boolean }).leave) flow.toggleLeaveOut();
    flow.message = message;
    await flow.publish();
    expect(syncs().length).toBe(runs ? 1 : 0);
  });

  it('stops before git with unsaved edits, and shows a failed step with Retry', async () => {
    answerStatus(change('a.md'));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    fake.unsaved = 'Save or close Hello before publishing. Nothing was published.';
    await flow.publish();
    expect([flow.phase, flow.publishError]).toEqual(['error', fake.unsaved]);
    expect(syncs()).toEqual([]);

    fake.unsaved = null;
    core.handlers.set('git_sync', () => Promise.reject('push failed:\nrejected'));
    await flow.publish();
    expect([flow.phase, flow.publishError]).toEqual(['error', 'push failed:\nrejected']);
  });

  it('ignores a second run while one is going', async () => {
    answerStatus(change('a.md'));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    let finish!: (log: string) => void;
    core.handlers.set('git_sync', () => new Promise<string>((resolve) => (finish = resolve)));
    const first = flow.publish();
    await vi.waitFor(() => expect(syncs().length).toBe(1), { timeout: 30_000 });
    expect(flow.running).toBe(true);
    await flow.publish();
    await flow.pull();
    finish('done');
    await first;
    expect(syncs().length).toBe(1);
    expect(flow.phase).toBe('success');
  });
});

describe('a status git cannot give', () => {
  it.each([
    ['not a git repository', 'not-repo'],
    ['failed to run git: No such file or directory (os error 2)', 'no-git'],
    ["fatal: detected dubious ownership in repository at '\\\\?\\C:\\site'", 'unsafe'],
  ])('%s shows the %s remedy', async (error, kind) => {
    core.handlers.set('git_status', () => Promise.reject(error));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    expect([flow.phase, flow.unavailable]).toEqual(['unavailable', kind]);
    expect(flow.statusError).not.toContain('\\\\?\\');
  });
});

describe('pulling', () => {
  it('opens in pull mode by pulling at once, then loads the changes under the pull note', async () => {
    answerStatus();
    fake.pullReport = report({});
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(true);
    expect(core.calls.map((c) => c.cmd)).toEqual(['git_repo_programs', 'git_status']);
    expect([flow.phase, flow.pullNote]).toEqual(['ready', 'Pulled 1 commit from origin/main.']);
  });

  it('shows a failed pull, and Back loads the changes again', async () => {
    answerStatus(change('a.md'));
    fake.pullReport = report({ outcome: 'conflict', ok: false, message: 'a.md changed both on this computer and on the remote', files: ['a.md'] });
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(true);
    expect(flow.phase).toBe('pull-error');
    expect(core.calls).toEqual([{ cmd: 'git_repo_programs', args: { root: ROOT } }]);
    await flow.back();
    expect([flow.phase, flow.report]).toEqual(['ready', null]);
  });
});

describe("the repository's own programs", () => {
  const asked = (answer: boolean | null): RepositoryPrograms => ({
    repository: `${ROOT}/.git`,
    programs: [{ key: 'core.hookspath', value: 'hooks' }],
    answer,
    question: 'This site\'s repository has git settings of its own that run programs: `core.hooksPath` runs the hooks in `hooks`.',
    refusal: 'This repository\'s own git settings run programs (`core.hooksPath` runs the hooks in `hooks`), and you chose not to let Velk run them.',
  });
  const answers = () => core.calls.filter((c) => c.cmd === 'git_answer_programs').map((c) => c.args.allow);
  let kept: boolean | null;

  beforeEach(() => {
    kept = null;
    core.handlers.set('git_repo_programs', () => asked(kept));
    core.handlers.set('git_answer_programs', (args) => {
      kept = args.allow as boolean | null;
      return asked(kept);
    });
  });

  it('asks before publishing, runs nothing on a no, asks again when told, and publishes on a yes', async () => {
    answerStatus(change('a.md'));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    await flow.publish();
    expect([flow.phase, flow.programs?.question]).toEqual(['ask', asked(null).question]);

    await flow.answerPrograms(false);
    expect([flow.phase, flow.programs?.refusal]).toEqual(['declined', asked(false).refusal]);
    await flow.publish();
    expect(flow.phase).toBe('declined');
    expect(syncs()).toEqual([]);

    await flow.askAgain();
    expect(flow.phase).toBe('ask');
    await flow.answerPrograms(true);
    expect(answers()).toEqual([false, null, true]);
    expect(syncs().length).toBe(1);
    expect(flow.phase).toBe('success');
  });

  it('asks before a pull in pull mode, and a yes pulls', async () => {
    answerStatus();
    fake.pullReport = report({});
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(true);
    expect([flow.phase, flow.pulling]).toEqual(['ask', true]);
    await flow.answerPrograms(true);
    expect([flow.phase, flow.pullNote]).toEqual(['ready', 'Pulled 1 commit from origin/main.']);
  });

  it('goes straight on once allowed, and straight to the refusal once declined', async () => {
    answerStatus(change('a.md'));
    kept = true;
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    await flow.publish();
    expect(flow.phase).toBe('success');

    kept = false;
    const again = new PublishFlow(ROOT, ROOT);
    await again.open(false);
    await again.publish();
    expect(again.phase).toBe('declined');
    expect(syncs().length).toBe(1);
  });
});

describe('cancelling', () => {
  it('sends one cancel while a publish runs, and shows how the publish ended', async () => {
    answerStatus(change('a.md'));
    const flow = new PublishFlow(ROOT, ROOT);
    await flow.open(false);
    let fail!: (error: string) => void;
    core.handlers.set('git_sync', () => new Promise<string>((_, reject) => (fail = reject)));
    const publishing = flow.publish();
    await vi.waitFor(() => expect(syncs().length).toBe(1), { timeout: 30_000 });
    flow.cancel();
    flow.cancel();
    expect(core.calls.filter((c) => c.cmd === 'git_cancel').length).toBe(1);
    expect(flow.cancelling).toBe(true);
    fail('You cancelled the publish, so Velk stopped git and put everything back as it was.');
    await publishing;
    expect([flow.phase, flow.publishError]).toEqual(['error', 'You cancelled the publish, so Velk stopped git and put everything back as it was.']);
  });
});
