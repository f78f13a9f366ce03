import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import type { Node } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import { isNodeShown, refreshTree, setPathHidden, switchVault, workspace } from './index';

const { core, answers } = bridge as unknown as {
  core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown>;
};

const dir = (path: string, children: Node[]): Node => ({ name: path.split('/').pop()!, path, isDir: true, modifiedMs: 0, createdMs: 0, children });
const file = (path: string): Node => ({ name: path.split('/').pop()!, path, isDir: false, kind: 'text', modifiedMs: 0, createdMs: 0 });
const names = (nodes: readonly Node[] | null) => nodes?.map((n) => n.name).sort() ?? null;

let siteNo = 0;
let site = '';
let content = '';
let stored: Record<string, unknown> = {};
let writes: Record<string, unknown>[] = [];

/** Opens a fresh Astro site whose content root is src/content, its `.velk/config.json` holding `config`. */
async function openSite(config: Record<string, unknown> = {}) {
  site = `/sites/s${++siteNo}`;
  content = `${site}/src/content`;
  const blog = dir(`${content}/blog`, [file(`${content}/blog/post.md`)]);
  const project = [
    dir(`${site}/src`, [dir(content, [blog]), dir(`${site}/src/pages`, [])]),
    dir(`${site}/public`, [file(`${site}/public/robots.txt`)]),
    file(`${site}/astro.config.mjs`),
  ];
  core.files.set(`${content}/blog/post.md`, '# Post');
  core.contentRoots.set(site, content);
  answers.set('detect_project', () => ({ root: site, hasAstro: true, packageManager: 'npm' }));
  answers.set('list_vault', (args) => (args.path === site ? project : args.path === content ? [blog] : []));
  stored = { ...config };
  writes = [];
  answers.set('read_velk_json', () => ({ data: stored, problem: null }));
  answers.set('write_velk_json', (args) => {
    writes.push(args.updates as Record<string, unknown>);
    stored = { ...stored, ...(args.updates as Record<string, unknown>) };
    return true;
  });
  expect(await switchVault(site)).toBe(true);
}

beforeEach(() => {
  settingsStore.values = { ...settingsStore.values, showProjectTree: false, showHiddenFolders: false };
});

describe('site files in the tree', () => {
  it('lists the project root while the setting is on, and the vault\'s own listing stays the content folder', async () => {
    await openSite();
    expect(names(workspace.vault.projectTree)).toBeNull();
    expect(names(workspace.vault.tree)).toEqual(['blog']);

    settingsStore.values = { ...settingsStore.values, showProjectTree: true };
    await refreshTree();
    expect(names(workspace.vault.projectTree)).toEqual(['astro.config.mjs', 'public', 'src']);
    expect(names(workspace.vault.tree)).toEqual(['blog']);
    expect(core.calls.filter((c) => c.cmd === 'list_vault').at(-1)?.args).toMatchObject({ path: site, includeHidden: true });

    settingsStore.values = { ...settingsStore.values, showProjectTree: false };
    await refreshTree();
    expect(workspace.vault.projectTree).toBeNull();
  });

  it('opens a site on its site files when the setting is on', async () => {
    settingsStore.values = { ...settingsStore.values, showProjectTree: true };
    await openSite();
    expect(names(workspace.vault.projectTree)).toEqual(['astro.config.mjs', 'public', 'src']);
  });
});

describe('hidden entries', () => {
  it('are kept relative to the project root, so a site file can be hidden too', async () => {
    await openSite();
    await setPathHidden(`${site}/public`, 'public', true, true);
    await setPathHidden(`${content}/blog`, 'blog', true, true);
    expect(stored).toMatchObject({ hiddenPaths: ['public/', 'src/content/blog/'], treeKeys: 'project' });
    expect(isNodeShown({ path: `${site}/public`, isDir: true, name: 'public' })).toBe(false);
    expect(isNodeShown({ path: `${content}/blog`, isDir: true, name: 'blog' })).toBe(false);
  });

  it('written by an older version relative to the vault are read once and written back from the project root', async () => {
    await openSite({ hiddenPaths: ['blog/'], shownPaths: ['.drafts/'] });
    expect(isNodeShown({ path: `${content}/blog`, isDir: true, name: 'blog' })).toBe(false);
    expect(isNodeShown({ path: `${content}/.drafts`, isDir: true, name: '.drafts' })).toBe(true);
    expect(writes).toEqual([{ hiddenPaths: ['src/content/blog/'], shownPaths: ['src/content/.drafts/'], treeKeys: 'project' }]);

    // Opened again, the keys are taken as they are.
    writes = [];
    expect(await switchVault('/elsewhere')).toBe(true);
    expect(await switchVault(site)).toBe(true);
    expect(writes).toEqual([]);
    expect(isNodeShown({ path: `${content}/blog`, isDir: true, name: 'blog' })).toBe(false);
  });
});
