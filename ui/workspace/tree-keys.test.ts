import { describe, expect, it } from 'vitest';
import { projectKeys, treeKeyFor } from './tree-keys';

const inProject = { vault: '/site/src/content', projectRoot: '/site' };
const alone = { vault: '/notes', projectRoot: null };

describe('tree keys', () => {
  it.each([
    ['a folder in the vault counts from the project root', '/site/src/content/Drafts', true, inProject, 'src/content/drafts/'],
    ['a site file outside the vault can be keyed', '/site/public/robots.txt', false, inProject, 'public/robots.txt'],
    ['without a project the vault is the root', '/notes/Ideas/a.md', false, alone, 'ideas/a.md'],
    ['a project root equal to the vault', '/site/blog', true, { vault: '/site', projectRoot: '/site' }, 'blog/'],
  ])('%s', (_name, path, isDir, roots, key) => {
    expect(treeKeyFor(path, isDir, roots)).toBe(key);
  });
});

describe('keys an older version kept relative to the vault', () => {
  it('gain the vault\'s place in the project, so they name the same entries', () => {
    const old = ['drafts/', 'notes/private.md'];
    const moved = projectKeys(old, { vault: '/site/src/Content', projectRoot: '/site' });
    expect(moved).toEqual(['src/content/drafts/', 'src/content/notes/private.md']);
    expect(moved[0]).toBe(treeKeyFor('/site/src/Content/drafts', true, { vault: '/site/src/Content', projectRoot: '/site' }));
  });

  it.each([
    ['no project root', alone],
    ['the vault is the project root', { vault: '/site', projectRoot: '/site' }],
  ])('stay as they are with %s', (_name, roots) => {
    expect(projectKeys(['drafts/'], roots)).toEqual(['drafts/']);
  });
});
