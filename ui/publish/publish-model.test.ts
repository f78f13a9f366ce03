import { describe, expect, it } from 'vitest';
import type { GitChange } from '../lib/records';
import {
  canRetryPull, classifyStatusError, examplePath, generatedMessage, onlyPaths, outsideLabel, outsideNotice, safeDirectoryCommand,
  statusPill, syncedSummary,
} from './publish-model';

const change = (path: string, more: Partial<GitChange> = {}): GitChange => ({ path, status: 'modified', outside: false, ...more });

describe('the generated commit message', () => {
  const seven = ['a/one.md', 'two.md', 'b/three.md', 'four.md', 'five.md', 'c/d/six.md', 'seven.md'];
  it.each([
    ['an empty template, three files', '', ['a.md', 'b.md', 'c.md'], 'Update content: 3 files changed (2026-03-05)'],
    ['a blank template, one file', '   ', ['a.md'], 'Update content: 1 file changed (2026-03-05)'],
    ['{{files}} with seven files', 'content: {{files}}', seven, 'content: one.md, two.md, three.md, four.md, five.md and 2 more'],
    ['every placeholder, a folder change', '{{date}} {{numFiles}}: {{files}}', ['drafts/', 'x.md'], '2026-03-05 2: drafts, x.md'],
  ])('%s', (_, template, paths, message) => {
    expect(generatedMessage(paths, template, '2026-03-05')).toBe(message);
  });
});

describe('a failed status', () => {
  it.each([
    ["fatal: detected dubious ownership in repository at '/s'", 'unsafe'],
    ['To add an exception, call git config --global --add safe.directory /s', 'unsafe'],
    ['not a git repository', 'not-repo'],
    ['failed to run git: No such file or directory (os error 2)', 'no-git'],
    ['failed to run git: program not found', 'no-git'],
    ['failed to run git: Permission denied (os error 13)', 'other'],
    ['git status failed: fatal: index file corrupt', 'other'],
  ])('%s is %s', (text, kind) => {
    expect(classifyStatusError(text)).toBe(kind);
  });
});

it.each([
  ['auth', true], ['access', true], ['offline', true], ['failed', true], ['unsaved', true], ['not-found', true],
  ['conflict', false], ['untracked', false], ['busy', false], ['unmerged', false], ['stuck', false], ['stash-kept', false],
  ['no-upstream', false], ['gone', false], ['overlap', false], ['detached', false], ['no-remote', false],
])('a pull that ended %s offers Retry: %s', (outcome, retry) => {
  expect(canRetryPull(outcome)).toBe(retry);
});

describe('the remedy for a folder git does not trust', () => {
  // The command as the user pastes it: run the quoted word through a real POSIX shell and see what arrives.
  it.each([
    '/home/ann/site',
    '/tmp/$(touch pwned)',
    '/tmp/`id`',
    '/tmp/say "hi"',
    "/tmp/it's mine",
    "/tmp/'; rm -rf ~; echo '",
  ])('passes %s to git as one plain word', async (root) => {
    // The interface has no Node types; the test runner has Node.
    const childProcess = 'node:child_process';
    const { execFileSync } = await import(/* @vite-ignore */ childProcess);
    const command = safeDirectoryCommand(root);
    expect(command.startsWith('git config --global --add safe.directory ')).toBe(true);
    const word = command.slice('git config --global --add safe.directory '.length);
    expect(execFileSync('sh', ['-c', `printf '%s' ${word}`], { encoding: 'utf8' })).toBe(root);
  });
});

describe('outside changes', () => {
  it('commit only the inside paths, both sides of a rename included', () => {
    const status = {
      branch: 'main', ahead: 0, behind: 0,
      changes: [
        change('src/content/new-name.md', { status: 'renamed', origPath: 'src/content/old-name.md' }),
        change('src/content/a.md'),
        change('astro.config.mjs', { outside: true }),
      ],
    };
    expect(onlyPaths(status)).toEqual(['src/content/new-name.md', 'src/content/old-name.md', 'src/content/a.md']);
  });

  it.each([
    ['the Astro configuration first', [change('.env', { outside: true }), change('src/x.ts', { outside: true }), change('astro.config.mjs', { outside: true })], 'astro.config.mjs'],
    ['a file that is not hidden', [change('.env', { outside: true }), change('src/new/', { outside: true }), change('package.json', { outside: true })], 'package.json'],
    ['else the first outside path', [change('src/new/', { outside: true }), change('.env', { outside: true })], 'src/new/'],
  ])('name %s as the example', (_, outside, example) => {
    expect(examplePath(outside)).toBe(example);
  });

  it('are said to lie in Obsidian\'s settings when one does, either side of a rename', () => {
    expect(outsideLabel([change('package.json')])).toBe('outside the content folder');
    expect(outsideLabel([change('notes/x', { origPath: 'src/content/.Obsidian/app.json' })])).toBe("outside the content folder or in Obsidian's settings");
  });

  it.each([
    [1, 1, false, 'This change is outside the content folder, such as '],
    [3, 3, false, 'All 3 changes are outside the content folder, such as '],
    [3, 1, false, '1 of these changes is outside the content folder, such as '],
    [4, 2, false, '2 of these changes are outside the content folder, such as '],
    [3, 1, true, 'Leaving out 1 file outside the content folder. It stays changed on this computer and is not published.'],
    [3, 2, true, 'Leaving out 2 files outside the content folder. They stay changed on this computer and are not published.'],
  ])('with %i changes, %i outside, leaving out %s: %s', (total, n, leaving, text) => {
    const notice = outsideNotice(total, Array.from({ length: n }, (_, i) => change(`f${i}.ts`, { outside: true })), leaving);
    expect('text' in notice ? notice.text : notice.lead).toBe(text);
  });
});

it.each([
  ['added', 'A', 'pill-added'], ['deleted', 'D', 'pill-deleted'], ['untracked', 'U', 'pill-untracked'],
  ['renamed', 'R', 'pill-modified'], ['modified', 'M', 'pill-modified'],
])('a change %s shows the pill %s', (status, letter, cls) => {
  expect(statusPill(status)).toEqual({ letter, cls });
});

it.each([
  [0, 0, 'Everything is published', 'Your working tree is clean and in sync.'],
  [2, 1, 'Everything is published', '2 unpushed commits and 1 commit to pull.'],
  [1, 0, 'Everything is published', '1 unpushed commit waiting to go up.'],
  [0, 3, 'Nothing to publish', '3 commits to pull from the remote.'],
])('with nothing changed, %i ahead and %i behind: %s', (ahead, behind, title, detail) => {
  expect(syncedSummary(ahead, behind)).toEqual({ title, detail });
});
