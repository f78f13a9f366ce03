import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

// The command client's one entry, answering from per-command handlers the tests set.
vi.mock('../lib/bridge', async () => (await import('../site/fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from '../site/fake-commands';
import type { Applied, Preview, ProjectInfo, Theme } from '../lib/records';
import { notices } from '../shell/notices';
import { prefs } from '../settings/prefs';
import { resetDevServer } from '../site/dev-server';
import { siteHooks } from '../site/hooks';
import { siteChoices } from '../site/site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { dialogContent } from './dialog-model';
import {
  applyThemeUpdate, checkTheme, checkThemeOnOpen, closeThemeUpdate, forgetThemeUndo, keepFailedThemeUpdate,
  prepareThemeUpdate, resetThemeUpdate, themeUpdate, undoThemeUpdate, type ThemeStep,
} from './store.svelte';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const ROOT = '/sites/blog';
const PROJECT = { root: ROOT, hasAstro: true, packageManager: 'npm' } as ProjectInfo;
const THEME: Theme = { id: 'demo', name: 'Demo', source: { kind: 'host', host: 'h', product: 'demo' }, version: '1.0.0', foundBy: 'update script' };
const APPLIED: Applied = { before: 'abc123', touched: ['src/a.astro', 'package.json'], added: ['src/new.astro'], theme: 'Demo', to: '1.1.0' };

function preview(more: Partial<Preview> = {}): Preview {
  return {
    theme: 'Demo', from: '1.0.0', to: '1.1.0', hasBase: true, added: [], updated: [], merged: [], carried: [],
    replaced: [], removed: [], kept: [], settings: { carried: [], notCarried: [], blocks: [] }, depsKept: [],
    uncommitted: [], ...more,
  };
}

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

const calls = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd);
const names = () => fake.calls.map((c) => (c.cmd === 'theme_run' ? `theme_run ${c.args.step}` : c.cmd));
const infoNotices = () => notices.list.filter((n) => n.kind === 'info').map((n) => n.text);

/** The happy path's answers; a test replaces the ones it needs. */
function answerUpdate() {
  fake.handlers.set('theme_detect', () => THEME);
  fake.handlers.set('theme_check', () => ({ current: '1.0.0', latest: '1.1.0', newer: true }));
  fake.handlers.set('theme_prepare', () => preview());
  fake.handlers.set('theme_apply', () => APPLIED);
  fake.handlers.set('theme_run', () => 'ok');
  fake.handlers.set('theme_finish', () => ({ touched: ['package-lock.json', 'package.json', 'src/a.astro'], added: ['src/new.astro'] }));
  fake.handlers.set('dev_server_status', () => ({ state: 'ready', port: 4321, exitCode: null, quietSecs: 0, measured: false, lastLine: null }));
}

/** Runs the update up to its preview. */
async function toPreview() {
  themeUpdate.theme = THEME;
  await prepareThemeUpdate();
  expect(themeUpdate.step).toBe('preview');
}

beforeEach(async () => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-01T10:00:00Z'));
  fake.handlers.clear();
  answerUpdate();
  notices.list = [];
  workspace.vault.contentRoot = ROOT;
  workspace.site.project = PROJECT;
  workspace.tabs.list = [];
  siteChoices.choices = { lists: {} };
  await prefs.patchPrefs({ themeUpdateChecked: null, themeUpdateTold: null });
  await resetDevServer();
  resetThemeUpdate();
  themeUpdate.theme = null;
  themeUpdate.latest = null;
  fake.calls.length = 0;
});
afterEach(async () => {
  await vi.runOnlyPendingTimersAsync();
  await resetDevServer();
  vi.useRealTimers();
});

describe('checking for a newer release', () => {
  it('checks a site once per UTC day and tells each new version once', async () => {
    const other = '/sites/docs';
    const open = async (root: string, at: string) => {
      vi.setSystemTime(new Date(at));
      workspace.site.project = { ...PROJECT, root };
      resetThemeUpdate();
      await checkThemeOnOpen();
    };
    let latest = '1.1.0';
    fake.handlers.set('theme_check', () => ({ current: '1.0.0', latest, newer: true }));

    await open(ROOT, '2026-03-01T10:00:00Z');
    await open(ROOT, '2026-03-01T23:59:00Z');
    expect(calls('theme_check')).toHaveLength(1);
    expect(infoNotices()).toEqual(['Demo 1.1.0 is out. Update it from Settings > Site.']);

    await open(other, '2026-03-01T23:59:30Z');
    expect(calls('theme_check').map((c) => c.args.root)).toEqual([ROOT, other]);

    notices.list = [];
    await open(ROOT, '2026-03-02T00:00:10Z');
    expect(calls('theme_check')).toHaveLength(3);
    expect(infoNotices()).toEqual([]);

    latest = '1.2.0';
    await open(ROOT, '2026-03-03T08:00:00Z');
    expect(infoNotices()).toEqual(['Demo 1.2.0 is out. Update it from Settings > Site.']);
    expect(prefs.getPref('themeUpdateChecked')).toEqual({ [ROOT]: '2026-03-03', [other]: '2026-03-01' });
  });

  it('never checks a site whose theme choice is off', async () => {
    siteChoices.choices = { lists: {}, theme: 'off' };
    fake.handlers.set('theme_detect', (args) => (args.choice === 'off' ? null : THEME));
    await checkThemeOnOpen();
    expect(names()).toEqual(['theme_detect', 'theme_pending']);
    expect(themeUpdate.theme).toBeNull();
  });

  it('keeps a failed check as text and no release', async () => {
    themeUpdate.theme = THEME;
    fake.handlers.set('theme_check', () => Promise.reject('The release host did not answer.'));
    expect(await checkTheme()).toBeNull();
    expect(themeUpdate).toMatchObject({ latest: null, checkError: 'The release host did not answer.', checking: false });
  });

  it('tells nothing when another site opened while the check ran', async () => {
    const check = deferred<unknown>();
    fake.handlers.set('theme_check', () => check.promise);
    const running = checkThemeOnOpen();
    await vi.waitFor(() => expect(calls('theme_check')).toHaveLength(1), { timeout: 30_000 });
    workspace.site.project = { ...PROJECT, root: '/sites/other' };
    check.resolve({ current: '1.0.0', latest: '1.1.0', newer: true });
    await running;
    expect(infoNotices()).toEqual([]);
    expect(prefs.getPref('themeUpdateTold')).toBeNull();
  });

  it('offers Undo for an update a restart cut short', async () => {
    fake.handlers.set('theme_pending', () => APPLIED);
    await checkThemeOnOpen();
    expect(themeUpdate).toMatchObject({ applied: APPLIED, committed: false, open: false });
    expect(notices.list.map((n) => n.kind)).toContain('warn');
    await undoThemeUpdate();
    expect(calls('theme_undo')[0].args).toMatchObject({ before: 'abc123', committed: false });
  });
});

describe('an update', () => {
  it('runs its steps in order, commits the final lists and learns the site again', async () => {
    const seen: ThemeStep[] = [];
    for (const cmd of ['theme_apply', 'theme_run', 'theme_finish']) {
      const answer = fake.handlers.get(cmd)!;
      fake.handlers.set(cmd, (args) => {
        seen.push(themeUpdate.step);
        return answer(args);
      });
    }
    themeUpdate.latest = { current: '1.0.0', latest: '1.1.0', newer: true };
    await toPreview();
    fake.calls.length = 0;
    await applyThemeUpdate();

    expect(seen).toEqual(['writing', 'installing', 'building', 'finishing']);
    expect(names()).toEqual(['theme_apply', 'theme_run install', 'theme_run build', 'theme_finish', 'scan_components', 'resolve_site_configs']);
    expect(calls('theme_finish')[0].args).toEqual({
      root: ROOT, touched: APPLIED.touched, added: APPLIED.added, message: 'Update Demo to 1.1.0',
    });
    expect(calls('theme_run')[0].args).toMatchObject({ packageManager: 'npm' });
    expect(themeUpdate).toMatchObject({
      step: 'done', committed: true, failedAfterWrite: false,
      applied: { ...APPLIED, touched: ['package-lock.json', 'package.json', 'src/a.astro'] },
      theme: { ...THEME, version: '1.1.0' }, latest: { current: '1.1.0', latest: '1.1.0', newer: false },
    });
  });

  it('is undone with committed set after it finished, and publishing takes the undo away', async () => {
    await toPreview();
    await applyThemeUpdate();
    fake.calls.length = 0;
    await undoThemeUpdate();
    expect(names()).toEqual(['theme_undo', 'theme_run install', 'theme_detect', 'scan_components', 'resolve_site_configs']);
    expect(calls('theme_undo')[0].args).toMatchObject({
      before: 'abc123', committed: true, message: 'Undo the Demo 1.1.0 update', added: ['src/new.astro'],
    });
    expect(themeUpdate).toMatchObject({ step: 'undone', applied: null, error: '' });

    resetThemeUpdate();
    await toPreview();
    await applyThemeUpdate();
    siteHooks.forgetThemeUndo?.();
    expect(themeUpdate).toMatchObject({ step: 'idle', applied: null, open: false });
  });

  it.each([
    ['theme_apply', 'writing', false, 'Demo could not be updated', ['Try again', 'Close']],
    ['install', 'installing', true, "The new version's dependencies did not install", ['Leave it to fix by hand', 'Undo the update']],
    ['build', 'building', true, 'The site did not build with the update', ['Leave it to fix by hand', 'Undo the update']],
    ['theme_finish', 'finishing', true, 'The update could not be committed', ['Leave it to fix by hand', 'Undo the update']],
  ])('failing at %s shows its head and buttons', async (failing, failedAt, afterWrite, title, buttons) => {
    const fail = () => Promise.reject(`${failing} broke`);
    if (failing.startsWith('theme_')) fake.handlers.set(failing, fail);
    else fake.handlers.set('theme_run', (args) => (args.step === failing ? fail() : 'ok'));
    await toPreview();
    await applyThemeUpdate();
    expect(themeUpdate).toMatchObject({ step: 'failed', failedAt, failedAfterWrite: afterWrite, error: `${failing} broke` });
    const content = dialogContent(themeUpdate)!;
    expect(content.title).toBe(title);
    expect(content.error).toBe(`${failing} broke`);
    expect(content.buttons.map((b) => b.label)).toEqual(buttons);
    expect(content.buttons.at(-1)!.primary).toBe(true);
  });

  it('shows a failed build its own output, file errors included', async () => {
    const output = "build line 19\nError: ENOENT: no such file or directory, open 'src/gone.ts'";
    fake.handlers.set('theme_run', (args) => (args.step === 'build' ? Promise.reject(output) : 'ok'));
    await toPreview();
    await applyThemeUpdate();
    expect(themeUpdate.error).toBe(output);
  });

  it('leaves a failed update in the site, undoable, when the user keeps it', async () => {
    fake.handlers.set('theme_run', (args) => (args.step === 'build' ? Promise.reject('boom') : 'ok'));
    await toPreview();
    await applyThemeUpdate();
    keepFailedThemeUpdate();
    expect(themeUpdate).toMatchObject({ open: false, applied: APPLIED, committed: false });
    expect(notices.list.at(-1)).toMatchObject({
      kind: 'warn', text: 'The update is still in the site, uncommitted. Undo it from Settings > Site, or fix it before you publish.',
    });
    await undoThemeUpdate();
    expect(calls('theme_undo')[0].args).toMatchObject({ committed: false });
    expect(themeUpdate.step).toBe('undone');
  });

  it('keeps the undone state when reinstalling after the undo fails', async () => {
    themeUpdate.applied = APPLIED;
    fake.handlers.set('theme_run', () => Promise.reject('npm ERR! network'));
    await undoThemeUpdate();
    expect(themeUpdate.step).toBe('undone');
    expect(themeUpdate.error).toBe('The theme is back as it was, but installing its dependencies failed:\nnpm ERR! network');
    expect(dialogContent(themeUpdate)).toMatchObject({ title: 'The theme is back as it was', error: themeUpdate.error });
  });

  it('keeps the update for another try when the undo fails', async () => {
    themeUpdate.applied = APPLIED;
    fake.handlers.set('theme_undo', () => Promise.reject('git checkout failed'));
    await undoThemeUpdate();
    expect(themeUpdate).toMatchObject({ step: 'failed', failedAt: 'undoing', applied: APPLIED, error: 'git checkout failed' });
    expect(dialogContent(themeUpdate)?.buttons.map((b) => [b.label, b.action])).toEqual([['Close', 'close'], ['Try again', 'undo']]);
    expect(calls('theme_run')).toHaveLength(0);
  });

  it('ignores a second click on the update button', async () => {
    workspace.dev.devStatus = 'running';
    await toPreview();
    const first = applyThemeUpdate();
    const second = applyThemeUpdate();
    await vi.advanceTimersByTimeAsync(1000);
    await Promise.all([first, second]);
    expect(calls('theme_apply')).toHaveLength(1);
    expect(themeUpdate.step).toBe('done');
  });
});

describe('the preview server around an update', () => {
  it.each([
    ['running', true],
    ['starting', true],
    ['off', false],
    ['failed', false],
  ] as const)('with the server %s, it is stopped and started again: %s', async (status, restarted) => {
    await toPreview();
    workspace.dev.devStatus = status;
    fake.calls.length = 0;
    const running = applyThemeUpdate();
    await vi.advanceTimersByTimeAsync(790);
    expect(calls('theme_apply')).toHaveLength(restarted ? 0 : 1);
    await vi.advanceTimersByTimeAsync(20);
    await running;
    expect(calls('stop_dev_server')).toHaveLength(restarted ? 1 : 0);
    expect(calls('start_dev_server')).toHaveLength(restarted ? 1 : 0);
    expect(names().indexOf('theme_apply')).toBeGreaterThan(restarted ? names().indexOf('stop_dev_server') : -1);
  });

  it('is started again after a failed update and after an undo', async () => {
    fake.handlers.set('theme_run', (args) => (args.step === 'install' ? Promise.reject('no') : 'ok'));
    await toPreview();
    workspace.dev.devStatus = 'running';
    const applying = applyThemeUpdate();
    await vi.advanceTimersByTimeAsync(PREVIEW_STOP);
    await applying;
    expect(themeUpdate.step).toBe('failed');
    expect(calls('start_dev_server')).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(700);
    expect(workspace.dev.devStatus).toBe('running');
    const undoing = undoThemeUpdate();
    await vi.advanceTimersByTimeAsync(PREVIEW_STOP);
    await undoing;
    expect(calls('start_dev_server')).toHaveLength(2);
  });
});

const PREVIEW_STOP = 800;

describe('the dialog', () => {
  it('returns to idle when closed while preparing, and the late preview does not open it again', async () => {
    themeUpdate.theme = THEME;
    const prepared = deferred<Preview>();
    fake.handlers.set('theme_prepare', () => prepared.promise);
    const running = prepareThemeUpdate();
    expect(themeUpdate).toMatchObject({ open: true, step: 'preparing' });
    closeThemeUpdate();
    expect(themeUpdate).toMatchObject({ open: false, step: 'idle' });
    prepared.resolve(preview());
    await running;
    expect(themeUpdate).toMatchObject({ open: false, step: 'preview' });
    expect(themeUpdate.preview?.to).toBe('1.1.0');
  });

  it.each(['writing', 'installing', 'building', 'finishing', 'undoing'] as const)('stays open while %s', (step) => {
    themeUpdate.open = true;
    themeUpdate.step = step;
    closeThemeUpdate();
    expect(themeUpdate.open).toBe(true);
  });

  it('sends the theme choice and the content root with the preparation', async () => {
    siteChoices.choices = { lists: {}, theme: 'brevin' };
    workspace.vault.contentRoot = `${ROOT}/src/content`;
    await toPreview();
    expect(calls('theme_prepare')[0].args).toEqual({ root: ROOT, choice: 'brevin', content: `${ROOT}/src/content` });
  });

  it('reloads an open tab the update rewrote', async () => {
    workspace.vault.contentRoot = ROOT;
    workspace.tabs.list = [{ path: `${ROOT}/src/a.astro`, name: 'a.astro', dirty: false, kind: 'text' }];
    await toPreview();
    await applyThemeUpdate();
    expect(calls('read_entry').map((c) => c.args.path)).toEqual([`${ROOT}/src/a.astro`]);
  });

  it('forgets nothing but the undo when a publish follows a failed update', () => {
    themeUpdate.applied = APPLIED;
    themeUpdate.step = 'failed';
    themeUpdate.error = 'boom';
    forgetThemeUndo();
    expect(themeUpdate).toMatchObject({ applied: null, step: 'failed', error: 'boom' });
  });
});
