import { describe, expect, it } from 'vitest';
import type { GitChange, NoteMeta } from '../lib/records';
import type { BuildCheckModel, BuildIssue } from './build-check';
import { buildTag, buildWarning, changeProblems, publishBuildProblems, publishedNotes } from './publish-build';

const ROOT = '/sites/blog';
const meta = (relPath: string, frontmatter: Record<string, unknown>): NoteMeta =>
  ({ path: `${ROOT}/${relPath}`, relPath, folder: '', name: relPath, modifiedMs: 1, frontmatter });
const change = (path: string, status: GitChange['status'] = 'modified'): GitChange => ({ path, status, outside: false });

/** Every note under src/content is an entry whose frontmatter needs a title. */
const model: BuildCheckModel = {
  collectionOf: (n) => (n.relPath.startsWith('src/content/') ? { id: 'blog', astroName: 'blog' } : null),
  isContentEntry: () => true,
  entryId: (n) => n.relPath,
  notesOf: () => [],
  schemaOf: () => ({ collection: 'blog', synced: true, stale: false, order: ['title'], fields: { title: { name: 'title', kind: 'string', required: true } } }),
  danglingReferences: () => [],
  imageExists: () => true,
  readNote: async () => '',
};

describe('publishBuildProblems', () => {
  it('records a note under its change, or under its own path inside a changed folder, and skips deletions', async () => {
    const notes = [
      meta('src/content/a.md', { x: 1 }), meta('src/content/new/b.md', { x: 1 }), meta('src/content/new/c.md', { title: 'C' }),
      meta('src/content/gone.md', { x: 1 }), meta('src/content/A.md', { x: 1 }),
    ];
    const published = publishedNotes(ROOT, [change('src/content/a.md'), change('src/content/new/', 'untracked'), change('src/content/gone.md', 'deleted')], notes);
    const problems = await publishBuildProblems(published, { model });
    expect([...problems.keys()]).toEqual(['src/content/a.md', 'src/content/new/b.md']);
    expect(changeProblems(change('src/content/new/'), problems)).toHaveLength(1);
  });
});

describe('the warning and the tags', () => {
  const sure: BuildIssue = { field: 'title', message: 'title is required, and this page does not have it.' };
  const warn: BuildIssue = { field: '', message: 'Has the id "a", and so does b.md. Astro keeps only one of them.', sure: false };
  it.each([
    ['one warning', [['a.md', [warn]]], "A post you are publishing has something your site's build may trip on. In ", 'a.md', ''],
    ['the first sure problem leads', [['a.md', [warn]], ['b.md', [warn, sure]]], "2 posts you are publishing have frontmatter your site's build will reject, so the deploy will fail. In ", 'b.md', ' It has 1 more, listed on its tag.'],
  ] as [string, [string, BuildIssue[]][], string, string, string][])('%s', (_, entries, lead, path, tail) => {
    const warning = buildWarning(new Map(entries))!;
    expect(warning.lead).toBe(lead);
    expect(warning.path).toBe(path);
    expect(warning.tail).toBe(tail);
  });

  it('tags a change "Build error" when any problem is sure, with every message in its title', () => {
    expect(buildTag([warn])).toEqual({ label: 'Build warning', title: warn.message });
    expect(buildTag([warn, sure])).toEqual({ label: 'Build error', title: `${warn.message}\n${sure.message}` });
    expect(buildTag([])).toBeNull();
    expect(buildWarning(new Map())).toBeNull();
  });
});
