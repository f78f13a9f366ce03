import { afterEach, describe, expect, it, vi } from 'vitest';
import accelerator from '../../tests/vault/fixtures/node_modules/astro-accelerator/src/content.config.ts?raw';
import type { Node, NoteMeta } from '../lib/records';
import { siteHooks } from '../site/hooks';
import { entryTypeHooks, entryTypeOf, entryTypes } from './entry-types';
import { workspace } from '../workspace/workspace.svelte';
import { typesFromFolders, type ContentType } from './content-types';
import { readTypeOverrides, typeOverridesKey } from './content-types';
import { loadSiteModel, setTypeOverride, site } from './site-model.svelte';

// The bridge, answering as the core does for a copy of the accelerator theme's site opened at its src folder;
// the report is the one learn_project gives for it.
const core = vi.hoisted(() => ({ learnFails: false, files: {} as Record<string, string> }));
vi.mock('../lib/commands', () => ({
  commands: {
    detectProject: async () => ({ root: '/site', hasAstro: true }),
    readVelkJson: async () => ({ data: null }),
    readAstroSchemas: async () => [],
    readFileBytes: async (_vault: string, path: string) => {
      if (!(path in core.files)) throw new Error('No such file or directory (os error 2)');
      return new TextEncoder().encode(core.files[path]);
    },
    listVault: async () => [],
    learnProject: async () => {
      if (core.learnFails) throw new Error('Open a project first.');
      return {
        astroConfigPath: '/site/astro.config.mjs', astroPageCount: 15, collections: [], contentConfig: '/site/src/content.config.ts',
        contentConfigSource: core.files['/site/src/content.config.ts'], defaultLocale: null, entryRoutePrefixes: ['/category/', '/events/'],
        hasMdx: false, prefixDefaultLocale: null, themeFamily: 'unknown',
        routes: [{ collection: 'events', droppedPrefix: null, indexName: null, keepsFolders: false, localeField: null, localePrefixed: false, notPagePrefixes: [], slugField: null, urlPrefix: '/events/' }],
      };
    },
  },
}));

const meta = (path: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path, relPath: path.slice(3), folder: '', name: path.split('/').pop()!, modifiedMs: 0, frontmatter,
});

afterEach(() => {
  core.learnFails = false;
  site.contentTypes = [];
  workspace.vault.contentRoot = null;
  workspace.vault.notesIndex = [];
});

describe('the file actions see the content types', () => {
  it('answers type, address, draft state and draft value from the site model and the notes index', () => {
    const [posts, pages] = typesFromFolders(['posts', 'pages']);
    const status: ContentType = {
      ...posts, id: 'news', name: 'News', folder: 'news', draftField: 'status',
      draftValues: { draft: 'wip', published: 'live', missing: 'draft' },
    };
    const outside: ContentType = { ...pages, id: 'docs', folder: 'docs', entriesFrom: { folder: '../docs' } };
    site.contentTypes = [posts, pages, status, outside, { ...pages, id: 'off', folder: 'off', enabled: false }];
    workspace.vault.contentRoot = '/v';
    workspace.vault.notesIndex = [
      meta('/v/posts/Hello World.md', { draft: true }),
      meta('/v/posts/done.md', { draft: false }),
      meta('/v/posts/_idea.md', { draft: false }),
      meta('/v/news/item.md', {}),
      meta('/v/news/out.md', { status: 'live' }),
    ];

    expect(entryTypes().map((t) => t.id)).toEqual(['posts', 'pages', 'news', 'docs']);
    expect(entryTypeOf('/v/posts/done.md')?.id).toBe('posts');
    expect(entryTypeOf('/v/elsewhere/x.md')).toBeNull();
    expect(entryTypeHooks.addressOf!('/v/posts/Hello World.md')).toBe('/posts/hello-world/');
    expect(entryTypeHooks.addressOf!('/v/elsewhere/x.md')).toBe('');
    expect(
      ['/v/posts/Hello World.md', '/v/posts/done.md', '/v/posts/_idea.md', '/v/news/item.md', '/v/news/out.md'].map(
        (p) => entryTypeHooks.isDraft!(p),
      ),
    ).toEqual([true, false, true, true, false]);
    expect(entryTypeHooks.draftValue!(status, true)).toBe('wip');
    expect(entryTypeHooks.draftValue!(posts, false)).toBe(false);
    // The link checks see the routed entries' pages and the enabled collections.
    const known = siteHooks.routedPages!();
    expect(known.routes).toContain('/posts/hello-world/');
    expect(known.collections.map((c) => c.linkBasePath)).toHaveLength(4);
    expect(entryTypeHooks.loadsFromConfig!(outside)).toBe(false);
    expect(entryTypeHooks.loadsFromConfig!(posts)).toBe(true);
  });
});

describe('the site model of an opened vault', () => {
  const dir = (name: string): Node => ({ name, path: `/site/src/${name}`, isDir: true, modifiedMs: 0, createdMs: 0 });

  it("learns the content types from the project's report and its configuration, and again when asked", async () => {
    core.files = {
      '/site/src/content.config.ts': accelerator,
      '/site/tsconfig.json': '{ "compilerOptions": { "paths": { "@img/*": ["public/img/*"] } } }',
    };
    const notes = [{ relPath: 'content/events/meetup.md', frontmatter: { title: 'Meetup', startDate: '2026-05-01' } }];
    await loadSiteModel('/site/src', [dir('content'), dir('pages')], notes);
    const events = site.contentTypes.find((t) => t.collection === 'events');
    expect(events).toMatchObject({ folder: 'content/events', linkBasePath: '/events/', dateField: 'startDate', routed: true });
    expect(site.defaultTypeId).toBe(events!.id);
    expect(site.pathAliases).toEqual([{ prefix: '@img/', folder: 'public/img' }]);
    expect(workspace.site.themeFamily).toBe('unknown');

    core.learnFails = true;
    workspace.vault.contentRoot = '/site/src';
    workspace.vault.tree = [dir('posts')];
    expect(await siteHooks.loadContentModel!()).toBe(false);
    expect(site.contentTypes.map((t) => t.id)).toEqual(['posts']);
    expect(workspace.site.themeFamily).toBeNull();
  });
  it("keeps a user's correction of a content type for the vault and applies it when the model loads again", async () => {
    core.learnFails = true;
    workspace.vault.contentRoot = '/site/src';
    workspace.vault.tree = [dir('posts')];
    localStorage.clear();
    await siteHooks.loadContentModel!();
    site.contentTypes = site.contentTypes.map((t) => ({ ...t, routed: false }));
    setTypeOverride('posts', { linkBasePath: '/writing/', dateField: 'when', name: 'Not kept' });
    expect(site.contentTypes[0]).toMatchObject({ linkBasePath: '/writing/', dateField: 'when', routed: true });
    expect(JSON.parse(localStorage.getItem(typeOverridesKey('/site/src'))!)).toEqual({ posts: { linkBasePath: '/writing/', dateField: 'when' } });

    await siteHooks.loadContentModel!();
    expect(site.contentTypes[0]).toMatchObject({ name: 'Posts', linkBasePath: '/writing/', dateField: 'when' });

    localStorage.setItem(typeOverridesKey('/other'), '["not", "an object"]');
    expect(readTypeOverrides(localStorage, '/other')).toEqual({});
  });
});
