import { describe, expect, it, vi } from 'vitest';
import type { FakeCore } from '../../workspace/fake-core';

vi.mock('../../lib/bridge', async () => (await import('../../workspace/fake-core')).fakeBridgeModule());

import * as bridge from '../../lib/bridge';
import { site } from '../../frontmatter/site-model.svelte';
import { workspace } from '../../workspace/workspace.svelte';
import { imageContext } from './context';
import { installEditorHost } from '../../workspace/editor-host';

installEditorHost();

const { core, answers } = bridge as unknown as { core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown> };
const flush = () => new Promise((r) => setTimeout(r, 0));

describe('the pictures\' context in the workspace', () => {
  it('resolves through the core\'s existence test, in candidate order, and looks again after an outside change', async () => {
    workspace.vault.contentRoot = '/site/src/content';
    site.projectRoot = '/site';
    core.files.set('/site/public/pics/b.png', 'b');
    // A link in the vault that leads outside the project: the core says it does not exist.
    answers.set('path_exists', ({ path }) => core.files.has(path as string) && !String(path).includes('outside'));
    core.files.set('/site/src/content/blog/outside.png', 'x');
    const context = imageContext({ path: '/site/src/content/blog/post.md' }, null);
    expect(context.resolve('/pics/b.png')).toBeNull();
    expect(context.resolve('outside.png')).toBeNull();
    expect(context.resolve('a.png')).toBeNull();
    await flush();
    expect(context.resolve('/pics/b.png')).toBe('/site/public/pics/b.png');
    expect(context.resolve('outside.png')).toBeNull();
    expect(context.resolve('a.png')).toBeNull();
    core.files.set('/site/src/content/blog/a.png', 'a');
    core.emit('vault-changed', { renames: [], changed: ['/site/src/content/blog/a.png'], removed: [] });
    // The answer given before stays while the files are looked at again.
    expect(context.resolve('/pics/b.png')).toBe('/site/public/pics/b.png');
    context.resolve('a.png');
    await flush();
    expect(context.resolve('a.png')).toBe('/site/src/content/blog/a.png');
  });

  it('draws grids only where the site renders them, and embeds likewise', () => {
    expect(imageContext({ path: '/a.md' }, { features: { imageGrids: { renders: false } } }).imageGrids()).toBeNull();
    expect(imageContext({ path: '/a.md' }, null).imageGrids()?.rules.length).toBeGreaterThan(0);
    expect(imageContext({ path: '/a.md' }, { features: { embeds: { renders: false } } }).wikiEmbeds).toBe(false);
  });
});
