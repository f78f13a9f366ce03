import { describe, expect, it } from 'vitest';
import { dashboardDataCollections, dashboardTypes, dataCollectionLabel, isFlat, shownType } from './collections';
import { collection } from './test-notes';

describe('the collections the switcher offers', () => {
  const posts = collection('posts');
  const docs = collection('docs', { enabled: false });
  const notes = collection('notes');

  it.each<[string, Record<string, string[]>, string[]]>([
    ['the types in use without a choice', {}, ['posts', 'notes']],
    ['a hidden one left out, letter case ignored', { hiddenCollections: ['POSTS'] }, ['notes']],
    ['an unused one shown on request', { shownCollections: ['docs'] }, ['posts', 'docs', 'notes']],
    ['shown winning over hidden', { shownCollections: ['notes'], hiddenCollections: ['notes'] }, ['posts', 'notes']],
  ])('%s', (_, lists, shown) => {
    expect(dashboardTypes([posts, docs, notes], lists).filter((t) => t.enabled).map((t) => t.folder)).toEqual(shown);
  });

  it('shows the enabled type asked for, else the first enabled one', () => {
    const types = [docs, posts, notes];
    expect(shownType(types, notes.id)?.id).toBe(notes.id);
    expect(shownType(types, docs.id)?.id).toBe(posts.id);
    expect(shownType(types, '')?.id).toBe(posts.id);
    expect(shownType([docs], docs.id)).toBeNull();
  });

  it('reads flat collections by folder, letter case ignored', () => {
    expect(isFlat(posts, { flatCollections: ['Posts'] })).toBe(true);
    expect(isFlat(posts, {})).toBe(false);
  });

  it('labels data collections and leaves out turned-off ones and TOML files', () => {
    const found = dashboardDataCollections([
      { name: 'team-members', loader: { kind: 'file', path: 'src/data/team.json' } },
      { name: 'authors', loader: { kind: 'glob', base: 'src/data/authors', dir: '', patterns: ['*.yml'], deep: false, customId: false }, enabled: true },
      { name: 'hidden', loader: { kind: 'file', path: 'a.json' }, enabled: false },
      { name: 'settings', loader: { kind: 'file', path: 'src/data/Settings.TOML' } },
    ]);
    expect(found.map((c) => c.label)).toEqual(['Team members', 'Authors']);
    expect(dataCollectionLabel('')).toBe('');
  });
});
