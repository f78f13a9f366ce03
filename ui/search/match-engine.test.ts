import { describe, expect, it } from 'vitest';
import { MatchEngine } from './match-engine';
import { DEFAULT_FIND_OPTIONS } from './replace';
import { matchKey, MATCH_ROW_LIMIT } from './replace-plan';
import { packNoteTexts } from './test-support';

const note = (relPath: string, text: string) => ({ path: `/v/${relPath}`, relPath, text });

function engineWith(...notes: { path: string; relPath: string; text: string }[]): MatchEngine {
  const engine = new MatchEngine();
  engine.load(packNoteTexts('1', notes));
  return engine;
}

describe('MatchEngine', () => {
  it('answers the files with matches in the notes\' order, every start, and rows only up to the dialog\'s limit', async () => {
    const engine = engineWith(
      note('a.md', 'zebra\n'.repeat(MATCH_ROW_LIMIT - 1)),
      note('b.md', 'no match here'),
      note('c.md', 'one zebra\nand two zebra zebra\n'),
    );
    const answer = (await engine.find(7, 'Zebra', DEFAULT_FIND_OPTIONS))!;
    expect(answer.id).toBe(7);
    expect(answer.total).toBe(MATCH_ROW_LIMIT - 1 + 3);
    expect(answer.files.map((f) => [f.relPath, f.starts.length, f.rows.length])).toEqual([
      ['a.md', MATCH_ROW_LIMIT - 1, MATCH_ROW_LIMIT - 1],
      ['c.md', 3, 1],
    ]);
    expect(answer.files[1].rows[0]).toMatchObject({ line: 1, lineText: 'one zebra', col: 4 });
    expect(answer.files[1].starts).toEqual([4, 18, 24]);
  });

  it('builds the changes from the answer it names, without the excluded matches, and refuses an older answer', async () => {
    const engine = engineWith(note('a.md', 'cat cat\n'), note('b.md', 'a cat\n'));
    const first = (await engine.find(1, 'cat', DEFAULT_FIND_OPTIONS))!;
    const plan = engine.plan(first.id, new Set([matchKey('/v/a.md', 4)]), 'dog', false);
    expect(plan.count).toBe(2);
    expect(plan.changes.map((c) => [c.relPath, c.after, c.matches])).toEqual([['a.md', 'dog cat\n', 1], ['b.md', 'a dog\n', 1]]);
    await engine.find(2, 'a', DEFAULT_FIND_OPTIONS);
    expect(() => engine.plan(first.id, new Set(), 'dog', false)).toThrow(/preview is gone/);
  });

  it('stops at its next pause once a newer find overtook it', async () => {
    let overtaken = false;
    const engine = new MatchEngine(async () => {
      overtaken = true;
    }, 0);
    engine.load(packNoteTexts('1', [note('a.md', 'word'), note('b.md', 'word')]));
    expect(await engine.find(1, 'word', DEFAULT_FIND_OPTIONS, () => overtaken)).toBeNull();
    expect(await engine.find(2, 'word', DEFAULT_FIND_OPTIONS, () => false)).toMatchObject({ id: 2, total: 2 });
  });

  it('keeps unchanged texts from one load to the next, and after a failed load asks for everything', () => {
    const engine = engineWith(note('a.md', 'alpha'), note('b.md', 'beta'));
    expect(engine.since).toBe('1');
    expect(engine.load(packNoteTexts('2', [{ path: '/v/a.md', relPath: 'a.md' }, note('c.md', 'gamma')]))).toBe(2);
    expect(() => engine.load(packNoteTexts('3', [{ path: '/v/b.md', relPath: 'b.md' }]))).toThrow();
    expect(engine.since).toBeNull();
  });
});
