import { describe, expect, it } from 'vitest';
import { typesFromFolders, type ContentType } from '../content-types';
import { saveFieldImage, type FieldImageDeps } from './field-images';

const blog: ContentType = { ...typesFromFolders(['blog'])[0], imageField: 'image', altField: '' };

function deps(over: Partial<FieldImageDeps> = {}) {
  const writes: { root: string; relDir: string; name: string; size: number }[] = [];
  const statuses: string[] = [];
  const base: FieldImageDeps = {
    vault: '/site/src/content',
    projectRoot: '/site',
    note: { relPath: 'blog/my-trip.md', frontmatter: { title: 'My trip' } },
    type: blog,
    references: [],
    schemaFields: [],
    aliases: [],
    askAltText: false,
    assetsDir: '',
    prompt: async () => null,
    write: async (root, relDir, name, bytes) => {
      writes.push({ root, relDir, name, size: bytes.length });
      return `${root}/${relDir}/${name}`;
    },
    setStatus: (text) => void statuses.push(text),
  };
  return { deps: { ...base, ...over }, writes, statuses };
}

const png = () => new File([new Uint8Array([137, 80, 78, 71])], 'IMG_2041.png', { type: 'image/png' });

describe('saveFieldImage', () => {
  it('names the file after the entry and a field that is not the image field', async () => {
    const { deps: d, writes } = deps({ projectRoot: null, vault: '/vault' });
    const saved = await saveFieldImage(d, 'cover', png());
    expect(writes).toEqual([{ root: '/vault', relDir: 'blog', name: 'my-trip-cover.png', size: 4 }]);
    expect(saved).toEqual({ path: './my-trip-cover.png', description: '' });
  });

  it("writes an alias reference where the site's tsconfig maps the alias, and drops the style where it does not", async () => {
    const references = [
      { relPath: 'blog/a.md', frontmatter: { image: '~/assets/blog/a.jpg' } },
      { relPath: 'blog/b.md', frontmatter: { image: '~/assets/blog/b.jpg' } },
    ];
    const mapped = deps({ references, aliases: [{ prefix: '~/', folder: 'src' }] });
    expect((await saveFieldImage(mapped.deps, 'image', png()))?.path).toBe('~/assets/blog/my-trip.png');
    expect(mapped.writes[0]).toMatchObject({ root: '/site', relDir: 'src/assets/blog', name: 'my-trip.png' });

    const unmapped = deps({ references });
    expect((await saveFieldImage(unmapped.deps, 'image', png()))?.path).not.toMatch(/^~/);
    expect(unmapped.writes[0].relDir).not.toBe('src/assets/blog');
  });

  it('follows the public "/images/..." paths the other entries use', async () => {
    const references = [
      { relPath: 'blog/a.md', frontmatter: { image: '/images/a.jpg' } },
      { relPath: 'blog/b.md', frontmatter: { image: '/images/sub/b.jpg' } },
      { relPath: 'blog/c.md', frontmatter: { image: '/images/c.webp' } },
    ];
    const { deps: d, writes } = deps({ references });
    const saved = await saveFieldImage(d, 'image', png());
    expect(writes[0]).toMatchObject({ root: '/site', relDir: 'public/images', name: 'my-trip.png' });
    expect(saved?.path).toBe('/images/my-trip.png');
  });

  it('reuses a relative style beside the page, in Markdown form when the site writes it so', async () => {
    const references = [{ relPath: 'blog/a.md', frontmatter: { image: '![](./img/a.png)' } }];
    const { deps: d, writes } = deps({ references });
    const saved = await saveFieldImage(d, 'image', png());
    expect(writes[0]).toMatchObject({ root: '/site', relDir: 'src/content/blog/img' });
    expect(saved?.path).toBe('![](./img/my-trip.png)');
  });

  it('asks for alt text, names the file after it and hands it to the alt field', async () => {
    const asked: string[] = [];
    const { deps: d, writes } = deps({
      askAltText: true,
      note: { relPath: 'blog/my-trip.md', frontmatter: { cover: '', coverAlt: '' } },
      prompt: async (title, options) => {
        asked.push(title, options.detail, options.okLabel);
        return '  A  red   boat ';
      },
    });
    const saved = await saveFieldImage(d, 'cover', png());
    expect(asked).toEqual([
      'Describe this image',
      'Velk names the file after it and puts it in coverAlt, the alt text that is read aloud to people who cannot see the image.',
      'Add image',
    ]);
    expect(writes[0].name).toBe('a-red-boat.png');
    expect(saved).toMatchObject({ description: 'A red boat', altKey: 'coverAlt', alt: 'A red boat' });
  });

  it('writes nothing when the alt-text prompt is cancelled', async () => {
    const { deps: d, writes } = deps({ askAltText: true, prompt: async () => null });
    expect(await saveFieldImage(d, 'image', png())).toBeNull();
    expect(writes).toEqual([]);
  });

  it('says why a refused save failed and answers nothing', async () => {
    const { deps: d, statuses } = deps({
      type: { ...blog, imageFolder: '../../outside' },
      write: async () => {
        throw new Error('path escapes vault');
      },
    });
    expect(await saveFieldImage(d, 'image', png())).toBeNull();
    expect(statuses).toEqual(['Could not save the image: path escapes vault']);
  });

  it.each([
    ['image.png', 'my-trip.png', ''],
    ['pasted.png', 'my-trip.png', ''],
    ['Capture.PNG', 'my-trip.png', ''],
    ['untitled.png', 'my-trip.png', ''],
    ['IMG_2041.png', 'my-trip.png', ''],
    ['harbour_at-dusk.jpg', 'harbour-at-dusk.jpg', 'Harbour at dusk'],
  ])('names an image pasted as %s on the image field %s', async (clipboardName, name, description) => {
    const heroBlog = { ...blog, imageField: 'heroImage' };
    const { deps: d, writes } = deps({ type: heroBlog, projectRoot: null, vault: '/vault' });
    const file = new File([new Uint8Array([1, 2])], clipboardName, { type: 'image/png' });
    const saved = await saveFieldImage(d, 'heroImage', file);
    expect(writes[0].name).toBe(name);
    expect(saved?.description).toBe(description);
  });
});
