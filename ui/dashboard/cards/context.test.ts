import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../../lib/bridge', () => ({ invoke: async () => null, listen: () => () => {}, shellCall: async () => null }));

import { cardFieldValues } from '../../frontmatter/card-fields';
import type { ContentType } from '../../frontmatter/content-types/content-type';
import type { NoteMeta } from '../../lib/records';
import { site } from '../../frontmatter/site-model.svelte';
import { siteChoices, workspace } from '../../workspace';
import { cardFieldContext, chosenCardFields } from './context';

const type = (id: string, extra: Partial<ContentType> = {}): ContentType => ({
  id, name: id, folder: id, fileOrganization: 'file', indexFileName: 'index', linkBasePath: `/${id}`, routed: true,
  enabled: true, titleField: 'title', dateField: 'date', descriptionField: '', tagsField: 'tags', draftField: 'draft',
  imageField: '', hasDraftStatus: false, draftLogic: 'true-draft', imagePathStyle: 'auto', extension: 'md', template: '',
  ...extra,
});
const blog = type('blog');
const authors = type('authors', { routed: false });
const note = (relPath: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path: `/v/${relPath}`, relPath, folder: relPath.split('/')[0], name: relPath.split('/').pop()!, modifiedMs: 0, frontmatter,
});

beforeEach(() => {
  site.contentTypes = [blog, authors];
  site.typesRegistry = {};
  site.collectionSchemas = {
    blog: {
      collection: 'blog', synced: true, stale: false, order: ['author', 'coauthors'],
      fields: {
        author: { name: 'author', kind: 'reference', required: false, reference: 'authors' },
        coauthors: { name: 'coauthors', kind: 'array', itemKind: 'reference', required: false, reference: 'authors' },
      },
    },
  };
  workspace.vault.notesIndex = [note('authors/ann.md'), note('authors/bob.md'), note('blog/a.md')];
  siteChoices.choices = { lists: {}, cardFields: { Blog: ['author', ' Title ', 'coauthors', 'Author'] } };
});

describe('cardFieldContext', () => {
  it('takes the collection\'s card fields by folder ignoring case, cleaned', () => {
    expect(chosenCardFields(blog)).toEqual(['author', 'coauthors']);
    expect(chosenCardFields(authors)).toEqual([]);
  });

  it('marks references to missing entries, single and listed', () => {
    const context = cardFieldContext(blog);
    const values = cardFieldValues({ author: 'cid', coauthors: ['ann', 'zed', 'bob'] }, blog, context);
    expect(values).toEqual([
      { key: 'author', value: { kind: 'pills', items: ['cid'], dangling: ['cid'] } },
      { key: 'coauthors', value: { kind: 'pills', items: ['ann', 'zed', 'bob'], dangling: ['zed'] } },
    ]);
    expect(cardFieldValues({ author: 'ann' }, blog, context)[0].value).toEqual({ kind: 'pills', items: ['ann'], dangling: [] });
  });
});
