import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import { site } from '../frontmatter/site-model.svelte';
import { entryTypeHooks, type EntryType } from '../frontmatter/entry-types';
import {
  clearCoverCache, coverCacheKey, coverValue, imageCandidates, pruneCoverCache, resolveCardImage, resolveCoverImage,
} from './cover-cache';
import { workspace } from './workspace.svelte';
import { installEditorHost } from './editor-host';

installEditorHost();

const { core } = bridge as unknown as { core: FakeCore };
const ROOT = '/site';
const VAULT = '/site/src/content';
const notePath = `${VAULT}/blog/2024/post.md`;

const blog = { imageField: 'heroImage' } as EntryType;
const reads = () => core.calls.filter((c) => c.cmd === 'read_file_bytes').map((c) => c.args.path);
let made = 0;
let revoked: string[] = [];

beforeEach(() => {
  core.files.clear();
  core.calls.length = 0;
  workspace.vault.contentRoot = VAULT;
  site.projectRoot = ROOT;
  site.pathAliases = [{ prefix: '@assets/', folder: 'src/assets' }];
  entryTypeHooks.typeOf = (path) => (path.includes('/blog/') ? blog : null);
  vi.stubGlobal('URL', Object.assign(Object.create(URL), { createObjectURL: () => `blob:${++made}`, revokeObjectURL: (url: string) => revoked.push(url) }));
  revoked = [];
});
afterEach(() => {
  vi.unstubAllGlobals();
  entryTypeHooks.typeOf = undefined;
});

describe('coverValue and coverCacheKey', () => {
  it.each<[string, Record<string, unknown>, string]>([
    ['the type\'s image field', { heroImage: ' ./a.png ', image: 'b.png' }, './a.png'],
    ['the first item of a list', { heroImage: ['first.png', 'second.png'] }, 'first.png'],
    ['the address member of an object', { heroImage: { alt: 'x', src: '', url: 'u.png' } }, 'u.png'],
    ['nothing usable', { heroImage: 7 }, ''],
  ])('%s', (_name, frontmatter, value) => {
    expect(coverValue({ path: notePath, frontmatter })).toBe(value);
  });

  it('uses "image" without a type, follows a dotted field and keys the cover by path, fit and value', () => {
    const other = { path: `${VAULT}/notes/n.md`, frontmatter: { image: 'n.png' } };
    expect(coverValue(other)).toBe('n.png');
    blog.imageField = 'cover.image';
    expect(coverValue({ path: notePath, frontmatter: { cover: { image: 'c.png' } } })).toBe('c.png');
    blog.imageField = 'heroImage';
    expect(coverCacheKey(other, 'contain')).toBe(`${VAULT}/notes/n.md::contain::n.png`);
  });
});

describe('imageCandidates', () => {
  it.each([
    ['./img/a.png', [`${VAULT}/blog/2024/img/a.png`, `${VAULT}/img/a.png`]],
    ['![alt](<c.png>)', [`${VAULT}/blog/2024/c.png`, `${VAULT}/c.png`]],
    ['/covers/d.png', [`${ROOT}/public/covers/d.png`, `${ROOT}/covers/d.png`, `${ROOT}/src/assets/covers/d.png`, `${VAULT}/covers/d.png`]],
    ['/assets/a.png', [`${ROOT}/public/assets/a.png`, `${ROOT}/assets/a.png`, `${ROOT}/src/assets/a.png`, `${VAULT}/assets/a.png`]],
    ['@assets/f.webp', [`${ROOT}/src/assets/f.webp`]],
    ['~/g.png', [`${ROOT}/src/g.png`]],
    ['https://cdn.example/h.png', []],
  ])('%s is looked for first at %j', (value, first) => {
    expect(imageCandidates(notePath, value).slice(0, first.length)).toEqual(first);
  });
});

describe('finding a card\'s image', () => {
  const tree = (...paths: string[]) => paths.map((path) => ({ name: path.split('/').pop()!, path, isDir: false, modifiedMs: 0, createdMs: 0 }));
  beforeEach(() => clearCoverCache());
  afterEach(() => {
    workspace.vault.tree = [];
  });

  it.each([
    ['a site path kept under src/assets', '/assets/a.png', `${ROOT}/src/assets/a.png`],
    ['a site path kept at the project root', '/assets/a.png', `${ROOT}/assets/a.png`],
    ['a bare name kept in another folder of the vault', 'x.png', `${VAULT}/media/x.png`],
    ['a bare name beside the note before one elsewhere', 'y.png', `${VAULT}/blog/2024/y.png`],
  ])('%s is read from the file that exists', async (_name, value, file) => {
    workspace.vault.tree = tree(`${VAULT}/media/x.png`, `${VAULT}/media/y.png`, `${VAULT}/blog/2024/y.png`);
    core.files.set(file, 'PNG');
    expect(await resolveCardImage(notePath, value)).toMatch(/^blob:/);
    expect(reads()).toEqual([file]);
  });

  it('finds no file by name for a site path or a path beside the note', async () => {
    workspace.vault.tree = tree(`${VAULT}/media/a.png`);
    core.files.set(`${VAULT}/media/a.png`, 'PNG');
    expect(await resolveCardImage(notePath, '/a.png')).toBe('missing');
    expect(await resolveCardImage(notePath, './a.png')).toBe('missing');
    expect(reads()).toEqual([]);
  });
});

describe('resolveCoverImage', () => {
  it('reads each cover once per key and again for another fit', async () => {
    core.files.set(`${VAULT}/blog/2024/a.png`, 'PNG');
    const note = { path: notePath, frontmatter: { heroImage: './a.png' } };
    const first = await resolveCoverImage(note, 'cover');
    expect(first).toMatch(/^blob:/);
    expect(await resolveCoverImage(note, 'cover')).toBe(first);
    expect(reads()).toHaveLength(1);
    expect(await resolveCoverImage(note, 'contain')).not.toBe(first);
    expect(reads()).toHaveLength(2);
  });

  it('gives nothing for a missing file or an entry without a cover, and a web address as it is', async () => {
    expect(await resolveCoverImage({ path: notePath, frontmatter: { heroImage: 'gone.png' } }, 'cover')).toBeNull();
    expect(await resolveCoverImage({ path: notePath, frontmatter: {} }, 'cover')).toBeNull();
    expect(await resolveCoverImage({ path: notePath, frontmatter: { heroImage: 'https://x.example/a.png' } }, 'cover'))
      .toBe('https://x.example/a.png');
    expect(reads()).toEqual([]);
  });
});

describe('resolveCardImage', () => {
  it('answers "missing" when no candidate exists, else an address from the first that does, cached per note', async () => {
    core.files.set(`${VAULT}/covers/d.png`, 'PNG');
    expect(await resolveCardImage(notePath, '/covers/d.png')).toMatch(/^blob:/);
    expect(reads()).toEqual([`${VAULT}/covers/d.png`]);
    await resolveCardImage(notePath, '/covers/d.png');
    expect(reads()).toHaveLength(1);
    expect(await resolveCardImage(notePath, 'nope.png')).toBe('missing');
    expect(await resolveCardImage(notePath, '  ')).toBeNull();
  });

  it('gives nothing without an open project', async () => {
    workspace.vault.contentRoot = null;
    expect(await resolveCardImage(notePath, 'other.png')).toBeNull();
  });
});

describe('releasing cached images', () => {
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

  it('releases the cover of an entry that left the index or changed its cover, and keeps the others', async () => {
    clearCoverCache();
    for (const name of ['kept', 'changed', 'gone']) core.files.set(`${VAULT}/blog/2024/${name}.png`, 'PNG');
    const note = (name: string, image = `./${name}.png`) => ({ path: `${VAULT}/blog/2024/${name}.md`, frontmatter: { heroImage: image } });
    const kept = await resolveCoverImage(note('kept'), 'cover');
    const changed = await resolveCoverImage(note('changed'), 'cover');
    const gone = await resolveCoverImage(note('gone'), 'contain');
    const thumb = await resolveCardImage(note('gone').path, './gone.png');
    revoked = [];
    pruneCoverCache([note('kept'), note('changed', './kept.png')]);
    await settle();
    expect(revoked.sort()).toEqual([changed, gone, thumb].sort());
    core.calls.length = 0;
    expect(await resolveCoverImage(note('kept'), 'cover')).toBe(kept);
    expect(reads()).toHaveLength(0);
  });

  it('releases everything when the vault changes, and reads the files again after', async () => {
    core.files.set(`${VAULT}/blog/2024/a.png`, 'PNG');
    const note = { path: notePath, frontmatter: { heroImage: './a.png' } };
    const cover = await resolveCoverImage(note, 'cover');
    const thumb = await resolveCardImage(notePath, './a.png');
    clearCoverCache();
    await settle();
    expect(revoked).toEqual(expect.arrayContaining([cover, thumb]));
    core.calls.length = 0;
    expect(await resolveCoverImage(note, 'cover')).not.toBe(cover);
    expect(reads()).toHaveLength(1);
  });
});
