import { describe, expect, it } from 'vitest';
import { targetName } from './link-targets';

describe('targetName', () => {
  it.each([
    ['blog/first-post.md', 'first-post'],
    ['blog/first-post/index.md', 'first-post'],
    ['blog/Index.MDX', 'blog'],
    ['index.md', 'index'],
    ['notes\\win.markdown', 'win'],
  ])('%s', (relPath, name) => {
    expect(targetName(relPath)).toBe(name);
  });
});
