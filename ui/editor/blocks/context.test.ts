import { afterEach, describe, expect, it } from 'vitest';
import { site } from '../../frontmatter/site-model.svelte';
import type { Node } from '../../lib/records';
import { workspace } from '../../workspace/workspace.svelte';
import { resolveMedia } from './context';
import { installEditorHost } from '../../workspace/editor-host';

installEditorHost();

const file = (path: string): Node => ({ name: path.split('/').pop()!, path, isDir: false }) as Node;
const ref = { path: '/site/src/content/blog/post.md' };

afterEach(() => {
  workspace.vault.tree = [];
  site.projectRoot = null;
  site.pathAliases = [];
});

describe('resolveMedia', () => {
  it.each([
    ['a tsconfig alias comes first, outside the vault', '@assets/clip.mp4', [], '/site/src/assets/clip.mp4'],
    ['a site path is looked for in the public folder', '/media/talk.mp4', [], '/site/public/media/talk.mp4'],
    ['a bare name the vault holds beside the note', 'clip.mp4', ['/site/src/content/blog/clip.mp4'], '/site/src/content/blog/clip.mp4'],
    ['"../" resolves inside the project as the site does', '../../assets/x.pdf', [], '/site/src/assets/x.pdf'],
    ['"../" out of the project falls back to the vault\'s own file', '../../../../x.pdf', ['/site/src/content/x.pdf'], '/site/src/content/x.pdf'],
    ['a bare name the vault does not hold does not resolve', 'gone.pdf', ['/site/src/content/other.md'], null],
    ['a file beside the note that the vault does not hold does not resolve', './gone.pdf', [], null],
  ])('%s', (_name, src, files, expected) => {
    workspace.vault.contentRoot = '/site/src/content';
    workspace.vault.tree = [file('/site/src/content/blog/post.md'), ...files.map(file)];
    site.projectRoot = '/site';
    site.pathAliases = [{ prefix: '@assets/', folder: 'src/assets' }];
    expect(resolveMedia(ref, src)).toBe(expected);
  });
});
