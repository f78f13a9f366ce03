import { afterEach, describe, expect, it } from 'vitest';
import { isWithin, pathKey, relativeTo, setPathCaseFolding } from './paths';

describe('path keys', () => {
  afterEach(() => setPathCaseFolding(false));

  it.each<[boolean, string, string]>([
    [false, '/x/Site/', '/x/Site'],
    [false, '\\\\?\\C:\\Site\\Notes\\', 'C:/Site/Notes'],
    [true, '/x/Site/', '/x/site'],
    [false, '/', '/'],
  ])('with case folding %s, %s becomes %s', (fold, path, key) => {
    setPathCaseFolding(fold);
    expect(pathKey(path)).toBe(key);
  });

  it.each<[boolean, string, string, boolean]>([
    [false, '/x/site/a.md', '/x/site', true],
    [false, '/x/site', '/x/site/', true],
    [false, '/x/sites/a.md', '/x/site', false],
    [false, '/x/Site/a.md', '/x/site', false],
    [true, '/x/Site/a.md', '/x/site', true],
  ])('with case folding %s, %s within %s: %s', (fold, path, folder, within) => {
    setPathCaseFolding(fold);
    expect(isWithin(path, folder)).toBe(within);
  });

  it('keeps the relative part in its own letter case', () => {
    setPathCaseFolding(true);
    expect(relativeTo('/X/Site/Blog/A.md', '/x/site')).toBe('Blog/A.md');
    setPathCaseFolding(false);
    expect(relativeTo('/X/Site/Blog/A.md', '/x/site')).toBeNull();
  });
});
