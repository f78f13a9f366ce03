import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from '../workspace/fake-core';

vi.mock('../lib/bridge', async () => (await import('../workspace/fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import { site } from '../frontmatter/site-model.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { findMediaFile } from './media-sources';
import { installEditorHost } from '../workspace/editor-host';

installEditorHost();

const { core } = bridge as unknown as { core: FakeCore };
const note = '/site/src/content/blog/post.md';
const asked = () => core.calls.filter((c) => c.cmd === 'path_exists').map((c) => c.args.path);

beforeEach(() => {
  core.files.clear();
  core.calls.length = 0;
  workspace.vault.contentRoot = '/site/src/content';
  site.projectRoot = '/site';
  site.pathAliases = [{ prefix: '@assets/', folder: 'src/assets' }];
});

describe('findMediaFile', () => {
  it.each([
    ['a site path in the public folder', '/assets/a.png', ['/site/public/assets/a.png'], '/site/public/assets/a.png'],
    ['a site path at the project root', '/assets/a.png', ['/site/assets/a.png'], '/site/assets/a.png'],
    ['a site path under src/assets', '/assets/a.png', ['/site/src/assets/a.png'], '/site/src/assets/a.png'],
    ['a site path in the vault', '/assets/a.png', ['/site/src/content/assets/a.png'], '/site/src/content/assets/a.png'],
    ['the public folder before src/assets', '/assets/a.png', ['/site/src/assets/a.png', '/site/public/assets/a.png'], '/site/public/assets/a.png'],
    ['an alias before anything else', '@assets/a.png', ['/site/src/content/blog/@assets/a.png', '/site/src/assets/a.png'], '/site/src/assets/a.png'],
    ['a bare name beside the note', 'a.png', ['/site/src/content/blog/a.png', '/site/public/a.png'], '/site/src/content/blog/a.png'],
    ['nothing', '/assets/a.png', [], null],
  ])('%s', async (_name, src, files, expected) => {
    for (const file of files) core.files.set(file, 'PNG');
    expect(await findMediaFile(note, src)).toBe(expected);
  });

  it('stops at the first file that exists and asks nothing for a web address', async () => {
    core.files.set('/site/assets/a.png', 'PNG');
    await findMediaFile(note, '/assets/a.png');
    expect(asked()).toEqual(['/site/public/assets/a.png', '/site/assets/a.png']);
    core.calls.length = 0;
    expect(await findMediaFile(note, 'https://e.x/a.png')).toBeNull();
    expect(asked()).toEqual([]);
  });
});
