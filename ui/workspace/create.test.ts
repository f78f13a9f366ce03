import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { typesFromFolders, type ContentType } from '../frontmatter/content-types';
import { site } from '../frontmatter/site-model.svelte';
import { settingsStore } from '../settings/settings.svelte';
import type { NoteMeta } from '../lib/records';
import { cleanSection, createTypedNote, newNote, newNoteInside, pageLayoutValue } from './create';
import { workspace } from './workspace.svelte';

const core = vi.hoisted(() => ({
  created: [] as Record<string, unknown>[],
  updates: [] as [string, string, unknown][],
  opened: [] as string[],
  hold: null as Promise<void> | null,
}));
vi.mock('../lib/commands', () => ({
  commands: {
    createNoteAt: async (a: Record<string, unknown>) => {
      core.created.push(a);
      if (core.hold) await core.hold;
      return `/v/${a.folder}/${a.slug}.md`;
    },
    updateFrontmatterValue: async (_vault: string, path: string, key: string, value: unknown) => void core.updates.push([path, key, value]),
    createNote: async (vault: string, name: string) => `${vault}/${name}.md`,
  },
}));
vi.mock('./tabs', () => ({ openFile: async (path: string) => void core.opened.push(path) }));
vi.mock('./vault', () => ({ refreshTree: async () => {} }));
vi.mock('./saving', () => ({ refreshIndex: async () => {} }));

const meta = (relPath: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path: `/v/${relPath}`, relPath, folder: '', name: relPath.split('/').pop()!, modifiedMs: 0, frontmatter,
});
const [posts] = typesFromFolders(['posts']);
const docs: ContentType = { ...posts, id: 'docs', name: 'Docs', folder: 'docs', orderField: 'order', draftField: '', hasDraftStatus: false, template: '---\ntitle: "{{title}}"\n---\n' };

beforeEach(() => {
  core.created = [];
  core.updates = [];
  core.opened = [];
  core.hold = null;
  workspace.vault.contentRoot = '/v';
  site.contentTypes = [posts, docs];
  settingsStore.values = { ...settingsStore.values, underscoreDrafts: false, dateFormat: 'YYYY-MM-DD' };
});
afterEach(() => {
  site.contentTypes = [];
  workspace.vault.notesIndex = [];
  workspace.vault.contentRoot = null;
});

describe('creating a typed entry', () => {
  it.each([
    [' guides/setup/ ', 'guides/setup'],
    ['guides\\setup', 'guides/setup'],
    ['', ''],
    ['guides/../..', null],
    ['./guides', null],
  ])('section %j is %j', (typed, clean) => {
    expect(cleanSection(typed)).toBe(clean);
  });

  it('refuses a section that climbs out', async () => {
    expect(await createTypedNote('docs', 'Setup', { section: '../elsewhere' })).toBe(false);
    expect(workspace.status).toBe('Invalid section folder');
    expect(core.created).toEqual([]);
  });

  it('puts the entry at the order asked, moving the siblings at or above it up by one', async () => {
    workspace.vault.notesIndex = [meta('docs/a.md', { order: 0 }), meta('docs/b.md', { order: 1 }), meta('docs/c.md', { order: 2 }), meta('docs/deep/d.md', { order: 5 })];
    expect(await createTypedNote('docs', 'Setup', { order: 1 })).toBe(true);
    expect(core.created[0]).toMatchObject({ folder: 'docs', slug: 'setup', collectionFolder: true, nest: false, keepName: false });
    expect(core.updates).toEqual([['/v/docs/b.md', 'order', 2], ['/v/docs/c.md', 'order', 3], ['/v/docs/setup.md', 'order', 1]]);
    expect(core.opened).toEqual(['/v/docs/setup.md']);

    core.updates = [];
    await createTypedNote('docs', 'Install', { section: 'deep' });
    expect(core.created[1]).toMatchObject({ folder: 'docs/deep', nest: true, collectionFolder: false });
    expect(core.updates).toEqual([['/v/docs/deep/install.md', 'order', 6]]);
  });

  it('names the file by its title where the collection does, and drops the title line then', async () => {
    workspace.vault.notesIndex = [meta('posts/My Trip.md'), meta('posts/Other Post.md'), meta('posts/plain.md')];
    await createTypedNote('posts', 'Café: notes?');
    expect(core.created[0]).toMatchObject({ slug: 'Café notes', keepName: true });
    expect(core.created[0].content).not.toMatch(/^title:/m);
    expect(core.created[0].content).toMatch(/^draft: true$/m);
  });

  it.each([
    ['a project path, from the page\'s folder', 'src/layouts/Post.astro', '/p/src/pages/blog/new.md', '../../layouts/Post.astro'],
    ['a project path written from the root', '/src/layouts/Post.astro', '/p/src/pages/new.md', '../layouts/Post.astro'],
    ['a layout beside the page', 'src/pages/Page.astro', '/p/src/pages/new.md', './Page.astro'],
    ['an alias, as written', '@layouts/Post.astro', '/p/src/pages/new.md', '@layouts/Post.astro'],
    ['a link already relative, as written', '../layouts/Post.astro', '/p/src/pages/new.md', '../layouts/Post.astro'],
    ['no layout', '  ', '/p/src/pages/new.md', null],
  ])('a new page file takes %s', (_name, layout, path, value) => {
    expect(pageLayoutValue({ ...posts, pageFiles: true, newPageLayout: layout }, path, '/p')).toBe(value);
  });

  it('gives a new page file its layout, and an entry of a collection none', async () => {
    site.contentTypes = [posts, { ...docs, id: 'pages', folder: 'pages', orderField: '', pageFiles: true, newPageLayout: 'layouts/Page.astro' }];
    site.projectRoot = '/v';
    await createTypedNote('pages', 'About');
    await createTypedNote('posts', 'Trip');
    expect(core.updates).toEqual([['/v/pages/about.md', 'layout', '../layouts/Page.astro']]);
    site.projectRoot = null;
  });

  it('starts a draft file with "_" when the setting asks, and ignores a second call while one runs', async () => {
    settingsStore.values = { ...settingsStore.values, underscoreDrafts: true };
    let release!: () => void;
    core.hold = new Promise((resolve) => (release = resolve));
    const first = createTypedNote('posts', 'My Post');
    expect(await createTypedNote('posts', 'Another')).toBe(false);
    release();
    expect(await first).toBe(true);
    expect(core.created.map((c) => c.slug)).toEqual(['_my-post']);
  });
});

describe('opening the New entry dialog', () => {
  const panels = workspace.panels as typeof workspace.panels & { dashSection?: { typeId: string; path: string } };
  afterEach(() => {
    panels.newNoteOpen = false;
    panels.view = 'editor';
    panels.dashSection = { typeId: '', path: '' };
    workspace.tabs.active = null;
  });

  it.each([
    ['the dashboard', 'dashboard', { typeId: 'docs', path: 'guides' }, null, 'docs', 'guides'],
    ['the editor on a docs entry', 'editor', { typeId: 'posts', path: 'x' }, '/v/docs/a.md', 'docs', null],
    ['the editor on the dashboard collection', 'editor', { typeId: 'docs', path: 'guides' }, '/v/docs/a.md', 'docs', 'guides'],
    ['nothing active', 'editor', { typeId: '', path: '' }, null, null, null],
  ] as const)('from %s', async (_name, view, dash, active, typeId, section) => {
    panels.view = view;
    panels.dashSection = dash;
    workspace.tabs.active = active;
    await newNote();
    expect(panels).toMatchObject({ newNoteOpen: true, newNoteTypeId: typeId, newNoteSection: section });
  });

  it('takes the collection and section asked for, and closes once an entry is created', async () => {
    panels.view = 'dashboard';
    panels.dashSection = { typeId: 'docs', path: 'guides' };
    await newNoteInside('posts', 'travel');
    expect(panels).toMatchObject({ newNoteOpen: true, newNoteTypeId: 'posts', newNoteSection: 'travel' });
    await createTypedNote('posts', 'Trip');
    expect(panels).toMatchObject({ newNoteOpen: false, newNoteTypeId: null, newNoteSection: null });
  });

  it('creates an untitled note at once without collections', async () => {
    site.contentTypes = [];
    await newNote();
    expect(panels.newNoteOpen).toBe(false);
    expect(core.opened).toEqual(['/v/untitled.md']);
  });
});
