import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

// The in-memory core, with answers for the file commands these actions call.
vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import { settingsStore } from '../settings/settings.svelte';
import { answerConfirm, answerPrompt, dialogs } from '../shell/notices/state.svelte';
import { openFile, switchVault, workspace } from './index';
import { BUSY_RETRY_WAITS_MS, devServerControl, withBusyRetry } from './busy-retry';
import { trashQuestion, trashTarget, trashNote, bulkTrash, trashTargets } from './trash';
import { bulkAddTags, bulkRemoveTags, bulkSetDraft, bulkSetFrontmatter } from './bulk-edit';
import { bulkSummary } from './summaries';
import { currentSlug, redirectList, renameNoteBySlug, rewrittenPaths, slugRenameRefusal } from './rename';
import { entryTypeHooks, type EntryType } from '../frontmatter/entry-types';
import { normaliseList, readChoices, setCoverFit, siteChoices, validSiteAddress } from '../site/site-choices.svelte';
import { cachedLinks, forgetLinks, linksTo, vaultLinks } from '../site/link-cache';
import { siteHooks } from '../site/hooks';
import { SNIPPETS_ID, setSnippetEnabled, snippets, snippetsCss, renderSnippets } from './snippets.svelte';
import { newFolderIn } from './create';

const { core, answers } = bridge as unknown as {
  core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown>;
};
let vaultNo = 0;
let root = '';

/** Opens a fresh vault holding `files`, with an index of the Markdown ones and their frontmatter. */
async function openVault(files: Record<string, string>, frontmatter: Record<string, Record<string, unknown>> = {}) {
  root = `/sites/f${++vaultNo}`;
  for (const [name, text] of Object.entries(files)) core.files.set(`${root}/${name}`, text);
  const index = () => [...core.files.keys()]
    .filter((p) => p.startsWith(`${root}/`) && p.endsWith('.md'))
    .map((path) => {
      const relPath = path.slice(root.length + 1);
      return {
        path, relPath, folder: relPath.split('/').slice(0, -1).join('/'), name: relPath.split('/').pop()!,
        modifiedMs: 0, frontmatter: frontmatter[relPath] ?? {},
      };
    });
  answers.set('scan_notes', () => index());
  expect(await switchVault(root)).toBe(true);
  await vi.advanceTimersByTimeAsync(0);
}

const at = (name: string) => `${root}/${name}`;

/** Answers the next confirmation or prompt once it shows. */
async function answer(value: boolean | string | null) {
  await vi.waitFor(() => expect(dialogs.confirm ?? dialogs.prompt).toBeTruthy(), { timeout: 30_000 });
  if (dialogs.confirm) answerConfirm(value as boolean);
  else answerPrompt(value as string | null);
}

function type(text: string) {
  const path = workspace.tabs.active!;
  editor.replaceActiveText(path, (editor.currentText(path) ?? '') + text);
}

installLayoutShims();

beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
  editor.openDocument('/warm-up.md', '# warm');
  editor.resetEditor();
}, 30_000);

beforeEach(() => {
  vi.useFakeTimers();
  core.calls.length = 0;
  core.failing.clear();
  answers.clear();
  for (const key of Object.keys(entryTypeHooks)) delete entryTypeHooks[key as keyof typeof entryTypeHooks];
  settingsStore.values = { ...settingsStore.values, autosaveMs: 900, redirectField: 'redirects' };
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
});
afterEach(() => {
  answerConfirm(false);
  answerPrompt(null);
  vi.useRealTimers();
});

describe('busy retry', () => {
  const busy = () => new Error('posts is in use by another program: Device or resource busy');
  const control = { running: true, stops: 0, starts: 0 };
  beforeEach(() => {
    Object.assign(control, { running: true, stops: 0, starts: 0 });
    devServerControl.active = () => control.running;
    devServerControl.stop = async () => void control.stops++;
    devServerControl.start = async () => void control.starts++;
  });

  it.each([
    { name: 'busy twice, then through', fails: 2, running: true, tries: 3, stopped: 1, ok: true },
    { name: 'busy on every try', fails: 9, running: true, tries: 5, stopped: 1, ok: false },
    { name: 'busy with no dev server', fails: 9, running: false, tries: 1, stopped: 0, ok: false },
  ])('$name', async ({ fails, running, tries, stopped, ok }) => {
    control.running = running;
    let calls = 0;
    const times: number[] = [];
    const start = Date.now();
    const run = withBusyRetry(async () => {
      times.push(Date.now() - start);
      if (++calls <= fails) throw busy();
      return 'moved';
    });
    const settled = run.then((v) => ({ ok: true, v }), (e) => ({ ok: false, v: String(e) }));
    await vi.advanceTimersByTimeAsync(BUSY_RETRY_WAITS_MS.reduce((a, b) => a + b, 0) + 10);
    const result = await settled;
    expect(result.ok).toBe(ok);
    expect(calls).toBe(tries);
    expect(control.stops).toBe(stopped);
    expect(control.starts).toBe(stopped);
    // The tries follow the waits of 100, 300, 800 and 1,600 ms.
    const expected = [0, 100, 400, 1200, 2800].slice(0, tries);
    expect(times).toEqual(expected);
  });

  it('counts a result as busy when asked, and an error that is not busy ends at once', async () => {
    let calls = 0;
    const run = withBusyRetry(async () => ({ outcome: ++calls < 3 ? 'locked' : 'trashed' }), (r) => r.outcome !== 'trashed');
    await vi.advanceTimersByTimeAsync(500);
    expect(await run).toEqual({ outcome: 'trashed' });
    const other = withBusyRetry(async () => {
      throw new Error('invalid folder name');
    });
    await expect(other).rejects.toThrow('invalid folder name');
    expect(control.stops).toBe(1);
  });
});

describe('trash', () => {
  it('takes an index file alone in its folder as the folder, and names one that shares it by folder and file', async () => {
    await openVault({ 'posts/hello/index.md': 'H', 'posts/shared/index.md': 'S', 'posts/shared/more.md': 'M', 'index.md': 'R', 'a.md': 'A' });
    expect([
      trashTarget(at('posts/hello/index.md')),
      trashTarget(at('posts/shared/index.md')),
      trashTarget(at('index.md')),
      trashTarget(at('a.md')),
    ]).toEqual([
      { path: at('posts/hello'), name: 'hello', isDir: true },
      { path: at('posts/shared/index.md'), name: 'shared/index.md', isDir: false },
      { path: at('index.md'), name: 'index.md', isDir: false },
      { path: at('a.md'), name: 'a.md', isDir: false },
    ]);
    // A folder target takes the entries below it once.
    expect(trashTargets([at('posts/hello/index.md'), at('posts/hello/index.md'), at('a.md')]).map((t) => t.name)).toEqual(['hello', 'a.md']);
  });

  it.each([
    { targets: [{ path: '/v/a.md', name: 'a.md', isDir: false }], text: 'Move "a.md" to the Trash?' },
    { targets: [{ path: '/v/hello', name: 'hello', isDir: true }], text: 'Move "hello" and everything inside it to the Trash?' },
    {
      targets: [{ path: '/v/a.md', name: 'a.md', isDir: false }, { path: '/v/hello', name: 'hello', isDir: true }],
      text: 'Move 2 entries to the Trash?\n\na.md\nhello/\nA name ending in "/" takes its folder and everything inside it.',
    },
    {
      targets: Array.from({ length: 9 }, (_, i) => ({ path: `/v/${i}.md`, name: `${i}.md`, isDir: false })),
      text: 'Move 9 entries to the Trash?',
    },
  ])('asks "$text"', ({ targets, text }) => {
    expect(trashQuestion(targets)).toBe(text);
  });

  it('writes unsaved text before trashing, so the trash holds it, then closes the tab', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B' });
    answers.set('trash_path', () => ({ outcome: 'trashed', detail: '' }));
    await openFile(at('b.md'));
    await openFile(at('a.md'));
    type(' typed');
    const done = trashNote(at('a.md'));
    await answer(true);
    await done;
    const order = core.calls.map((c) => c.cmd).filter((c) => c === 'write_note' || c === 'trash_path');
    expect(order).toEqual(['write_note', 'trash_path']);
    expect(core.writes(at('a.md'))).toEqual(['A typed']);
    expect(workspace.tabs.list.map((t) => t.path)).toEqual([at('b.md')]);
    expect(workspace.tabs.active).toBe(at('b.md'));
    expect(workspace.status).toBe('Moved to Trash');
  });

  it.each([
    { outcome: 'missing', status: 'Already gone', open: false },
    { outcome: 'locked', status: 'Could not delete: it is open in another program', open: true },
    { outcome: 'denied', status: 'Could not delete: permission was denied', open: true },
  ])('$outcome: "$status"', async ({ outcome, status, open }) => {
    await openVault({ 'a.md': 'A' });
    answers.set('trash_path', () => ({ outcome, detail: 'x' }));
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    await openFile(at('a.md'));
    const done = trashNote(at('a.md'));
    await answer(true);
    await done;
    expect(workspace.status).toBe(status);
    expect(workspace.findTab(at('a.md')) !== undefined).toBe(open);
  });

  it('sums up a bulk trash with the failures and their distinct reasons', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B', 'c.md': 'C' });
    const outcomes: Record<string, string> = { [at('a.md')]: 'trashed', [at('b.md')]: 'denied', [at('c.md')]: 'denied' };
    answers.set('trash_path', (args) => ({ outcome: outcomes[args.path as string], detail: '' }));
    const done = bulkTrash([at('a.md'), at('b.md'), at('c.md')]);
    await answer(true);
    await done;
    expect(workspace.status).toBe('Deleted 1 of 3, 2 entries could not be deleted because permission was denied');
    const all = bulkTrash([at('a.md')]);
    outcomes[at('a.md')] = 'missing';
    await vi.waitFor(() => expect(dialogs.confirm?.message).toBe('Move 1 entry to the Trash?\n\na.md'), { timeout: 30_000 });
    answerConfirm(true);
    await all;
    expect(workspace.status).toBe('Deleted 1 entry');
  });
});

const postType: EntryType = {
  id: 'posts', name: 'Posts', folder: 'posts', fileOrganization: 'file', indexFileName: 'index', routed: true,
  draftField: 'draft', tagsField: 'tags', dateField: 'pubDate', hasDraftStatus: true,
};

/** Entries under posts/ are posts; others have no type. Addresses are the file's slug under /blog/. */
function usePostType() {
  entryTypeHooks.types = () => [postType];
  entryTypeHooks.typeOf = (path) => (workspace.vaultRelative(path).startsWith('posts/') ? postType : null);
  entryTypeHooks.addressOf = (path) => {
    const rel = workspace.vaultRelative(path);
    return rel.startsWith('posts/') ? `/blog/${rel.slice(6).replace(/(\/index)?\.md$/, '')}/` : '';
  };
}

describe('bulk edits', () => {
  it.each([
    { verb: 'Tagged', changed: 3, skipped: 2, text: 'Tagged 3 entries (2 skipped)' },
    { verb: 'Published', changed: 1, skipped: 0, text: 'Published 1 entry' },
    { verb: 'Updated', changed: 0, skipped: 4, text: 'Nothing to change' },
  ])('$text', ({ verb, changed, skipped, text }) => {
    expect(bulkSummary(verb, changed, skipped)).toBe(text);
  });

  it('tags the typed entries once each, skips the others, and changes nothing twice', async () => {
    const files = { 'posts/a.md': '', 'posts/b.md': '', 'posts/c.md': '', 'notes/x.md': '', 'notes/y.md': '' };
    await openVault(files, { 'posts/a.md': { tags: ['astro'] }, 'posts/b.md': { tags: 'one' } });
    usePostType();
    const paths = Object.keys(files).map(at);
    await bulkAddTags(paths, ['astro', 'new']);
    expect(workspace.status).toBe('Tagged 3 entries (2 skipped)');
    const written = core.calls.filter((c) => c.cmd === 'update_frontmatter_value').map((c) => [workspace.vaultRelative(c.args.path as string), c.args.value]);
    expect(written).toEqual([['posts/a.md', ['astro', 'new']], ['posts/b.md', ['one', 'astro', 'new']], ['posts/c.md', ['astro', 'new']]]);
    await bulkRemoveTags([at('notes/x.md')], ['astro']);
    expect(workspace.status).toBe('Nothing to change');
    await bulkSetFrontmatter(paths.slice(0, 2), '  ', 1);
    await bulkSetFrontmatter(paths.slice(0, 2), ' layout ', 'wide');
    expect(workspace.status).toBe('Updated 2 entries');
    await bulkSetDraft([at('posts/a.md'), at('notes/x.md')], true);
    expect(workspace.status).toBe('Drafted 1 entry (1 skipped)');
  });
});

describe('renaming', () => {
  it.each([
    { existing: ['/old/'], text: 'a list keeps its entries', want: ['/old/', '/blog/a/'] },
    { existing: '/x/', text: 'a single text becomes a list', want: ['/x/', '/blog/a/'] },
    { existing: ['/blog/a/', '/new/'], text: 'the old address is added once and the new one leaves', want: ['/blog/a/'] },
    { existing: undefined, text: 'a missing field starts a list', want: ['/blog/a/'] },
  ])('redirects: $text', ({ existing, want }) => {
    expect(redirectList(existing, '/blog/a/', '/new/')).toEqual(want);
  });

  it.each([
    [['/v/a.md', '/v/b.md'], { paths: ['/v/a.md', '/v/b.md'], count: 2 }],
    [3, { paths: [], count: 3 }],
    [{ changed: ['/v/a.md'], skipped: [] }, { paths: ['/v/a.md'], count: 1 }],
    [{ files: ['/v/a.md'], count: 5 }, { paths: ['/v/a.md'], count: 5 }],
    [null, { paths: [], count: 0 }],
  ])('reads a link rewrite of %j', (result, want) => {
    expect(rewrittenPaths(result)).toEqual(want);
  });

  it('refuses the collection index and a folder note with company, and slugs a folder note by its folder', async () => {
    await openVault({ 'posts/index.md': '', 'posts/trip/index.md': '', 'posts/trip/day.md': '', 'posts/solo/index.md': '', 'posts/a.md': '' });
    usePostType();
    expect(slugRenameRefusal(at('posts/index.md'))).toMatch(/^This is the collection's own index page/);
    expect(slugRenameRefusal(at('posts/trip/index.md'))).toBe(
      'This page is named by its folder, which holds 1 other page that would move with it. Rename the folder from the file tree if that is what you want.',
    );
    expect(slugRenameRefusal(at('posts/solo/index.md'))).toBeUndefined();
    expect(slugRenameRefusal(at('posts/a.md'))).toBeUndefined();
    expect(currentSlug(at('posts/solo/index.md'), 'index.md')).toBe('solo');
    expect(currentSlug(at('posts/a.md'), 'a.md')).toBe('a');
  });

  it('moves the tab with its text, rewrites links, and keeps the old address as a redirect in the buffer', async () => {
    await openVault({ 'posts/a.md': '---\ntitle: A\n---\nbody', 'posts/b.md': 'see [a](a.md)' }, { 'posts/a.md': { title: 'A' } });
    usePostType();
    siteChoices.choices = { lists: {}, redirects: true };
    answers.set('rename_note', (args) => {
      const to = at('posts/fresh.md');
      core.files.set(to, core.files.get(args.path as string)!);
      core.files.delete(args.path as string);
      return to;
    });
    answers.set('rewrite_links', () => {
      core.files.set(at('posts/b.md'), 'see [a](fresh.md)');
      return { changed: [at('posts/b.md')], skipped: [] };
    });
    answers.set('update_frontmatter_value', (args) => {
      const path = args.path as string;
      core.files.set(path, core.files.get(path)!.replace('title: A\n', `title: A\nredirects:\n  - /blog/a/\n`));
      return null;
    });
    await openFile(at('posts/b.md'));
    await openFile(at('posts/a.md'));
    type(' unsaved');
    expect(await renameNoteBySlug(at('posts/a.md'), ' fresh ')).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(core.writes(at('posts/a.md'))).toEqual(['---\ntitle: A\n---\nbody unsaved']);
    expect(workspace.tabs.active).toBe(at('posts/fresh.md'));
    expect(editor.currentText(at('posts/fresh.md'))).toBe('---\ntitle: A\nredirects:\n  - /blog/a/\n---\nbody unsaved');
    expect(editor.currentText(at('posts/b.md'))).toBe('see [a](fresh.md)');
    // Links by the page's address follow it.
    const rewrite = core.calls.find((c) => c.cmd === 'rewrite_links')!.args;
    expect([rewrite.oldAddress, rewrite.newAddress]).toEqual(['/blog/a/', '/blog/fresh/']);
    const redirect = core.calls.find((c) => c.cmd === 'update_frontmatter_value')!.args;
    expect([redirect.key, redirect.value]).toEqual(['redirects', ['/blog/a/']]);
    expect(workspace.status).toBe('Redirect saved: /blog/a/');
    // The next autosave keeps the redirect.
    type('!');
    await vi.advanceTimersByTimeAsync(1000);
    expect(core.writes(at('posts/fresh.md')).at(-1)).toContain('redirects:\n  - /blog/a/');
  });

  it('says the old address is lost when the site keeps no redirects, and reports a busy folder plainly', async () => {
    await openVault({ 'posts/a.md': '', 'posts/b.md': '' });
    usePostType();
    siteChoices.choices = { lists: {}, redirects: false };
    answers.set('rename_note', () => at('posts/c.md'));
    answers.set('rewrite_links', () => ({ changed: [at('posts/b.md')], skipped: [] }));
    await renameNoteBySlug(at('posts/a.md'), 'c');
    expect(workspace.status).toBe('Updated links in 1 file. This site keeps no redirects, so the old address will stop working.');
    devServerControl.active = () => false;
    answers.set('rename_note', () => {
      throw new Error('\\\\?\\C:\\x is being used by another process');
    });
    expect(await renameNoteBySlug(at('posts/c.md'), 'd')).toBe(false);
    expect(workspace.status).toBe('Rename failed: Another program has this folder open, such as a dev server started in a terminal. Stop it and try again.');
  });
});

describe('new folder', () => {
  it('creates the folder inside the one given, relative to the vault', async () => {
    await openVault({ 'posts/a.md': '' });
    answers.set('create_folder', () => at('posts/Drafts'));
    const done = newFolderIn(at('posts'));
    await vi.waitFor(() => expect(dialogs.prompt?.title).toBe('New folder'), { timeout: 30_000 });
    expect(dialogs.prompt?.okLabel).toBe('Create');
    answerPrompt('  Drafts ');
    await done;
    const call = core.calls.find((c) => c.cmd === 'create_folder')!.args;
    expect([call.relDir, call.name]).toEqual(['posts', 'Drafts']);
    expect(workspace.status).toBe('Created Drafts');
  });
});

describe('site choices', () => {
  it.each([
    ['example.com/', 'https://example.com'],
    ['  http://example.com/blog/ ', 'http://example.com/blog'],
    ['localhost:4321', 'https://localhost:4321'],
    ['https://[::1]/', 'https://[::1]'],
    ['intranet', null],
    ['ftp://example.com', null],
    ['exa mple.com', null],
    ['https://ex%41.com', null],
    ['', null],
  ])('site address %j is kept as %j', (text, want) => {
    expect(validSiteAddress(text)).toBe(want);
  });

  it.each([
    [['b', 'A', 'a', 3, 'c', 'B'], ['A', 'b', 'c']],
    [[], null],
    [[1, null], null],
    ['posts', null],
  ])('list %j is stored as %j', (list, want) => {
    expect(normaliseList(list)).toEqual(want);
  });

  it('reads only values that pass their checks', () => {
    expect(readChoices({
      hiddenCollections: ['b', 'a', 'B'], linkForm: 'web', site: 'intranet', buildFormat: 'file', redirects: 'yes',
      titleTemplate: '%s | Site', theme: 'Dark', coverFit: { Posts: 'contain', notes: 'cover' }, markdownFeatures: { gfm: true, x: 1 },
    })).toEqual({
      lists: { hiddenCollections: ['a', 'b'] }, buildFormat: 'file', titleTemplate: '%s | Site',
      coverFit: { posts: 'contain' }, markdownFeatures: { gfm: true },
    });
  });

  it('lands two quick changes to two folders, each written as its one key', async () => {
    await openVault({ 'a.md': '' });
    let stored: Record<string, unknown> = { coverFit: { Old: 'contain' } };
    answers.set('read_velk_json', () => ({ data: structuredClone(stored), problem: null }));
    answers.set('write_velk_json', async (args) => {
      await new Promise((resolve) => setTimeout(resolve, 20));
      stored = { ...stored, ...(args.updates as object) };
      return true;
    });
    const both = Promise.all([setCoverFit('posts', 'contain'), setCoverFit('old', 'cover')]);
    await vi.advanceTimersByTimeAsync(100);
    await both;
    expect(stored.coverFit).toEqual({ posts: 'contain' });
    const writes = core.calls.filter((c) => c.cmd === 'write_velk_json').map((c) => Object.keys(c.args.updates as object));
    expect(writes).toEqual([['coverFit'], ['coverFit']]);
  });

  it('shows a problem with the file for 12 s when a vault opens', async () => {
    answers.set('read_velk_json', () => ({ data: null, problem: '.velk/config.json has unresolved git merge conflict markers in it.' }));
    await openVault({ 'a.md': '' });
    expect(workspace.status).toMatch(/merge conflict markers/);
    await vi.advanceTimersByTimeAsync(11_900);
    expect(workspace.status).toMatch(/merge conflict markers/);
    await vi.advanceTimersByTimeAsync(200);
    expect(workspace.status).toBe('');
  });
});

describe('link cache', () => {
  it('starts one scan for two calls, keeps it until forgotten, and keeps no failed scan', async () => {
    let release: (links: unknown[]) => void = () => {};
    answers.set('scan_links', () => new Promise((resolve) => (release = resolve)));
    const link = { sourceRel: 'a.md', targetRel: 'Posts/B.md', kind: 'markdown' as const, line: 1, raw: '', resolved: true };
    const first = vaultLinks('/v');
    const second = vaultLinks('/v');
    release([link]);
    expect(await first).toEqual([link]);
    expect(await second).toEqual([link]);
    expect(core.calls.filter((c) => c.cmd === 'scan_links')).toHaveLength(1);
    expect(cachedLinks('/v')).toEqual([link]);
    expect(cachedLinks('/w')).toBeUndefined();
    // Paths compare exactly on Linux: letter case matters, "./" does not.
    expect(linksTo([link], './Posts/B.md')).toHaveLength(1);
    expect(linksTo([link], 'posts/b.md')).toHaveLength(0);
    forgetLinks();
    answers.set('scan_links', () => Promise.reject(new Error('gone')));
    await expect(vaultLinks('/v')).rejects.toThrow('gone');
    expect(cachedLinks('/v')).toBeUndefined();
  });

  it("sends the site's page addresses, with its base, and scans again once they change", async () => {
    workspace.site.project = { ...workspace.site.project!, base: '/docs' };
    let entries = [{ route: '/en/guides/images/', relPath: 'docs/en/guides/images.mdx' }];
    siteHooks.routedEntries = () => entries;
    answers.set('scan_links', () => []);
    const scans = () => core.calls.filter((c) => c.cmd === 'scan_links').map((c) => c.args.routes);
    forgetLinks();
    await vaultLinks('/v');
    await vaultLinks('/v');
    expect(scans()).toEqual([{ '/docs/en/guides/images/': 'docs/en/guides/images.mdx' }]);
    entries = [{ route: '/en/guides/pictures/', relPath: 'docs/en/guides/pictures.mdx' }];
    await vaultLinks('/v');
    expect(scans()).toHaveLength(2);
    expect(scans()[1]).toEqual({ '/docs/en/guides/pictures/': 'docs/en/guides/pictures.mdx' });
    delete siteHooks.routedEntries;
  });
});

describe('css snippets', () => {
  it('renders the enabled snippets in order as text, and one switched off leaves the page at once', async () => {
    const list = [
      { name: 'wide', path: '/s/wide.css', css: '.cm-content { max-width: none; }', enabled: true },
      { name: 'evil', path: '/s/evil.css', css: '</style><script>alert(1)</script>', enabled: true },
      { name: 'off', path: '/s/off.css', css: 'p { color: red; }', enabled: false },
    ];
    expect(snippetsCss(list)).toBe(
      '/* snippet: wide */\n.cm-content { max-width: none; }\n\n/* snippet: evil */\n</style><script>alert(1)</script>',
    );
    snippets.all = list;
    renderSnippets();
    const element = document.getElementById(SNIPPETS_ID)!;
    expect(element.tagName).toBe('STYLE');
    expect(document.querySelectorAll('script')).toHaveLength(0);
    await setSnippetEnabled('wide', false);
    expect(element.textContent).not.toContain('max-width');
    expect(settingsStore.values.cssSnippets.wide).toBe(false);
  });
});
