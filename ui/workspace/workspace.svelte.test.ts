import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setBackslashSeparates, setPathCaseFolding } from '../lib/paths';
import type { NoteMeta } from '../lib/records';
import { Workspace } from './workspace.svelte';

const meta = (path: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path, relPath: path.split('/').pop()!, folder: '', name: 'x', modifiedMs: 0, frontmatter,
});

describe('workspace store', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    vi.useRealTimers();
    setPathCaseFolding(false);
    setBackslashSeparates(false);
  });

  it('keeps a status set 1 s after another for its own full delay', () => {
    const ws = new Workspace();
    ws.setStatus('Saved a.md', 4000);
    vi.advanceTimersByTime(1000);
    ws.setStatus('Saved b.md', 4000);
    vi.advanceTimersByTime(3000);
    expect(ws.status).toBe('Saved b.md');
    vi.advanceTimersByTime(1000);
    expect(ws.status).toBe('');
  });

  it('hands every new status to the notices', () => {
    const onStatus = vi.fn();
    new Workspace({ onStatus }).setStatus('Renamed', 100);
    expect(onStatus).toHaveBeenCalledWith('Renamed');
  });

  it.each<[boolean, string, boolean]>([
    [false, '/v/blog/A.md', true],
    [false, '\\v\\blog\\A.md', true],
    [false, '/v/blog/a.md', false],
    [true, '/V/BLOG/a.md', true],
    [true, '\\V\\BLOG\\a.md', true],
  ])('noteMeta with case folding %s finds %s: %s', (fold, path, found) => {
    setPathCaseFolding(fold);
    // Backslash paths are the form of a platform where "\" separates folders.
    setBackslashSeparates(path.includes('\\'));
    const ws = new Workspace();
    ws.vault.notesIndex = [meta('/v/blog/A.md')];
    expect(ws.noteMeta(path) !== undefined).toBe(found);
  });

  it.each<[string, Record<string, unknown>, string | undefined, string]>([
    ['/v/a/Hello World.mdx', {}, undefined, 'Hello World'],
    ['/v/a/b.MARKDOWN', {}, undefined, 'b'],
    ['/v/a/b.md', { title: 'From frontmatter' }, undefined, 'From frontmatter'],
    ['/v/a/b.md', { title: '  ' }, 'Fallback', 'Fallback'],
    ['/v/a/b.md', { title: 3 }, undefined, 'b'],
  ])('displayTitle of %s', (path, frontmatter, fallback, title) => {
    const ws = new Workspace();
    ws.vault.notesIndex = [meta(path, frontmatter)];
    expect(ws.displayTitle(path, fallback)).toBe(title);
  });

  it('lets the content type title rule decide first', () => {
    const ws = new Workspace({ typeTitle: (m) => `Typed ${m.frontmatter.name}` });
    ws.vault.notesIndex = [meta('/v/a.md', { title: 'T', name: 'n' })];
    expect(ws.displayTitle('/v/a.md')).toBe('Typed n');
  });

  it('finds tabs exactly, then by separators, and keeps letter case apart on Linux', () => {
    const ws = new Workspace();
    ws.tabs.list = [{ path: '/v/Note.md', name: 'Note', dirty: false, kind: 'markdown' }, { path: '/v/note.md', name: 'note', dirty: false, kind: 'markdown' }];
    expect(ws.findTab('/v/note.md')?.name).toBe('note');
    setBackslashSeparates(true);
    expect(ws.findTab('\\v\\Note.md')?.name).toBe('Note');
    ws.tabs.list = [ws.tabs.list[0]];
    expect(ws.findTab('/v/note.md')).toBeUndefined();
  });

  it.each<[string, string]>([
    ['/site/src/content/blog/a.md', 'blog/a.md'],
    ['\\site\\src\\content\\blog\\a.md', 'blog/a.md'],
    ['/site/src/content', ''],
    ['/site/src/contents/a.md', '/site/src/contents/a.md'],
    ['/SITE/src/content/a.md', '/SITE/src/content/a.md'],
  ])('vaultRelative(%s) is %s', (path, relative) => {
    setBackslashSeparates(path.includes('\\'));
    const ws = new Workspace();
    ws.vault.contentRoot = '/site/src/content';
    expect(ws.vaultRelative(path)).toBe(relative);
  });
});
