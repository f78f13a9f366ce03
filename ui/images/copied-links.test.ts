import { describe, expect, it } from 'vitest';
import { rewriteCopiedNoteLinks, type CopyContext } from './copied-links';

/** A context over files relative to the project root; copies land under a free name in the folder. */
function context(files: string[], inProject = 'src/content', copying = true) {
  const copies: [string, string][] = [];
  const ctx: CopyContext = {
    inProject,
    exists: async (path) => files.includes(path),
  };
  if (copying) {
    ctx.copyBeside = async (path, folder) => {
      copies.push([path, folder]);
      return `${folder}/${path.split('/').pop()}`;
    };
  }
  return { ctx, copies };
}

const files = [
  'src/content/posts/cover.png',
  'src/content/posts/img/x.png',
  'src/content/shared/file.pdf',
  'src/content/posts/my pic.jpg',
  'src/content/posts/other.md',
];

describe('rewriteCopiedNoteLinks', () => {
  it('copies images of the old folder beside the new note and reaches other files from there', async () => {
    const { ctx, copies } = context(files);
    const text = '![c](cover.png) ![again](cover.png)\n[pdf](../shared/file.pdf) [page](other.md#top)';
    const out = await rewriteCopiedNoteLinks(text, 'posts', 'posts/de', ctx);
    expect(out).toBe('![c](cover.png) ![again](cover.png)\n[pdf](../../shared/file.pdf) [page](../other.md#top)');
    expect(copies).toEqual([['src/content/posts/cover.png', 'src/content/posts/de']]);
  });

  it('without copying, points image links back at the old files and keeps "./" while not climbing', async () => {
    const { ctx } = context(files, 'src/content', false);
    expect(await rewriteCopiedNoteLinks('![x](./img/x.png)', 'posts', 'posts/de', ctx)).toBe('![x](../img/x.png)');
    expect(await rewriteCopiedNoteLinks('![x](./posts/img/x.png)', '', 'de', { ...ctx, inProject: 'src/content' }))
      .toBe('![x](../posts/img/x.png)');
    expect(await rewriteCopiedNoteLinks('![x](./de/a.png)', 'posts', 'posts/de', { inProject: '', exists: async () => true }))
      .toBe('![x](./a.png)');
  });

  it('leaves absolute, remote, anchor-only and missing targets alone', async () => {
    const { ctx } = context(files);
    const text = '![a](/images/x.png) [b](https://x.io/a.png) [c](#part) [d](missing.pdf) [e](mailto:a@b.c)';
    expect(await rewriteCopiedNoteLinks(text, 'posts', 'posts/de', ctx)).toBe(text);
  });

  it('keeps a query or anchor tail, and angle brackets with their spaces', async () => {
    const { ctx } = context(files, 'src/content', false);
    expect(await rewriteCopiedNoteLinks('[f](../shared/file.pdf?v=2#p3)', 'posts', 'posts/de', ctx)).toBe('[f](../../shared/file.pdf?v=2#p3)');
    expect(await rewriteCopiedNoteLinks('![p](<my pic.jpg>) ![q](my%20pic.jpg)', 'posts', 'blog', ctx))
      .toBe('![p](<../posts/my pic.jpg>) ![q](../posts/my%20pic.jpg)');
  });

  it('leaves fenced code alone and rewrites an img tag outside it', async () => {
    const { ctx } = context(files, 'src/content', false);
    const text = '```md\n![a](../shared/file.pdf)\n```\n<img alt="x" src="../shared/file.pdf">\n';
    expect(await rewriteCopiedNoteLinks(text, 'posts', 'posts/de', ctx))
      .toBe('```md\n![a](../shared/file.pdf)\n```\n<img alt="x" src="../../shared/file.pdf">\n');
  });

  it('rewrites a frontmatter value next to the note like a body link, quotes and line ends kept', async () => {
    const { ctx, copies } = context(files);
    const text = '---\r\ntitle: "Hi"\r\nimage: "./img/x.png"\r\nfiles:\r\n  - ../shared/file.pdf\r\n---\r\nBody\r\n';
    expect(await rewriteCopiedNoteLinks(text, 'posts', 'posts/de', ctx))
      .toBe('---\r\ntitle: "Hi"\r\nimage: "./img/x.png"\r\nfiles:\r\n  - ../../shared/file.pdf\r\n---\r\nBody\r\n');
    expect(copies).toEqual([['src/content/posts/img/x.png', 'src/content/posts/de/img']]);
  });

  it('changes nothing when the folder stays', async () => {
    const { ctx } = context(files);
    expect(await rewriteCopiedNoteLinks('![c](cover.png)', 'posts', 'posts', ctx)).toBe('![c](cover.png)');
  });
});
