import { describe, expect, it } from 'vitest';
import type { CollectionSchema, SchemaField } from '../schema-types';
import {
  bestAltField, commonStyle, dateForText, entryAddress, entryId, fileSlug, fileTitleForTitle, isDraft, newEntry,
  patternAdmits, schemaTemplate, slugForTitle, typeOf, typesFromFolders, writeImageRef, imageRefStyle,
  type ContentType,
} from './index';

function type(over: Partial<ContentType> = {}): ContentType {
  return { ...typesFromFolders(['posts'])[0], ...over };
}

const note = (relPath: string, frontmatter: Record<string, unknown> = {}) => ({ relPath, frontmatter });

describe('slugForTitle and fileTitleForTitle', () => {
  it.each([
    ["Ça, c'est l'été!", 'ca-cest-lete'],
    ['CON', 'con-1'],
    ['', 'untitled'],
    ['  --Hello   World--  ', 'hello-world'],
    ['Ünïcödé ‘quoted’ 2026', 'unicode-quoted-2026'],
    ['日本語 title', '日本語-title'],
    ['x'.repeat(130), 'x'.repeat(120)],
  ])('slug of %j is %j', (title, slug) => {
    expect(slugForTitle(title)).toBe(slug);
  });

  it.each([
    ['What: a/b? "c" <d> | e*', 'What ab c d  e'.replace('  ', ' ')],
    ['Trailing dots...', 'Trailing dots'],
    ['aux', 'aux 1'],
    ['///', 'Untitled'],
  ])('file title of %j is %j', (title, name) => {
    expect(fileTitleForTitle(title)).toBe(name);
  });
});

describe('which type a note belongs to', () => {
  const blog = type({ id: 'blog', folder: 'blog' });
  const blogEs = type({ id: 'blog-es', folder: 'blog/es' });
  const docs = type({ id: 'docs', folder: 'docs', pattern: ['**/[^_]*.{md,mdx}'] });
  it.each([
    ['blog/es/a.md', 'blog-es'],
    ['Blog/post.md', 'blog'],
    ['docs/_first.md', 'docs'],
    ['docs/guide/intro.mdx', 'docs'],
    ['elsewhere/x.md', null],
  ])('%s belongs to %s', (relPath, id) => {
    expect(typeOf(note(relPath), [blog, blogEs, docs])?.id ?? null).toBe(id);
  });

  it('a pattern that names only MDX files refuses Markdown files', () => {
    expect(patternAdmits('docs/a.md', 'docs', ['**/*.mdx'])).toBe(false);
    expect(patternAdmits('docs/a.mdx', 'docs', ['**/*.mdx'])).toBe(true);
  });
});

describe('entry identity and address', () => {
  const posts = type({ folder: 'posts', linkBasePath: '/posts/' });
  const folderPosts = type({ folder: 'posts', linkBasePath: '/posts/', fileOrganization: 'folder' });
  it.each([
    ['a folder entry', folderPosts, note('posts/My Trip/index.md'), 'my-trip', '/posts/my-trip/'],
    ['a file entry', posts, note('posts/Hello World.md'), 'hello-world', '/posts/hello-world/'],
    ['a frontmatter slug', posts, note('posts/a.md', { slug: 'custom/path' }), 'custom/path', '/posts/custom/path/'],
    ['ids kept as written', type({ folder: 'posts', customId: true }), note('posts/Sub/My Post.md', { slug: 'ignored' }), 'Sub/My Post', '/posts/Sub/My Post/'],
    ['a page at the base', type({ folder: 'pages', linkBasePath: '' }), note('pages/index.md'), 'index', '/'],
    ['a locale folder', type({ folder: 'blog', linkBasePath: '/blog/', localeFolders: ['fr', 'en'], defaultLocale: 'en' }), note('blog/fr/salut.md'), 'fr/salut', '/fr/blog/salut/'],
    ['not routed', type({ folder: 'posts', routed: false }), note('posts/a.md'), 'a', ''],
  ])('%s', (_, t, n, id, address) => {
    expect(entryId(n, t)).toBe(id);
    expect(entryAddress(n, t)).toBe(address);
  });

  it('takes the folder name as the slug of an index file', () => {
    expect(fileSlug('posts/My Trip/index.md')).toBe('My Trip');
    expect(fileSlug('posts/My Trip/INDEX.mdx')).toBe('My Trip');
    expect(fileSlug('posts/trip.md')).toBe('trip');
  });
});

describe('isDraft', () => {
  const trueDraft = type({ draftField: 'draft', draftLogic: 'true-draft' });
  const status = type({ draftField: 'status', draftValues: { draft: 'draft', published: 'published', missing: 'draft' } });
  it.each([
    ['an underscore name always', trueDraft, note('posts/_notes.md', { draft: false }), true],
    ['draft: true', trueDraft, note('posts/a.md', { draft: true }), true],
    ['draft: "false"', trueDraft, note('posts/a.md', { draft: 'false' }), false],
    ['absent, missing means published', trueDraft, note('posts/a.md'), false],
    ['absent, missing means draft', type({ draftMissing: 'draft' }), note('posts/a.md'), true],
    ['published: false under false-draft', type({ draftField: 'published', draftLogic: 'false-draft' }), note('posts/a.md', { published: false }), true],
    ['a status text', status, note('posts/a.md', { status: 'published' }), false],
    ['another status text', status, note('posts/a.md', { status: 'review' }), true],
    ['a blank status', status, note('posts/a.md', { status: ' ' }), true],
    ['no draft status', type({ hasDraftStatus: false }), note('posts/a.md', { draft: true }), false],
  ])('%s', (_, t, n, expected) => {
    expect(isDraft(n, t)).toBe(expected);
  });
});

describe('newEntry', () => {
  const now = new Date(2026, 9, 3, 9, 30, 0);
  it('fills the template: a quoted title escaped, the date plain, the draft line set', () => {
    const t = type({ template: '---\ntitle: "{{title}}"\nalt: \'{{title}} photo\'\npublished: {{date}}\ndraft: true\n---\n\n# {{title}} at {{slug}}\n' });
    const { slug, content } = newEntry(t, 'Say "hi"\nit\'s me', 'YYYY-MM-DD', false, now);
    expect(slug).toBe('say-hi-its-me');
    expect(content).toBe(
      '---\ntitle: "Say \\"hi\\" it\'s me"\nalt: \'Say "hi" it\'\'s me photo\'\npublished: 2026-10-03\ndraft: false\n---\n\n# {{title}} at say-hi-its-me\n',
    );
  });

  it('quotes a date that is not a year-month-day date', () => {
    const t = type({ template: '---\ndate: {{date}}\n---\n' });
    expect(newEntry(t, 'x', 'D MMMM YYYY', true, now).content).toBe('---\ndate: "3 October 2026"\n---\n');
  });

  it('writes title, date and draft without a template', () => {
    const t = type({ template: '', dateField: 'pubDate', draftField: 'published', draftLogic: 'false-draft' });
    expect(newEntry(t, 'Hello', 'YYYY-MM-DD', true, now).content).toBe('---\ntitle: "Hello"\npubDate: 2026-10-03\npublished: false\n---\n');
  });
});

describe('schemaTemplate and date forms', () => {
  const field = (name: string, kind: SchemaField['kind'], more: Partial<SchemaField> = {}): SchemaField => ({ name, kind, required: false, ...more });
  const now = new Date(Date.UTC(2026, 9, 3, 9, 30, 0));

  it.each([
    ['a text date without a pattern', field('d', 'date', { dateText: true }), '2026-10-03', '"2026-10-03"'],
    ['a strict date', field('d', 'date', { strictDate: true }), '2026-10-03', '2026-10-03'],
    ['a strict date to the minute gets seconds', field('d', 'datetime', { strictDate: true }), '2026-10-03 09:30', '2026-10-03 09:30:00'],
    ['no schema, a formatted date is quoted', null, 'October 3, 2026', '"October 3, 2026"'],
    ['a text datetime takes a UTC form', field('d', 'datetime', { dateText: true }), 'Oct 3', '"2026-10-03T09:30:00Z"'],
  ])('%s', (_, f, text, expected) => {
    expect(dateForText(f, text, now)).toBe(expected);
  });

  it('lists role fields and required fields in schema order with starting values', () => {
    const fields = [
      field('title', 'string', { required: true }),
      field('pubDate', 'date', { required: true, strictDate: true }),
      field('rating', 'integer', { required: true, minimum: 3 }),
      field('kind', 'enum', { required: true, enumValues: ['', 'post', 'note'] }),
      field('slug', 'string', { required: true }),
      field('draft', 'boolean'),
      field('hidden', 'string'),
    ];
    const schema: CollectionSchema = {
      collection: 'blog', synced: true, stale: false, order: fields.map((f) => f.name),
      fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])),
    };
    const t = type({ dateField: 'pubDate', template: '---\ntitle: x\nextra: "kept"\n---\n\nBody\n' });
    expect(schemaTemplate(t, schema, 'YYYY-MM-DD', now)).toBe(
      '---\ntitle: "{{title}}"\npubDate: 2026-10-03\nrating: 3\nkind: "post"\nslug: "{{slug}}"\ndraft: false\nextra: "kept"\n---\n\nBody\n',
    );
  });
});

describe('image references', () => {
  it.each([
    ['/images/a.png', 'public'],
    ['/public/images/a.png', 'public'],
    ['~/assets/a.jpg', 'alias'],
    ['./a.webp', 'relative'],
    ['![](../img/a.png)', 'relative'],
    ['https://x.test/a.png', null],
    ['notes.txt', null],
  ])('%s is %s', (value, kind) => {
    expect(imageRefStyle(value)?.kind ?? null).toBe(kind);
  });

  it('writes a reference in the most common style', () => {
    const style = commonStyle(['/images/a.png', './b.png', '/images/c.png'])!;
    expect(writeImageRef(style, 'images/new.png', 'blog')).toBe('/images/new.png');
    const relative = commonStyle(['![](./b.png)'])!;
    expect(writeImageRef(relative, 'blog/my pic.png', 'blog')).toBe('![](<./my pic.png>)');
    expect(writeImageRef(commonStyle(['../assets/x.png'])!, 'assets/y.png', 'blog/post')).toBe('../../assets/y.png');
  });

  it.each([
    ['heroImage', ['heroImage', 'heroAlt', 'alt', 'coverAlt'], false, 'heroAlt'],
    ['cover', ['cover', 'alt', 'coverAlt'], false, 'coverAlt'],
    ['image', ['image', 'alt', 'imageAlt'], false, 'imageAlt'],
    ['heroImage', ['heroImage', 'alt'], false, ''],
    ['heroImage', ['heroImage', 'alt'], true, 'alt'],
  ])('the alt field of %s among %j (bare %s) is %j', (key, keys, bare, expected) => {
    expect(bestAltField(key, keys, bare)).toBe(expected);
  });
});
