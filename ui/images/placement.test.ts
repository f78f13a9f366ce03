import { describe, expect, it } from 'vitest';
import { collectImageRefs, imageLinkFor, resolveImagePlacement, type Placement, type PlacementContext } from './placement';

interface Site {
  notes?: Record<string, string>;
  files?: string[];
  projectRoot?: string | null;
  contentRoot?: string;
  over?: Partial<PlacementContext>;
}

/** A placement context over an in-memory site: `notes` by path relative to the content root, `files` absolute. */
function context({ notes = {}, files = [], projectRoot = '/site', contentRoot = '/site/src/content', over = {} }: Site): PlacementContext {
  const entries = Object.entries(notes);
  return {
    contentRoot,
    projectRoot,
    attachmentMode: 'auto',
    attachmentFolder: '',
    typeFolderOf: (rel) => (rel.startsWith('blog/') ? 'blog' : null),
    assetsDirFor: () => '',
    notes: entries.map(([relPath], i) => ({ path: `${contentRoot}/${relPath}`, relPath, modifiedMs: 1000 - i })),
    readNote: async (path) => {
      const found = entries.find(([rel]) => `${contentRoot}/${rel}` === path);
      if (!found) throw new Error('not found');
      return found[1];
    },
    pathExists: async (path) => files.includes(path),
    ...over,
  };
}

const pick = (p: Placement) => ({ relDir: p.relDir, root: p.root, linkStyle: p.linkStyle, dotSlash: p.dotSlash, reason: p.reason });

describe('resolveImagePlacement', () => {
  it.each([
    ['./img', 'blog/post/img'],
    ['assets/', 'assets'],
    ['/media/', 'media'],
  ])('puts images of blog/post/x.md in attachment folder %s at %s', async (folder, relDir) => {
    const placement = await resolveImagePlacement('blog/post/x.md', '', context({ over: { attachmentMode: 'folder', attachmentFolder: folder } }));
    expect(pick(placement)).toEqual({ relDir, root: 'vault', linkStyle: 'note-relative', dotSlash: false, reason: 'attachment folder' });
  });

  it('takes the assets folder of the collection before the attachment settings', async () => {
    const ctx = context({ over: { attachmentMode: 'beside', assetsDirFor: (c) => (c === 'blog' ? './pics' : '') } });
    expect(pick(await resolveImagePlacement('blog/a/b.md', '', ctx))).toMatchObject({ relDir: 'blog/a/pics', reason: 'collection or project assetsDir' });
    expect(pick(await resolveImagePlacement('docs/b.md', '', ctx))).toMatchObject({ relDir: 'docs', reason: 'attachment mode: beside note' });
  });

  it('with folder mode and no folder, goes beside the note', async () => {
    const ctx = context({ over: { attachmentMode: 'folder', attachmentFolder: '  ' } });
    expect((await resolveImagePlacement('blog/x.md', '', ctx)).reason).toBe('folder mode empty → beside note');
  });

  it('follows a collection that links images beside its entries as ./cover.jpg', async () => {
    const ctx = context({ notes: { 'blog/a.md': '![a](./a.jpg)', 'blog/b.md': '![b](./b.png "title")\n![c](<./c d.webp>)' } });
    const placement = await resolveImagePlacement('blog/x.md', 'no images yet', ctx);
    expect(pick(placement)).toEqual({ relDir: 'blog', root: 'vault', linkStyle: 'note-relative', dotSlash: true, reason: 'matched existing images in this collection' });
    expect(imageLinkFor(placement, '/site/src/content/blog/new pic.png', 'blog/x.md', ctx)).toBe('./new%20pic.png');
  });

  it('follows site-absolute links to files under public/', async () => {
    const ctx = context({ notes: { 'blog/a.md': '![a](/images/a.png)' }, files: ['/site/public/images/a.png'] });
    const placement = await resolveImagePlacement('blog/x.md', undefined, ctx);
    expect(pick(placement)).toMatchObject({ relDir: 'public/images', root: 'project', linkStyle: 'site-absolute' });
    expect(imageLinkFor(placement, '/site/public/images/my shot.png', 'blog/x.md', ctx)).toBe('/images/my%20shot.png');
  });

  it('ignores a site-absolute link whose file is missing, and matches elsewhere on the site last', async () => {
    const ctx = context({ notes: { 'blog/a.md': '![a](/images/a.png)', 'docs/d.md': '![d](../shared/d.png)' } });
    expect(pick(await resolveImagePlacement('blog/x.md', '', ctx))).toMatchObject({
      relDir: 'shared', root: 'vault', linkStyle: 'note-relative', reason: 'matched existing images elsewhere on the site',
    });
  });

  it('does not count links in frontmatter, fenced code, inline code, remote images or other files', async () => {
    const text = '---\nimage: ![x](./front/a.png)\n---\n```\n![x](./code/a.png)\n```\n`![x](./span/a.png)` ![r](https://x.io/a.png) ![p](./doc.pdf)';
    expect(collectImageRefs(text, '')).toHaveLength(2);
    const placement = await resolveImagePlacement('blog/x.md', text, context({}));
    expect(placement.reason).toBe('auto default: beside note, note-relative link');
    expect(pick(placement)).toMatchObject({ relDir: 'blog', dotSlash: true });
  });

  it("lets the entry's own links win a tie between link styles", async () => {
    const own = '![a](blog/img/a.png)';
    const ctx = context({ notes: { 'blog/b.md': '![b](img/b.png)' }, files: ['/site/src/content/blog/img/a.png'] });
    const placement = await resolveImagePlacement('blog/x.md', own, ctx);
    expect(pick(placement)).toMatchObject({ relDir: 'blog/img', linkStyle: 'vault-root' });
    expect(imageLinkFor(placement, '/site/src/content/blog/img/new.png', 'blog/x.md', ctx)).toBe('blog/img/new.png');
  });

  it('counts embeds with a folder as vault-root links and ignores import aliases', async () => {
    const ctx = context({ notes: { 'notes/a.md': '![[att/a.png|200]] ![[b.png]] ![x](~/assets/x.png) ![y](@img/y.png)' } });
    expect(pick(await resolveImagePlacement('notes/new.md', '', ctx))).toMatchObject({ relDir: 'att', root: 'vault', linkStyle: 'vault-root' });
  });

  it('keeps a folder of the project outside the content root on the project root', async () => {
    const ctx = context({ notes: { 'blog/a.md': '![a](../../assets/a.png)' } });
    const placement = await resolveImagePlacement('blog/x.md', '', ctx);
    expect(pick(placement)).toMatchObject({ relDir: 'src/assets', root: 'project', linkStyle: 'note-relative' });
    expect(imageLinkFor(placement, '/site/src/assets/n.png', 'blog/x.md', ctx)).toBe('../../assets/n.png');
  });

  it('answers the default when reading notes and testing paths fail', async () => {
    const ctx = context({ notes: { 'blog/a.md': '![a](x/a.png)' }, over: { readNote: async () => { throw new Error('gone'); }, pathExists: async () => { throw new Error('no'); } } });
    expect((await resolveImagePlacement('blog/x.md', '', ctx)).reason).toBe('auto default: beside note, note-relative link');
  });
});

describe('imageLinkFor', () => {
  const roots = { contentRoot: '/site/src/content', projectRoot: '/site' };
  const placed = (linkStyle: Placement['linkStyle'], dotSlash = false): Placement => ({ relDir: '', root: 'vault', linkStyle, dotSlash, reason: '' });
  it.each([
    ['note-relative', true, '/site/src/content/blog/a b.png', 'blog/x.md', './a%20b.png'],
    ['note-relative', true, '/site/src/content/img/a.png', 'blog/post/x.md', '../../img/a.png'],
    ['note-relative', false, '/site/src/content/blog/img/a.png', 'blog/x.md', 'img/a.png'],
    ['note-relative', true, '/site/src/content/a.png', 'x.md', './a.png'],
    ['vault-root', false, '/site/src/content/my img/a.png', 'blog/x.md', 'my%20img/a.png'],
    ['site-absolute', false, '/site/public/img/a.png', 'blog/x.md', '/img/a.png'],
    ['site-absolute', false, '/site/src/content/a.png', 'blog/x.md', '/a.png'],
  ] as const)('%s (dotSlash %s) of %s from %s is %s', (style, dot, saved, entry, link) => {
    expect(imageLinkFor(placed(style, dot), saved, entry, roots)).toBe(link);
  });
});
