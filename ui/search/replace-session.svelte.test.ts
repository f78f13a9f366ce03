import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { ReplaceSession, type SessionMatcher } from './replace-session.svelte';
import { SiteMatcher } from './site-matcher';
import type { PlannedChange, WriteResult } from './replace-files';
import { packNoteTexts } from './test-support';

const notes = [
  { path: '/s/a.mdx', relPath: 'a.mdx', text: 'export async function getStaticPaths() {}\nexport default defineConfig({});\n' },
  { path: '/s/b.mdx', relPath: 'b.mdx', text: 'Use defineConfig() in astro.config.mjs; defineConfig again.\n' },
];

/** A session over the notes above whose find answers wait for `answer()` and whose paints wait for `paint()`;
 * with `reading`, the notes are read once it resolves. */
async function setup(initialQuery = '', reading?: Promise<void>) {
  const site = new SiteMatcher({ read: async () => packNoteTexts('1', notes), request: null }, null);
  const finds: { find: string; resolve: () => void }[] = [];
  const matcher: SessionMatcher = {
    find: (find, options) => new Promise((resolve) => finds.push({ find, resolve: () => resolve(site.find(find, options)) })),
    plan: (...args) => site.plan(...args),
  };
  const paints: (() => void)[] = [];
  const written: PlannedChange[][] = [];
  const session = new ReplaceSession(initialQuery, {
    load: async () => {
      await reading;
      await site.load();
      return matcher;
    },
    write: async (changes): Promise<WriteResult> => {
      written.push(changes);
      return { written: changes, skipped: [] };
    },
    undo: async (changes) => ({ written: changes, skipped: [] }),
    afterPaint: () => new Promise<void>((resolve) => paints.push(resolve)),
  });
  const started = session.start();
  const flush = async () => {
    await vi.advanceTimersByTimeAsync(0);
    flushSync();
  };
  if (!reading) await started;
  return {
    session,
    written,
    /** Answers the finds asked so far. */
    answer: async () => {
      for (const find of finds.splice(0)) find.resolve();
      await flush();
    },
    /** Paints what the page holds now. */
    paint: async () => {
      for (const resolve of paints.splice(0)) resolve();
      await flush();
    },
    type: async (field: 'find' | 'replace', text: string) => {
      session[field] = text;
      await flush();
    },
  };
}

describe('ReplaceSession', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('replaces exactly the preview on screen, never a find text typed after it', async () => {
    const { session, written, answer, paint, type } = await setup();
    await type('find', 'getStaticPaths');
    await type('replace', 'ZZREPLACED');
    await vi.advanceTimersByTimeAsync(150);
    await answer();
    await paint();
    expect(session.ready).toBe(true);
    expect(session.chosen).toBe(1);

    // Retyped and replaced at once: nothing may be written from the old preview or the new text.
    await type('find', 'defineConfig');
    expect(session.ready).toBe(false);
    await session.replaceAll();
    expect(written).toEqual([]);

    await vi.advanceTimersByTimeAsync(150);
    await answer();
    // The new preview is in the page but not yet painted: still nothing.
    expect(session.shown.find).toBe('defineConfig');
    expect(session.ready).toBe(false);
    await session.replaceAll();
    expect(written).toEqual([]);

    await paint();
    expect(session.ready).toBe(true);
    await session.replaceAll();
    expect(written).toHaveLength(1);
    expect(written[0].map((c) => c.after)).toEqual([
      'export async function getStaticPaths() {}\nexport default ZZREPLACED({});\n',
      'Use ZZREPLACED() in astro.config.mjs; ZZREPLACED again.\n',
    ]);
    expect(session.result).toMatchObject({ count: 3, matches: 3 });
  });

  it('a new replacement or option takes Replace away until the preview drawn with it is painted', async () => {
    const { session, answer, paint, type } = await setup('defineConfig');
    await answer();
    await paint();
    expect(session.ready).toBe(true);
    await type('replace', 'X');
    expect(session.ready).toBe(false);
    await paint();
    expect(session.ready).toBe(true);
    expect(session.shown.replace).toBe('X');
    session.setOption('matchCase', true);
    expect(session.ready).toBe(false);
    await answer();
    await paint();
    expect(session.ready).toBe(true);
  });

  it('shows Searching while a search is waiting or running, never no matches or an old count', async () => {
    const { session, answer, paint, type } = await setup();
    expect(session.listState).toBe('prompt');
    await type('find', 'defineConfig');
    expect([session.listState, session.searching]).toEqual(['searching', true]);
    await vi.advanceTimersByTimeAsync(150);
    expect(session.listState).toBe('searching');
    await answer();
    await paint();
    expect([session.listState, session.searching, session.total]).toEqual(['matches', false, 3]);
    // The old rows stay, marked as out of date, while the next search runs.
    await type('find', 'defineConfigX');
    expect([session.listState, session.searching]).toEqual(['matches', true]);
    await vi.advanceTimersByTimeAsync(150);
    await answer();
    expect([session.listState, session.shown.find]).toEqual(['none', 'defineConfigX']);
    await type('find', '');
    expect([session.listState, session.searching]).toEqual(['prompt', false]);
  });

  it('takes typing while the notes are read: the find waits for them and answers as if they had been there', async () => {
    let read = () => {};
    const { session, answer, paint, type } = await setup('', new Promise<void>((resolve) => (read = resolve)));
    expect([session.listState, session.loaded]).toEqual(['loading', false]);
    await type('find', 'defineConfig');
    await vi.advanceTimersByTimeAsync(150);
    await answer();
    expect([session.listState, session.searching, session.ready]).toEqual(['searching', true, false]);
    read();
    await vi.advanceTimersByTimeAsync(0);
    await answer();
    await paint();
    expect([session.listState, session.total, session.shown.answer?.files.map((f) => f.relPath)]).toEqual(['matches', 3, ['a.mdx', 'b.mdx']]);
    expect(session.ready).toBe(true);
  });

  it('a pattern that does not compile is shown at once and offers no replace', async () => {
    const { session, paint, type } = await setup();
    session.setOption('regex', true);
    await type('find', 'a(');
    await vi.advanceTimersByTimeAsync(150);
    await paint();
    expect(session.listState).toBe('error');
    expect(session.shown.error).toMatch(/./);
    expect(session.ready).toBe(false);
  });
});
