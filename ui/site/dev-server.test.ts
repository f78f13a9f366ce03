import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { DevServerStatus } from '../lib/records';

// The command client's one entry, answering from per-command handlers the tests set.
vi.mock('../lib/bridge', async () => (await import('./fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import { settingsStore } from '../settings/settings.svelte';
import { prefs } from '../settings/prefs';
import { notices } from '../shell/notices';
import { workspace } from '../workspace/workspace.svelte';
import { siteHooks } from './hooks';
import {
  DEV_POLL_MS, devFailureMessage, ensureDevServer, leaveDevServer, packageManager, requestDevServer, resetDevServer,
  syncSchemas, syncFailureLine,
} from './dev-server';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const ROOT = '/sites/blog';
const status = (state: DevServerStatus['state'], more: Partial<DevServerStatus> = {}): DevServerStatus => ({
  state, port: null, exitCode: null, quietSecs: 0, measured: false, lastLine: null, ...more,
});

/** Makes `dev_server_status` answer these in turn, then keep answering the last. */
function statuses(...list: DevServerStatus[]) {
  let i = 0;
  fake.handlers.set('dev_server_status', () => list[Math.min(i++, list.length - 1)]);
}

const count = (cmd: string) => fake.calls.filter((c) => c.cmd === cmd).length;
const poll = (times = 1) => vi.advanceTimersByTimeAsync(DEV_POLL_MS * times);

beforeEach(async () => {
  vi.useFakeTimers();
  fake.handlers.clear();
  fake.calls.length = 0;
  notices.list = [];
  workspace.vault.contentRoot = ROOT;
  workspace.site.project = { root: ROOT, hasAstro: true, packageManager: 'npm' } as typeof workspace.site.project;
  settingsStore.values = { ...settingsStore.values, devServerPolicy: 'background' };
  await resetDevServer();
  fake.calls.length = 0;
});
afterEach(async () => {
  await resetDevServer();
  vi.useRealTimers();
});

describe('the policy', () => {
  it.each([
    ['manual', 'background', false],
    ['manual', 'preview', false],
    ['manual', 'manual', true],
    ['on-site-preview', 'background', false],
    ['on-site-preview', 'preview', true],
    ['on-site-preview', 'manual', true],
    ['background', 'background', true],
    ['background', 'preview', true],
    ['background', 'manual', true],
  ] as const)('policy %s with reason %s starts: %s', async (policy, reason, starts) => {
    settingsStore.values = { ...settingsStore.values, devServerPolicy: policy };
    statuses(status('starting'));
    void requestDevServer(reason);
    await vi.advanceTimersByTimeAsync(0);
    expect(count('start_dev_server')).toBe(starts ? 1 : 0);
    expect(workspace.dev.devStatus).toBe(starts ? 'starting' : 'off');
  });

  it('starts nothing for a site without Astro, and nothing twice while starting', async () => {
    workspace.site.project = { ...workspace.site.project!, hasAstro: false };
    await requestDevServer('manual');
    expect(count('start_dev_server')).toBe(0);

    workspace.site.project = { ...workspace.site.project!, hasAstro: true };
    statuses(status('starting'));
    void requestDevServer('background');
    void requestDevServer('preview');
    await poll();
    expect(count('start_dev_server')).toBe(1);
    expect(fake.calls.find((c) => c.cmd === 'start_dev_server')?.args).toEqual({ root: ROOT, packageManager: 'npm' });
  });
});

describe('a start', () => {
  it('follows the announced port and the progress, then runs', async () => {
    statuses(status('starting', { lastLine: 'astro  v5.18.2 ready' }), status('starting', { port: 4322, lastLine: null }), status('ready', { port: 4322 }));
    const done = ensureDevServer();
    await poll();
    expect(workspace.dev.devProgress).toBe('astro  v5.18.2 ready');
    expect(workspace.dev.devUrl).toBe('http://localhost:4321');
    await poll();
    expect(workspace.dev.devUrl).toBe('http://localhost:4322');
    expect(workspace.dev.devStatus).toBe('starting');
    expect(workspace.dev.devProgress).toBe('');
    await poll();
    await done;
    expect(workspace.dev.devStatus).toBe('running');
    await poll(5);
    expect(count('dev_server_status')).toBe(3);
  });

  it('goes off when the server reports stopped', async () => {
    statuses(status('stopped'));
    const done = ensureDevServer();
    await poll();
    await done;
    expect(workspace.dev.devStatus).toBe('off');
    expect(count('stop_dev_server')).toBe(0);
  });

  it('shows a refused start as a notice and as the error, and stops the server', async () => {
    const message = 'Could not run `npm`: Permission denied (os error 13)';
    fake.handlers.set('start_dev_server', () => Promise.reject(message));
    await ensureDevServer();
    expect(workspace.dev.devStatus).toBe('failed');
    expect(workspace.dev.devError).toBe(message);
    expect(notices.list.map((n) => [n.text, n.kind])).toEqual([[message, 'error']]);
    expect(count('stop_dev_server')).toBe(1);
  });

  it('takes a failed status call as the error', async () => {
    fake.handlers.set('dev_server_status', () => Promise.reject('status went wrong'));
    const done = ensureDevServer();
    await poll();
    await done;
    expect([workspace.dev.devStatus, workspace.dev.devError]).toEqual(['failed', 'status went wrong']);
  });

  it.each([
    ['an exit without a code', status('exited'), '`npm run dev` stopped before the site was ready.'],
    ['an exit with code 1', status('exited', { exitCode: 1 }), '`npm run dev` exited with code 1 before the site was ready.'],
    ['a quiet stall', status('stalled', { quietSecs: 45 }), '`npm run dev` printed nothing for 45 seconds, so Velk stopped it.'],
    ['a measured stall', status('stalled', { quietSecs: 45, measured: true }),
      '`npm run dev` printed nothing and did no work for 45 seconds, so Velk stopped it.'],
    ['a stall after a port', status('stalled', { quietSecs: 30, port: 4325 }),
      '`npm run dev` said the site was at http://localhost:4325, but nothing answered there, and it printed nothing for 30 seconds, so Velk stopped it.'],
  ])('%s fails with its sentence and stops the server', async (_, last, sentence) => {
    statuses(status('starting'), last);
    const done = ensureDevServer();
    await poll(2);
    await done;
    expect(workspace.dev.devStatus).toBe('failed');
    expect(workspace.dev.devError).toBe(sentence);
    expect(count('stop_dev_server')).toBe(1);
  });

  it('names the package manager it was given in the sentence', () => {
    expect(devFailureMessage(status('exited', { exitCode: 2 }), 'pnpm')).toBe('`pnpm run dev` exited with code 2 before the site was ready.');
  });
});

describe('overtaken starts', () => {
  it('"Try again" resets first and starts afresh, whatever the policy', async () => {
    settingsStore.values = { ...settingsStore.values, devServerPolicy: 'manual' };
    statuses(status('starting', { port: 4329 }), status('exited', { exitCode: 1 }));
    const first = requestDevServer('manual');
    await poll(2);
    await first;
    expect(workspace.dev.devUrl).toBe('http://localhost:4329');
    expect(workspace.dev.devStatus).toBe('failed');

    statuses(status('ready', { port: 4321 }));
    await resetDevServer();
    expect([workspace.dev.devStatus, workspace.dev.devError, workspace.dev.devUrl]).toEqual(['off', '', 'http://localhost:4321']);
    const again = requestDevServer('manual');
    await poll();
    await again;
    expect(workspace.dev.devStatus).toBe('running');
    expect(count('start_dev_server')).toBe(2);
  });

  it('a start overtaken by a reset, a vault switch or a newer start never writes the store again', async () => {
    for (const overtake of ['reset', 'switch', 'newer'] as const) {
      await resetDevServer();
      let answerStatus!: (s: DevServerStatus) => void;
      fake.handlers.set('dev_server_status', () => new Promise<DevServerStatus>((resolve) => (answerStatus = resolve)));
      const old = ensureDevServer();
      await poll();
      if (overtake === 'reset') await resetDevServer();
      if (overtake === 'switch') await leaveDevServer();
      if (overtake === 'newer') {
        await resetDevServer();
        statuses(status('starting', { lastLine: 'the newer start' }));
        void ensureDevServer();
        await poll();
      }
      const snapshot = [workspace.dev.devStatus, workspace.dev.devUrl, workspace.dev.devError, workspace.dev.devProgress];
      answerStatus(status('exited', { exitCode: 9, port: 5000 }));
      await old;
      await vi.advanceTimersByTimeAsync(0);
      expect([workspace.dev.devStatus, workspace.dev.devUrl, workspace.dev.devError, workspace.dev.devProgress], overtake).toEqual(snapshot);
    }
  });

  it('a vault switch while polling stops the poll and the server', async () => {
    statuses(status('starting'));
    void ensureDevServer();
    await poll();
    const polled = count('dev_server_status');
    await leaveDevServer();
    expect(workspace.dev.devStatus).toBe('off');
    expect(count('stop_dev_server')).toBe(1);
    await poll(3);
    expect(count('dev_server_status')).toBe(polled);
  });
});

describe('the package manager', () => {
  it.each([
    ['the site\'s own choice', { [ROOT]: { version: 1, packageManager: 'bun' } }, 'npm', 'bun'],
    ['detection when the choice is not a package manager', { [ROOT]: { version: 1, packageManager: 'make' } }, 'yarn', 'yarn'],
    ['detection without a choice', {}, 'yarn', 'yarn'],
    ['pnpm when nothing says', {}, '', 'pnpm'],
  ])('comes from %s', async (_, projectSettings, detected, expected) => {
    await prefs.patchPrefs({ projectSettings });
    workspace.site.project = { ...workspace.site.project!, packageManager: detected };
    expect(packageManager()).toBe(expected);
  });
});

describe('astro sync', () => {
  it('stops a running server around a failed sync, shows the short line, and starts it again', async () => {
    statuses(status('ready'));
    const started = ensureDevServer();
    await poll();
    await started;
    expect(workspace.dev.devStatus).toBe('running');
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    fake.handlers.set('run_astro_sync', () => {
      expect(workspace.dev.devStatus).toBe('off');
      return Promise.reject('Generating types\n  [InvalidContentEntryDataError] blog → first data does not match collection schema:\n  title: Required\nmore');
    });
    await syncSchemas();
    expect(workspace.status).toBe('astro sync failed: [InvalidContentEntryDataError] blog → first data does not match collection schema: title: Required');
    expect(error).toHaveBeenCalledWith(expect.stringMatching(/^astro sync failed:\nGenerating types/));
    expect(count('stop_dev_server')).toBe(1);
    expect(workspace.dev.devStatus).toBe('starting');
    await poll();
    expect(workspace.dev.devStatus).toBe('running');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(workspace.status).toBe('');
    error.mockRestore();
  });

  it('learns the content model again after a sync and leaves a stopped server stopped', async () => {
    const learned = vi.fn(async () => true);
    siteHooks.loadContentModel = learned;
    fake.handlers.set('run_astro_sync', () => 'done');
    await syncSchemas();
    expect(learned).toHaveBeenCalledOnce();
    expect(workspace.status).toBe('Field types updated from astro sync.');
    expect(count('start_dev_server')).toBe(0);
    delete siteHooks.loadContentModel;
  });

  it.each([
    ['the first line with "error"', 'a\nSome Error here\nerror two', 'Some Error here'],
    ['the next line after a colon', 'x\nerror in config:\n  bad key\n', 'error in config: bad key'],
    ['the first line without one', '\n first \nsecond', 'first'],
    ['a long line cut, and then where it happened',
      `${'x'.repeat(250)} error\n  Location:\n    /site/a.md:1:0`, `${'x'.repeat(200)} (a.md:1:0)`],
  ])('shows %s', (_, text, line) => {
    expect(syncFailureLine(text, '/site')).toBe(line);
  });

  // The output of astro 5.18's sync as the core hands it on: the last lines, escape sequences removed.
  const YAML_FAILURE = [
    '09:36:40 [WARN] Missing pages directory: src/pages',
    '09:36:43 [content] Syncing content',
    'unexpected end of the stream within a double quoted scalar',
    '  Location:',
    '    /site/src/content/blog/bad.md:3:0',
    '  Stack trace:',
    '    at generateError (file:///site/node_modules/js-yaml/dist/js-yaml.mjs:1142:12)',
    '    at readDoubleQuotedScalar (file:///site/node_modules/js-yaml/dist/js-yaml.mjs:1594:5)',
  ].join('\n');
  const SCHEMA_FAILURE = [
    '09:37:11 [content] Syncing content',
    '[InvalidContentEntryDataError] blog → bad data does not match collection schema.',
    '  title**: **title: Expected type `"string"`, received `"number"`',
    '  Hint:',
    '    See https://docs.astro.build/en/guides/content-collections/ for more information on content schemas.',
    '  Error reference:',
    '    https://docs.astro.build/en/reference/errors/invalid-content-entry-data-error/',
    '  Location:',
    '    /site/src/content/blog/bad.md:0:0',
    '  Stack trace:',
  ].join('\n');
  const CONFIG_FAILURE = [
    '/site/src/content.config.ts:6:0: ERROR: Unexpected end of file',
    '  Hint:',
    '    This error is often caused by a syntax error inside your content, or your content configuration file.',
    '  Error reference:',
    '    https://docs.astro.build/en/reference/errors/generate-content-types-error/',
    '  Location:',
    '    /site/src/content.config.ts:5:13',
    '  Stack trace:',
    '  Caused by:',
    '  Transform failed with 2 errors:',
  ].join('\n');
  const NAMELESS_FAILURE = ['[NoMatchingImport] Could not find a matching import.', '  Error reference:',
    '    https://docs.astro.build/en/reference/errors/no-matching-import/'].join('\n');

  it.each([
    ['a YAML error: the message above its location, never a stack frame', YAML_FAILURE,
      'unexpected end of the stream within a double quoted scalar (src/content/blog/bad.md:3:0)'],
    ['a schema error: its headline with the entry\'s file', SCHEMA_FAILURE,
      '[InvalidContentEntryDataError] blog → bad data does not match collection schema. (src/content/blog/bad.md:0:0)'],
    ['a configuration error whose headline was cut off', CONFIG_FAILURE,
      '/site/src/content.config.ts:6:0: ERROR: Unexpected end of file (src/content.config.ts:5:13)'],
    ['an error named without the word: not its reference address', NAMELESS_FAILURE,
      '[NoMatchingImport] Could not find a matching import.'],
  ])('names %s', (_, text, line) => {
    expect(syncFailureLine(text, '/site')).toBe(line);
  });
});
