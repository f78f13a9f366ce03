import { afterEach, describe, expect, it } from 'vitest';
import { isWithin, pathKey, relativeTo, setBackslashSeparates, setPathCaseFolding } from './paths';

describe('path keys', () => {
  afterEach(() => {
    setPathCaseFolding(false);
    setBackslashSeparates(false);
  });

  it.each<[boolean, string, string]>([
    [false, '/x/Site/', '/x/Site'],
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

  it.each<[boolean, string, string]>([
    [true, '\\\\?\\C:\\Site\\Notes\\', 'C:/Site/Notes'],
    [false, '\\\\?\\C:\\Site\\Notes\\', '\\\\?\\C:\\Site\\Notes\\'],
    [false, '/x/vault\\x/s.md', '/x/vault\\x/s.md'],
  ])('where backslash separates folders (%s), %s becomes %s', (separates, path, key) => {
    setBackslashSeparates(separates);
    expect(pathKey(path)).toBe(key);
  });

  it('a folder whose name goes on with a backslash is not inside the one before it', () => {
    expect(isWithin('/x/vault\\x/s.md', '/x/vault')).toBe(false);
    expect(relativeTo('/x/vault\\x/s.md', '/x/vault')).toBeNull();
    expect(relativeTo('/x/vault/a\\b.md', '/x/vault')).toBe('a\\b.md');
  });

  it('keeps the relative part in its own letter case', () => {
    setPathCaseFolding(true);
    expect(relativeTo('/X/Site/Blog/A.md', '/x/site')).toBe('Blog/A.md');
    setPathCaseFolding(false);
    expect(relativeTo('/X/Site/Blog/A.md', '/x/site')).toBeNull();
  });
});
