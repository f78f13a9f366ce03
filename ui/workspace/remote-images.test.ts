import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import type { ContentType } from '../frontmatter/content-types';
import { openFile, switchVault, workspace } from './index';
import { bodyImageFolder, convertRemoteImages, remoteImages, withLocalImages } from './remote-images';

const { core, answers } = bridge as unknown as {
  core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown>;
};

installLayoutShims();
beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
}, 30_000);

describe('finding remote images', () => {
  it.each([
    ['a web image with its alt text', 'See ![A loaf](https://x.example/bread.jpg) here.', [['https://x.example/bread.jpg', 'A loaf']]],
    ['the address without its title', '![](http://x.example/a.png "Title")', [['http://x.example/a.png', '']]],
    ['local images and links left alone', '![a](./a.png) [b](https://x.example/b.png) ![c](/c.png)', []],
    ['nothing inside code', '```\n![a](https://x.example/a.png)\n```\n`![b](https://x.example/b.png)`', []],
    ['nothing in the frontmatter', '---\ncover: "![a](https://x.example/a.png)"\n---\n![b](https://x.example/b.png)', [['https://x.example/b.png', 'b']]],
  ])('%s', (_name, text, found) => {
    expect(remoteImages(text).map((i) => [i.url, i.alt])).toEqual(found);
  });

  it('replaces only the addresses it has local links for, the same address everywhere it stands', () => {
    const text = '![a](https://x/a.png) ![b](https://x/b.png)\n\n![again](https://x/a.png)';
    expect(withLocalImages(text, new Map([['https://x/a.png', './a.png']]))).toBe('![a](./a.png) ![b](https://x/b.png)\n\n![again](./a.png)');
  });

  it.each([
    ["the collection's folder from the entry", { imageFolder: './img' }, '', 'blog/post/img'],
    ["the site's assets folder from the entry", {}, './assets', 'blog/post/assets'],
    ["the site's assets folder from the content folder", {}, 'media/uploads', 'media/uploads'],
    ['beside the entry', {}, '', 'blog/post'],
  ])('images go to %s', (_name, type, assets, folder) => {
    expect(bodyImageFolder('blog/post/index.md', type as ContentType, assets)).toBe(folder);
  });
});

describe('convertRemoteImages', () => {
  it('downloads each address once, links the saved files, and says how many could not be fetched', async () => {
    const root = '/sites/remote';
    const text = 'Intro ![Rye loaf](https://x.example/rye.jpg)\n\n![](https://x.example/gone.png)\n\n![twice](https://x.example/rye.jpg)\n';
    core.files.set(`${root}/posts/bread.md`, text);
    answers.set('scan_notes', () => []);
    answers.set('download_image', (args) => {
      if (String(args.url).includes('gone')) throw 'download failed: HTTP 404 Not Found';
      return `${root}/${args.relDir}/rye-loaf.jpg`;
    });
    expect(await switchVault(root)).toBe(true);
    await openFile(`${root}/posts/bread.md`);
    await convertRemoteImages();
    const downloads = core.calls.filter((c) => c.cmd === 'download_image').map((c) => [c.args.relDir, c.args.nameHint, c.args.url]);
    expect(downloads).toEqual([['posts', 'Rye loaf', 'https://x.example/rye.jpg'], ['posts', 'image', 'https://x.example/gone.png']]);
    expect(editor.currentText(`${root}/posts/bread.md`)).toBe(
      'Intro ![Rye loaf](./rye-loaf.jpg)\n\n![](https://x.example/gone.png)\n\n![twice](./rye-loaf.jpg)\n');
    expect(workspace.status).toBe('Downloaded 2 of 3; the rest could not be fetched');

    editor.replaceActiveText(`${root}/posts/bread.md`, 'No pictures.');
    await convertRemoteImages();
    expect(workspace.status).toBe('No remote images in this entry.');
  });
});
