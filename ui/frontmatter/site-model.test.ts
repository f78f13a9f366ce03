import { afterEach, describe, expect, it } from 'vitest';
import type { NoteMeta } from '../shell/records';
import { entryTypeHooks, entryTypeOf, entryTypes } from '../workspace/entry-types';
import { workspace } from '../workspace/workspace.svelte';
import { typesFromFolders, type ContentType } from './content-types';
import { site } from './site-model.svelte';

const meta = (path: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path, relPath: path.slice(3), folder: '', name: path.split('/').pop()!, modifiedMs: 0, frontmatter,
});

afterEach(() => {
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
    expect(entryTypeHooks.loadsFromConfig!(outside)).toBe(false);
    expect(entryTypeHooks.loadsFromConfig!(posts)).toBe(true);
  });
});
