import { describe, expect, it } from 'vitest';
import { defaultImageGridRules } from './grid-rules';
import { readImageGridRules, readMediaCondition, trackCount } from './grid-stylesheets';

const read = (path: string, text: string) => readImageGridRules([{ path, text }]);

describe('reading image-grid rules from stylesheets', () => {
  it('reads a media block in em as pixels', () => {
    const got = read('src/styles/global.css', `
      .prose .image-grid { display: grid; gap: 1rem; }
      @media screen and (min-width: 48em) {
        .prose .image-grid-3 { grid-template-columns: repeat(3, 1fr); }
      }`);
    expect(got.rules).toEqual([{ count: 3, columns: 3, media: '(min-width: 768px)' }]);
    expect(got.source).toBe('src/styles/global.css');
  });

  it('follows nested "&" and plain nesting in SCSS, skipping line and block comments', () => {
    const got = read('src/styles/post.scss', `
      // .image-grid-2 { grid-template-columns: 1fr; }
      .image-grid {
        /* .image-grid-5 { grid-template-columns: 1fr 1fr; } */
        &-2 { grid-template-columns: 1fr 1fr; } // two side by side
        &.image-grid-4 { grid-template-columns: repeat(2, minmax(0, 1fr)); }
        img { aspect-ratio: 4 / 3; object-fit: contain; }
        @media (width >= 1024px) { &-6 { grid-template-columns: [a] repeat(2, 1fr 2fr) [b]; } }
      }`);
    expect(got.rules).toEqual([
      { count: 2, columns: 2, media: '' },
      { count: 4, columns: 2, media: '' },
      { count: 6, columns: 4, media: '(min-width: 1024px)' },
    ]);
    expect(got.aspectRatio).toBeCloseTo(4 / 3);
    expect(got.objectFit).toBe('contain');
  });

  it('reads @apply utilities with breakpoints', () => {
    const got = read('src/styles/tw.css', `
      @layer components {
        .image-grid-3 { @apply grid gap-2 grid-cols-1 md:grid-cols-3; }
      }`);
    expect(got.rules).toEqual([
      { count: 3, columns: 1, media: '' },
      { count: 3, columns: 3, media: '(min-width: 768px)' },
    ]);
  });

  it('reads LESS with its line comments', () => {
    const got = read('styles/site.less', `
      @cols: 2;
      // .image-grid-3 { grid-template-columns: 1fr; }
      .gallery .image-grid-2 { grid-template-columns: 1fr 1fr; }`);
    expect(got.rules).toEqual([{ count: 2, columns: 2, media: '' }]);
  });

  it.each([
    ['a hover state', '.image-grid-3:hover { grid-template-columns: 1fr 1fr 1fr; }'],
    ['a longer class', '.image-grid-30 { grid-template-columns: 1fr; } .image-grid-3-wide { grid-template-columns: 1fr; }'],
    ['a count above 6', '.image-grid-7 { grid-template-columns: 1fr; }'],
    ['auto-fill', '.image-grid-3 { grid-template-columns: repeat(auto-fill, minmax(10rem, 1fr)); }'],
    ['a media list with a comma', '@media print, (min-width: 40em) { .image-grid-3 { grid-template-columns: 1fr 1fr 1fr; } }'],
    ['an unreadable media feature', '@media (orientation: landscape) { .image-grid-3 { grid-template-columns: 1fr 1fr 1fr; } }'],
    ['a class not at the end', '.image-grid-3 img { grid-template-columns: 1fr 1fr 1fr; }'],
    ['a broken stylesheet', '.image-grid-3 { grid-template-columns: 1fr 1fr 1fr;'],
  ])('gives nothing for %s, so the defaults apply', (_, text) => {
    expect(read('a.css', text)).toEqual(defaultImageGridRules());
  });

  it('collects every stylesheet in order, the first giving rules being the source and the last fit winning', () => {
    const got = readImageGridRules([
      { path: 'a.css', text: '.x { color: red }' },
      { path: 'b.css', text: '.image-grid img { object-fit: fill; aspect-ratio: 1 }' },
      { path: 'c.css', text: '.image-grid-2 { grid-template-columns: 1fr 1fr } .image-grid picture { aspect-ratio: auto }' },
      { path: 'd.css', text: '.image-grid-3 { grid-template-columns: 1fr 1fr 1fr }' },
    ], true);
    expect(got).toEqual({
      rules: [{ count: 2, columns: 2, media: '' }, { count: 3, columns: 3, media: '' }],
      aspectRatio: null,
      objectFit: 'fill',
      source: 'c.css',
      skipsSized: true,
    });
  });

  it('gives the defaults with the given skipsSized when nothing matches', () => {
    const got = readImageGridRules([{ path: 'a.css', text: 'body { margin: 0 }' }], true);
    expect(got.rules.find((r) => r.count === 5)?.columns).toBe(3);
    expect(got.skipsSized).toBe(true);
    expect(got.source).toBeNull();
  });
});

describe('media conditions and track lists', () => {
  it.each([
    ['(min-width: 48em)', '(min-width: 768px)'],
    ['only screen and (max-width: 600px)', '(max-width: 600px)'],
    ['(min-width: 40rem) and (max-width: 1000px)', '(min-width: 640px) and (max-width: 1000px)'],
    ['(width <= 30em)', '(max-width: 480px)'],
    ['all', ''],
    ['(min-width: 50vw)', null],
    ['(prefers-color-scheme: dark)', null],
  ])('%s', (params, expected) => expect(readMediaCondition(params)).toBe(expected));

  it.each([
    ['repeat(3, 1fr)', 3],
    ['1fr 2fr 1fr', 3],
    ['[full-start] minmax(0, 1fr) [full-end]', 1],
    ['repeat(2, 1fr 100px) 1fr', 5],
    ['none', null],
    ['repeat(auto-fit, 200px)', null],
  ])('%s has %s tracks', (value, expected) => expect(trackCount(value)).toBe(expected));
});
