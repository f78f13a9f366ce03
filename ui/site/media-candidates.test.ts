import { describe, expect, it } from 'vitest';
import type { Node } from '../lib/records';
import { cleanMediaSource, firstImageCandidate, imagesByName, mediaCandidates, tryCandidates, vaultImageFiles } from './media-candidates';

const site = { vault: '/s/src/content', projectRoot: '/s' };

describe('mediaCandidates', () => {
  it.each([
    ['a site path: public, project root, src/assets, then the vault', '/images/a.png', '/s/src/content/blog/p.md', site, [
      '/s/public/images/a.png', '/s/images/a.png', '/s/src/assets/images/a.png', '/s/src/content/images/a.png',
    ]],
    ['/assets is not doubled under src/assets', '/assets/a.png', '/s/src/content/p.md', site, [
      '/s/public/assets/a.png', '/s/assets/a.png', '/s/src/assets/a.png', '/s/src/content/assets/a.png',
    ]],
    ['"../" resolves inside the project as the site does', '../../assets/x.png', '/s/src/content/blog/a.md', site, [
      '/s/src/assets/x.png', '/s/src/content/assets/x.png', '/s/public/assets/x.png',
    ]],
    ['"../" at the top of a vault that is the project root gives nothing from the top', '../x.mp4', '/v/a.md', { vault: '/v', projectRoot: '/v' }, [
      '/v/x.mp4', '/v/public/x.mp4',
    ]],
    ['a bare name: beside the note, the vault', 'clip.mp4', '/v/notes/a.md', { vault: '/v', projectRoot: null }, [
      '/v/notes/clip.mp4', '/v/clip.mp4',
    ]],
    ['a web address has none', 'https://e.x/a.mp4', '/v/a.md', { vault: '/v', projectRoot: null }, []],
    ['climbing out of the project is never followed', '../../../../etc/x.png', '/s/src/content/blog/a.md', site, [
      '/s/src/content/etc/x.png', '/s/public/etc/x.png', '/s/etc/x.png', '/s/public/x.png', '/s/src/assets/x.png',
    ]],
  ])('%s', (_name, src, noteAbsPath, roots, expected) => {
    const got = mediaCandidates({ src, noteAbsPath, ...roots });
    expect(got.slice(0, expected.length)).toEqual(expected);
    const top = roots.projectRoot ?? roots.vault;
    for (const path of got) {
      expect(path.startsWith(`${top}/`)).toBe(true);
      expect(path.split('/')).not.toContain('..');
    }
  });

  it('looks an embed with a size up by the part before "|"', () => {
    expect(cleanMediaSource('![[my%20clip.mp4|320]]')).toBe('my clip.mp4');
    expect(firstImageCandidate({ src: '![[a.png|200]]', noteAbsPath: '/v/a.md', vault: '/v', projectRoot: null })).toBe('/v/a.png');
    expect(firstImageCandidate({ src: 'a.mp4', noteAbsPath: '/v/a.md', vault: '/v', projectRoot: null })).toBeNull();
  });

  it('tries candidates in order and fails with the last failure', async () => {
    const tried: string[] = [];
    const read = async (p: string) => {
      tried.push(p);
      if (p !== 'b') throw new Error(`no ${p}`);
      return p.toUpperCase();
    };
    await expect(tryCandidates(['a', 'b', 'c'], read)).resolves.toBe('B');
    expect(tried).toEqual(['a', 'b']);
    await expect(tryCandidates(['a'], read)).rejects.toThrow('no a');
    await expect(tryCandidates([], read)).rejects.toThrow('no media candidates');
  });
});

describe('images by name', () => {
  const file = (path: string): Node => ({ name: path.split('/').pop()!, path, isDir: false, modifiedMs: 0, createdMs: 0 });
  const folder = (path: string, children: Node[]): Node => ({ ...file(path), isDir: true, children });
  const tree = [
    file('/v/x.png'),
    folder('/v/blog', [file('/v/blog/post.md'), file('/v/blog/x.png'), file('/v/blog/notes.txt')]),
    folder('/v/img', [folder('/v/img/deep', [file('/v/img/deep/X.PNG'), file('/v/img/deep/ax.png')])]),
  ];
  const files = vaultImageFiles(tree, '/V');

  it('lists the image files of the tree once per tree, vault-relative', () => {
    expect(files).toEqual(['x.png', 'blog/x.png', 'img/deep/X.PNG', 'img/deep/ax.png']);
    expect(vaultImageFiles(tree, '/V')).toBe(files);
    expect(vaultImageFiles([...tree], '/V')).not.toBe(files);
  });

  it.each([
    ['the note\'s own folder first, then shorter paths', 'x.png', '/v/blog/post.md', ['/v/blog/x.png', '/v/x.png', '/v/img/deep/X.PNG']],
    ['trailing folders narrow it down, letter case aside', 'Deep/x.png', '/v/blog/post.md', ['/v/img/deep/X.PNG']],
    ['an embed by the part before its size', '![[ax.png|200]]', '/v/post.md', ['/v/img/deep/ax.png']],
    ['a site path has none', '/x.png', '/v/blog/post.md', []],
    ['a path beside the note has none', './x.png', '/v/blog/post.md', []],
    ['a path climbing from the note has none', '../x.png', '/v/blog/post.md', []],
    ['an address with a scheme has none', 'mailto:x.png', '/v/blog/post.md', []],
    ['nothing of that name', 'y.png', '/v/blog/post.md', []],
  ])('%s', (_name, src, note, expected) => {
    expect(imagesByName(src, note, '/v', files)).toEqual(expected);
  });
});
