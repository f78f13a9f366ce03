import { describe, expect, it } from 'vitest';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import {
  READS_IN_FLIGHT, checkEntriesForBuild, duplicateEntryIds, yamlReason, type BuildCheckModel, type BuildCollection, type BuildNote,
} from './build-check';
import { boundedDocument } from '../frontmatter/entries';

const field = (name: string, more: Partial<SchemaField> = {}): SchemaField => ({ name, kind: 'string', required: false, ...more });

function schemaOf(fields: SchemaField[], more: Partial<CollectionSchema> = {}): CollectionSchema {
  return {
    collection: 'blog', synced: true, stale: false, order: fields.map((f) => f.name),
    fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])), ...more,
  };
}

const BLOG_FIELDS = [
  field('title', { required: true }),
  field('pubDate', { kind: 'date', strictDate: true }),
  field('author', { kind: 'reference', reference: 'authors' }),
  field('related', { kind: 'array', itemKind: 'reference', reference: 'authors' }),
  field('cover', { kind: 'image' }),
  field('gallery', { kind: 'array', itemKind: 'image' }),
  field('either', { kind: 'reference', reference: 'authors', union: true }),
];

// Bodies are cached by path and modification time for the page's lifetime: each note gets a time of its own.
let clock = 0;
const note = (relPath: string, frontmatter: Record<string, unknown> = {}, modifiedMs = ++clock): BuildNote =>
  ({ path: `/site/${relPath}`, relPath, frontmatter, modifiedMs });

/** A content model over a few notes: "blog" holds src/content/blog, ids are file names without extension,
 * authors are "ada" and "bob", and images exist when their name starts with "ok". */
function model(options: { files?: Record<string, string>; schema?: CollectionSchema; generatesIds?: boolean; notes?: BuildNote[] } = {}) {
  const blog: BuildCollection = { id: 'blog', astroName: 'blog', generatesIds: options.generatesIds };
  const reads: string[] = [];
  const m: BuildCheckModel = {
    collectionOf: (n) => (n.relPath.startsWith('src/content/blog/') ? blog : null),
    isContentEntry: (n) => !n.relPath.split('/').some((s) => s.startsWith('_')),
    entryId: (n) => n.relPath.split('/').pop()!.replace(/\.md$/, '').toLowerCase(),
    notesOf: () => options.notes ?? [],
    schemaOf: () => options.schema ?? schemaOf(BLOG_FIELDS),
    danglingReferences: (_f, value) => (Array.isArray(value) ? value : [value]).filter((v) => !['ada', 'bob'].includes(String(v))).map(String),
    imageExists: (_n, value) => value.startsWith('ok'),
    readNote: async (path) => {
      reads.push(path);
      const text = options.files?.[path];
      if (text === undefined) throw new Error('No such file');
      return text;
    },
  };
  return { model: m, reads };
}

const messages = (issues: Map<string, { message: string; sure?: boolean }[]>, path: string) =>
  (issues.get(path) ?? []).map((i) => [i.message, i.sure !== false]);

describe('checkEntriesForBuild', () => {
  it('reports schema, reference, image and duplicate problems, each as sure or a warning', async () => {
    const a = note('src/content/blog/post.md', { title: 'A', author: 'nobody', related: ['ada', 'x', 'y'], cover: 'gone.png', gallery: ['ok.png', 'gone.jpg'], either: 'zed' });
    const b = note('src/content/blog/sub/Post.md', { rating: 1 });
    const { model: m } = model({ notes: [a, b] });
    const issues = await checkEntriesForBuild([a, b], { model: m });
    expect(messages(issues, a.path)).toEqual([
      ['author names "nobody", and authors has no entry with that id. The build fails if a page uses it.', false],
      ['related names "x", "y", and authors has no entry with those ids. The build fails if a page uses it.', false],
      ['cover points at gone.png, and there is no image there.', true],
      ['gallery points at gone.jpg, and there is no image there.', true],
      ['Has the id "post", and so does src/content/blog/sub/Post.md. Astro keeps only one of them.', false],
    ]);
    expect(messages(issues, b.path)).toEqual([
      ['title is required, and this page does not have it.', true],
      ['Has the id "post", and so does src/content/blog/post.md. Astro keeps only one of them.', false],
    ]);
  });

  it('with stale schemas keeps only reference, image and duplicate problems', async () => {
    const a = note('src/content/blog/a.md', { pubDate: '2024-01-01', author: 'nobody', cover: 'gone.png' });
    const { model: m } = model({ schema: schemaOf(BLOG_FIELDS, { stale: true }), notes: [a, note('src/content/blog/A.md', { title: 'x' })] });
    const issues = await checkEntriesForBuild([a], { model: m });
    expect(issues.get(a.path)!.map((i) => i.field)).toEqual(['author', 'cover', '']);
  });

  it('gives no duplicate warning in a collection that makes its own ids', async () => {
    const notes = [note('src/content/blog/a.md', { title: 'A' }), note('src/content/blog/x/a.md', { title: 'B' })];
    const { model: m } = model({ generatesIds: true, notes });
    expect((await checkEntriesForBuild(notes, { model: m })).size).toBe(0);
    expect(duplicateEntryIds({ id: 'blog', astroName: 'blog', generatesIds: true }, m).size).toBe(0);
  });

  it.each([
    ['TOML frontmatter is not checked', '\uFEFF\n+++\ntitle = 1\n+++\n', []],
    ['no frontmatter block keeps the empty frontmatter', 'Just text\n', ['title is required, and this page does not have it.']],
    ['a read that fails counts as empty frontmatter', undefined, ['title is required, and this page does not have it.']],
    ['a YAML error on the third line', '---\ntitle: "A\nauthor: [ada\n---\n', null],
    ['an alias bomb reads as no frontmatter', `---\na: &a [x,x,x,x,x,x,x,x,x,x]\nb: &b [${'*a,'.repeat(60)}*a]\nc: [${'*b,'.repeat(60)}*b]\n---\n`, ['title is required, and this page does not have it.']],
  ])('a note the index has no frontmatter for: %s', async (_, text, expected) => {
    const n = note('src/content/blog/n.md', {});
    const { model: m } = model({ files: text === undefined ? {} : { [n.path]: text } });
    const issues = await checkEntriesForBuild([n], { model: m });
    const got = (issues.get(n.path) ?? []).map((i) => i.message);
    if (expected) expect(got).toEqual(expected);
    else {
      expect(got).toHaveLength(1);
      expect(got[0]).toMatch(/^The frontmatter is not valid YAML, so the build will fail: .*\(line 3\)$/);
      expect(got[0]).not.toMatch(/at line \d+, column/);
    }
  });

  it('reads a date-shaped value once per modification time to check its quoting', async () => {
    const text = '---\ntitle: A\npubDate: "2024-01-05"\n---\n';
    const n = note('src/content/blog/q.md', { title: 'A', pubDate: '2024-01-05' });
    const { model: m, reads } = model({ files: { [n.path]: text } });
    const first = await checkEntriesForBuild([n], { model: m });
    await checkEntriesForBuild([n], { model: m });
    expect(first.get(n.path)!.map((i) => i.field)).toEqual(['pubDate']);
    expect(reads).toEqual([n.path]);
    await checkEntriesForBuild([{ ...n, modifiedMs: ++clock }], { model: m });
    expect(reads).toHaveLength(2);
  });

  it('reads the notes it needs several at a time, each once, and finds the same problems', async () => {
    const list = Array.from({ length: 120 }, (_, i) => note(`src/content/blog/d${i}.md`, i % 3 ? { title: 'D', pubDate: '2024-01-05' } : {}));
    const files = Object.fromEntries(list.map((n, i) => [n.path, i % 3 ? '---\ntitle: D\npubDate: "2024-01-05"\n---\n' : '---\ntitle: [\n---\n']));
    const { model: m } = model({ files });
    const reads: string[] = [];
    let now = 0;
    let most = 0;
    m.readNote = async (path) => {
      reads.push(path);
      most = Math.max(most, ++now);
      await new Promise((resolve) => setTimeout(resolve, 0));
      now -= 1;
      return files[path];
    };
    const issues = await checkEntriesForBuild(list, { model: m });
    expect(issues.size).toBe(120);
    expect(issues.get(list[1].path)!.map((i) => i.field)).toEqual(['pubDate']);
    expect(issues.get(list[0].path)![0].message).toMatch(/^The frontmatter is not valid YAML/);
    expect(new Set(reads).size).toBe(120);
    expect(reads).toHaveLength(120);
    expect(most).toBeGreaterThan(1);
    expect(most).toBeLessThanOrEqual(READS_IN_FLIGHT);
  });

  it('skips notes outside a collection and drafts-folder notes, and stops when cancelled at a yield', async () => {
    const outside = note('notes/free.md');
    const hidden = note('src/content/blog/_draft.md');
    const many = Array.from({ length: 120 }, (_, i) => note(`src/content/blog/p${i}.md`, { rating: 1 }));
    const { model: m } = model();
    expect((await checkEntriesForBuild([outside, hidden], { model: m })).size).toBe(0);
    let checked = 0;
    const issues = await checkEntriesForBuild(many, { model: m, cancelled: () => ++checked > 0 });
    expect(issues.size).toBe(50);
  });

  it('asks about an image once a run and does not fail when the question does', async () => {
    const list = [
      note('src/content/blog/a.md', { title: 'A', cover: 'thrown.png', gallery: ['ok.png', 'rejected.png', 'gone.png', 'gone.png'] }),
      note('src/content/blog/b.md', { title: 'B', cover: 'gone.png' }),
    ];
    const { model: m } = model();
    const asked: string[] = [];
    m.imageExists = (n, value) => {
      asked.push(`${n.relPath} ${value}`);
      if (value === 'thrown.png') throw new Error('no answer');
      return value === 'rejected.png' ? Promise.reject(new Error('no answer')) : value.startsWith('ok');
    };
    const issues = await checkEntriesForBuild(list, { model: m });
    expect(messages(issues, list[0].path)).toEqual([
      ['gallery points at gone.png, and there is no image there.', true],
      ['gallery points at gone.png, and there is no image there.', true],
    ]);
    expect(messages(issues, list[1].path)).toEqual([['cover points at gone.png, and there is no image there.', true]]);
    expect(asked).toEqual([
      'src/content/blog/a.md thrown.png', 'src/content/blog/a.md ok.png', 'src/content/blog/a.md rejected.png',
      'src/content/blog/a.md gone.png', 'src/content/blog/b.md gone.png',
    ]);
  });

  it('gives nothing and does not fail without a content model', async () => {
    expect((await checkEntriesForBuild([note('src/content/blog/a.md')])).size).toBe(0);
  });
});

describe('yamlReason', () => {
  it('takes the parser message without its position and adds the file line', () => {
    const doc = boundedDocument('title: ok\nbad: [x\n');
    expect(doc!.errors.length).toBeGreaterThan(0);
    const reason = yamlReason(doc!.errors[0]);
    expect(reason).toMatch(/\(line \d+\)$/);
    expect(reason).not.toContain('\n');
    expect(yamlReason({ message: 'Nested mappings are not allowed at line 1, column 9:\n\nx: a: b\n' })).toBe('Nested mappings are not allowed');
  });
});
