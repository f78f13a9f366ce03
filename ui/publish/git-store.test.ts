import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from '../workspace/fake-core';

// The workspace's in-memory core, with the git commands answered by handlers the tests set.
vi.mock('../lib/bridge', async () => {
  const { createFakeCore } = await import('../workspace/fake-core');
  const core = createFakeCore();
  const handlers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const invoke = (cmd: string, args: Record<string, unknown> = {}) => {
    const handler = handlers.get(cmd);
    if (!handler) return core.invoke(cmd, args);
    core.calls.push({ cmd, args });
    return Promise.resolve().then(() => handler(args));
  };
  return { invoke, listen: core.listen, shellCall: async () => null, core, handlers };
});

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import type { PullReport, RemoteStatus } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import { openFile, switchVault, workspace } from '../workspace';
import { siteHooks } from '../site/hooks';
import { localPullReport, pullFromRemote, refreshRemote, refreshRemoteOnFocus, remote, saveForGit } from './git-store.svelte';

const { core, handlers } = bridge as unknown as { core: FakeCore; handlers: Map<string, (args: Record<string, unknown>) => unknown> };
let vaultNo = 0;
let root = '';

async function openVault(files: Record<string, string>) {
  root = `/sites/g${++vaultNo}`;
  for (const [name, text] of Object.entries(files)) core.files.set(`${root}/${name}`, text);
  expect(await switchVault(root)).toBe(true);
  await vi.advanceTimersByTimeAsync(0);
}

const remoteStatus = (more: Partial<RemoteStatus> = {}): RemoteStatus => ({
  branch: 'main', upstream: 'origin/main', ahead: 0, behind: 0, fetched: false, ...more,
});
const pulled = (more: Partial<PullReport>): PullReport => ({ ...localPullReport('fast-forward', 'Pulled 1 commit from origin/main.'), ok: true, ...more });
const fetches = () => core.calls.filter((c) => c.cmd === 'git_remote_status').map((c) => c.args.fetch);

function type(path: string, text: string) {
  editor.replaceActiveText(path, (editor.currentText(path) ?? '') + text);
}

installLayoutShims();

beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
}, 30_000);

beforeEach(() => {
  vi.useFakeTimers();
  handlers.clear();
  core.failing.clear();
  settingsStore.values = { ...settingsStore.values, showGit: true, devServerPolicy: 'manual' };
  handlers.set('git_remote_status', () => remoteStatus({ behind: 2, ahead: 1 }));
});
afterEach(() => vi.useRealTimers());

describe('the remote counts', () => {
  it('are counted when a vault opens, with a fetch, and zeroed while publishing is turned off', async () => {
    await openVault({ 'a.md': 'A' });
    expect(fetches().at(-1)).toBe(true);
    expect([remote.behind, remote.ahead, remote.upstream]).toEqual([2, 1, 'origin/main']);

    settingsStore.values = { ...settingsStore.values, showGit: false };
    core.calls.length = 0;
    expect(await refreshRemote(true)).toBeNull();
    expect(fetches()).toEqual([]);
    expect([remote.behind, remote.ahead, remote.upstream]).toEqual([0, 0, '']);
  });

  it('a window focus within 300 s of the last fetch recounts without fetching; the first after that fetches', async () => {
    await openVault({ 'a.md': 'A' });
    core.calls.length = 0;
    await vi.advanceTimersByTimeAsync(299_000);
    await refreshRemoteOnFocus();
    await vi.advanceTimersByTimeAsync(2_000);
    await refreshRemoteOnFocus();
    await refreshRemoteOnFocus();
    expect(fetches()).toEqual([false, true, false]);
  });

  it('keep zero counts for a branch without an upstream, and drop on a failure', async () => {
    await openVault({ 'a.md': 'A' });
    handlers.set('git_remote_status', () => remoteStatus({ upstream: '', behind: 3, ahead: 4 }));
    await refreshRemote(false);
    expect([remote.behind, remote.ahead, remote.upstream]).toEqual([0, 0, '']);
    handlers.set('git_remote_status', () => remoteStatus({ behind: 3 }));
    await refreshRemote(false);
    expect(remote.behind).toBe(3);
    handlers.set('git_remote_status', () => Promise.reject('not a git repository'));
    expect(await refreshRemote(false)).toBeNull();
    expect([remote.behind, remote.ahead, remote.upstream]).toEqual([0, 0, '']);
  });

  it('drop an answer that arrives after another vault opened', async () => {
    await openVault({ 'a.md': 'A' });
    let answer!: (s: RemoteStatus) => void;
    handlers.set('git_remote_status', () => new Promise<RemoteStatus>((resolve) => (answer = resolve)));
    const stale = refreshRemote(false);
    await vi.advanceTimersByTimeAsync(0);
    handlers.set('git_remote_status', () => remoteStatus({ behind: 5 }));
    await openVault({ 'b.md': 'B' });
    answer(remoteStatus({ behind: 9 }));
    expect(await stale).toBeNull();
    expect(remote.behind).toBe(5);
  });
});

describe('pulling', () => {
  it('refuses while edits cannot be saved, naming each entry', async () => {
    await openVault({ 'Hello.md': 'H', 'About.md': 'A' });
    core.failing.set('write_note', 'Permission denied (os error 13)');
    for (const name of ['Hello', 'About']) {
      await openFile(`${root}/${name}.md`);
      type(`${root}/${name}.md`, '!');
    }
    const report = await pullFromRemote(root);
    expect(report).toMatchObject({ outcome: 'unsaved', ok: false, message: 'Save or close Hello, About before pulling. Nothing was pulled.' });
    expect(core.calls.some((c) => c.cmd === 'git_pull')).toBe(false);
    expect(await saveForGit('publish')).toBe('Save or close Hello, About before publishing. Nothing was published.');
  });

  it('saves a pending edit before git runs', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type(`${root}/a.md`, 'b');
    handlers.set('git_pull', () => pulled({ outcome: 'up-to-date', changed: [] }));
    expect((await pullFromRemote(root)).outcome).toBe('up-to-date');
    expect(core.files.get(`${root}/a.md`)).toBe('Ab');
  });

  it('turns a rejected call into a failed report', async () => {
    await openVault({ 'a.md': 'A' });
    handlers.set('git_pull', () => Promise.reject('That location is outside the open project: \\\\?\\C:\\x'));
    expect(await pullFromRemote(root)).toMatchObject({ outcome: 'failed', ok: false, message: 'That location is outside the open project: C:\\x' });
  });

  it('reloads the open clean tab of a changed file by its exact path, and recounts', async () => {
    await openVault({ 'notes/a.md': 'old a', 'notes/A.md': 'old A', 'b.md': 'old b' });
    for (const name of ['notes/a.md', 'notes/A.md', 'b.md']) await openFile(`${root}/${name}`);
    handlers.set('git_pull', () => {
      core.files.set(`${root}/notes/a.md`, 'new a');
      core.files.set(`${root}/notes/A.md`, 'new A on disk, not pulled');
      return pulled({ changed: ['notes/a.md'] });
    });
    core.calls.length = 0;
    await pullFromRemote(root);
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.currentText(`${root}/notes/a.md`)).toBe('new a');
    expect(editor.currentText(`${root}/notes/A.md`)).toBe('old A');
    expect(fetches()).toEqual([false]);
  });

  it.each([
    ['the content configuration', ['src/content.config.ts', 'src/data/authors.json'], ['learn', 'tree', 'index']],
    ['a data file only', ['src/data/authors.json'], ['ids', 'tree', 'index']],
    ['a note only', ['src/content/blog/a.md'], ['tree', 'index']],
    ['a .velk settings file', ['.velk/config.json'], ['learn', 'tree', 'index']],
  ])('after a pull that changed %s it reloads %j', async (_, changed, expected) => {
    await openVault({ 'a.md': 'A' });
    const order: string[] = [];
    siteHooks.loadContentModel = async () => order.push('learn');
    siteHooks.refreshReferenceIds = async () => order.push('ids');
    handlers.set('list_vault', () => (order.push('tree'), []));
    handlers.set('scan_notes', () => (order.push('index'), []));
    handlers.set('git_pull', () => pulled({ changed }));
    await pullFromRemote(root);
    expect(order).toEqual(expected);
    delete siteHooks.loadContentModel;
    delete siteHooks.refreshReferenceIds;
  });

  it('still recounts when the reload after a pull fails', async () => {
    await openVault({ 'a.md': 'A' });
    handlers.set('list_vault', () => Promise.reject('gone'));
    handlers.set('git_pull', () => pulled({ changed: ['a.md'] }));
    core.calls.length = 0;
    expect((await pullFromRemote(root)).ok).toBe(true);
    expect(fetches()).toEqual([false]);
  });
});

it('reads the store root from the project when there is one', async () => {
  await openVault({ 'a.md': 'A' });
  workspace.site.project = { root: '/sites/project', hasAstro: true } as typeof workspace.site.project;
  core.calls.length = 0;
  await refreshRemote(false);
  expect(core.calls.find((c) => c.cmd === 'git_remote_status')?.args).toEqual({ root: '/sites/project', fetch: false });
});
