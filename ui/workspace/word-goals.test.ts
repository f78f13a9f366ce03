import { describe, expect, it } from 'vitest';
import { setBackslashSeparates } from '../lib/paths';
import { goalsAfterRename, normalizeGoals, parseGoal, readingTime, withGoal, wordCountView } from './word-goals';

describe('word goals', () => {
  it.each([
    ['1500', 1500],
    ['1,500', 1500],
    [' 2 000 ', 2000],
    ['10_000', 10000],
    ['0', 0],
    ['5000000', 1_000_000],
    ['1500.5', null],
    ['1.500', null],
    ['-3', null],
    ['lots', null],
    ['', null],
  ] as const)('parses the answer %j as %j', (answer, goal) => {
    expect(parseGoal(answer)).toBe(goal);
  });

  it('keeps only whole goals of at least 1 when loading, cutting large ones', () => {
    expect(normalizeGoals({ '/v': { a: 10, b: 0, c: 2.5, d: '7', e: 2_000_000 }, '/w': { x: -1 }, '/z': 3 })).toEqual({
      '/v': { a: 10, e: 1_000_000 },
    });
    expect(normalizeGoals([1])).toEqual({});
  });

  it('keys goals by the lower-cased vault and entry, and removes them with 0', () => {
    // A Windows path, where "\\" separates folders.
    setBackslashSeparates(true);
    let goals = withGoal({}, 'C:\\Sites\\Blog\\', 'Posts/First.md', 1500);
    expect(goals).toEqual({ 'c:/sites/blog': { 'posts/first.md': 1500 } });
    goals = withGoal(goals, 'C:/Sites/Blog', 'posts/first.md', 0);
    expect(goals).toEqual({});
    setBackslashSeparates(false);
  });

  it('follows renames of an entry and of every entry under a folder', () => {
    const goals = { '/v': { 'blog/a.md': 10, 'blog/sub/b.md': 20, 'blogger/c.md': 30 } };
    expect(goalsAfterRename(goals, '/v', 'blog', 'posts')).toEqual({
      '/v': { 'posts/a.md': 10, 'posts/sub/b.md': 20, 'blogger/c.md': 30 },
    });
    expect(goalsAfterRename(goals, '/v', 'blog/a.md', 'blog/A2.md')!['/v']['blog/a2.md']).toBe(10);
    expect(goalsAfterRename(goals, '/v', 'other', 'x')).toBeNull();
  });
});

describe('status texts', () => {
  it.each([
    [0, 'about 1 minute to read'],
    [230, 'about 1 minute to read'],
    [231, 'about 2 minutes to read'],
    [2300, 'about 10 minutes to read'],
  ])('%i words read in %s', (words, text) => {
    expect(readingTime(words)).toBe(text);
  });

  it('shows a reached goal with a full bar and says so', () => {
    const view = wordCountView(1600, 1500);
    expect(view).toMatchObject({ text: '1,600 / 1,500 words', progress: 1, reached: true });
    expect(view.title).toBe('1,600 of 1,500 words, goal reached, about 7 minutes to read. Click to change the goal.');
  });

  it('shows progress toward a goal and the plain count without one', () => {
    expect(wordCountView(750, 1500)).toMatchObject({ progress: 0.5, reached: false });
    expect(wordCountView(750, 1500).title).not.toContain('goal reached');
    expect(wordCountView(1234, undefined)).toEqual({
      text: '1,234 words',
      title: '1,234 words, about 6 minutes to read. Click to set a word goal for this page.',
      progress: null,
      reached: false,
    });
    expect(wordCountView(1, undefined).text).toBe('1 word');
  });
});
