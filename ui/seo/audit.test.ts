import { describe, expect, it, vi } from 'vitest';
import { typesFromFolders, type ContentType } from '../frontmatter/content-types';
import type { NoteMeta } from '../lib/records';
import {
  AUDIT_SLICE, READ_ALL_FROM, READS_IN_FLIGHT, auditCollection, auditEntry, bodyImages, bodyOf, composeTitle, entryInput, issueTally, scoreOf, seoDefaults,
  seoThresholds, type SeoInput,
} from './audit';

const files = vi.hoisted(() => new Map<string, string>());
/** What `read_notes` gives (null: it fails), and how the single reads went. */
const core = vi.hoisted(() => ({
  all: null as { path: string; relPath: string; text: string }[] | null, bulkCalls: 0, reads: 0, inFlight: 0, mostInFlight: 0,
}));
vi.mock('../lib/commands', () => ({
  commands: {
    readNote: async (_vault: string, path: string) => {
      core.reads += 1;
      core.mostInFlight = Math.max(core.mostInFlight, ++core.inFlight);
      await new Promise((resolve) => setTimeout(resolve, 0));
      core.inFlight -= 1;
      if (!files.has(path)) throw new Error('No such file or directory (os error 2)');
      return files.get(path);
    },
    readNotes: async () => {
      core.bulkCalls += 1;
      if (!core.all) throw new Error('read failed');
      return core.all;
    },
    scanLinks: async () => [
      { sourceRel: 'posts/a.md', targetRel: '', kind: 'markdown', line: 3, raw: '[x](/nowhere/)', resolved: false },
    ],
  },
}));

const words = (n: number, word = 'plain') => Array.from({ length: n }, () => word).join(' ');
const input = (over: Partial<SeoInput>): SeoInput => ({
  body: '', frontmatter: {}, slug: 'post', titleField: 'title', ...over,
});
const checkOf = (audit: ReturnType<typeof auditEntry>, id: string) => audit.checks.find((c) => c.id === id)!;

describe('one entry', () => {
  it('scores the composed title and names it in the message', () => {
    const title = 'Baking bread at home now!';
    expect(title).toHaveLength(25);
    const composed = composeTitle(title, { template: '%s | Site' });
    const audit = auditEntry(input({ frontmatter: { title }, composedTitle: composed }));
    expect(checkOf(audit, 'title')).toMatchObject({
      status: 'pass', detail: 'Good title length: 32 characters (as "Baking bread at home now! | Site").',
    });
    expect(audit.composedTitle).toBe('Baking bread at home now! | Site');
  });

  it.each([
    ['template with %s twice', ' Hi ', { template: '%s — %s' }, 'Hi — Hi'],
    ['prefix and suffix', 'Hi', { prefix: 'Site: ', suffix: '!' }, 'Site: Hi!'],
    ['template without %s falls to prefix', 'Hi', { template: 'Site', prefix: '> ' }, '> Hi'],
    ['nothing set', 'Hi', {}, 'Hi'],
    ['blank title', '  ', { template: '%s | Site' }, ''],
  ])('composes a title: %s', (_name, title, parts, composed) => {
    expect(composeTitle(title, parts)).toBe(composed);
  });

  it('reads a title that is too short or too long without a composed title, and a missing one', () => {
    expect(checkOf(auditEntry(input({ frontmatter: { title: 'Short' } })), 'title').detail)
      .toBe('Title too short: 5 characters. Aim for 30 to 60.');
    expect(checkOf(auditEntry(input({ frontmatter: { title: 'x'.repeat(61) } })), 'title').detail)
      .toBe('Title too long: 61 characters. Aim for 30 to 60.');
    expect(checkOf(auditEntry(input({ frontmatter: { title: 'x' }, titleField: 'heading', composedTitle: 'Site' })), 'title'))
      .toMatchObject({ status: 'fail', detail: 'No heading field found. Add a title of 30 to 60 characters.' });
  });

  it('leaves the keyword checks out when the keyword is not usable', () => {
    const audit = auditEntry(input({ frontmatter: { title: 'A title', keyword: true }, keywordField: 'keyword' }));
    const keywordChecks = audit.checks.filter((c) => c.id.startsWith('keyword-'));
    expect(keywordChecks).toHaveLength(5);
    for (const check of keywordChecks) expect(check).toMatchObject({ status: 'na', detail: 'No keyword defined in frontmatter.' });
    const unset = auditEntry(input({ frontmatter: { title: 'A title' } }));
    expect(checkOf(unset, 'keyword-title').detail).toBe('No keyword field configured.');
  });

  it.each([
    [5, 'pass', 'Good keyword density: 1.0%.'],
    [10, 'warn', 'Density too low: 1.0% (2 of 205 words). Aim for 1% to 2%.'],
  ])('counts keyword density under a %i-word title', (titleWords, status, detail) => {
    const body = `sourdough starter ${words(95)} sourdough starter ${words(96)}`;
    const audit = auditEntry(input({
      body, frontmatter: { title: words(titleWords, 'word'), keyword: 'Sourdough Starter' }, keywordField: 'keyword',
    }));
    expect(checkOf(audit, 'keyword-density')).toMatchObject({ status, detail });
  });

  it('finds the keyword in title, description, opening and slug', () => {
    const audit = auditEntry(input({
      body: "import X from './x';\n\n# Intro\n\nLearn to bake **sourdough** bread with a starter.\n",
      frontmatter: { title: 'Starter guide for Sourdough', description: 'All about a starter', keyword: '"sourdough starter"' },
      descriptionField: 'description', keywordField: 'keyword', slug: 'Sourdough-Starter-101',
    }));
    expect(audit.checks.filter((c) => c.id.startsWith('keyword-')).map((c) => [c.id, c.status])).toEqual([
      ['keyword-title', 'pass'], ['keyword-description', 'warn'], ['keyword-intro', 'pass'], ['keyword-slug', 'pass'],
      ['keyword-density', 'warn'],
    ]);
    expect(checkOf(audit, 'keyword-description').detail)
      .toBe('"sourdough starter" not found in description. Include your target keyword in the description.');
  });

  it('lists heading problems in order', () => {
    const audit = auditEntry(input({ body: '# One\n\n### Three ###\n\n```\n# not a heading\n```\n\n# Again\n', frontmatter: { title: 'T' } }));
    expect(checkOf(audit, 'heading-hierarchy')).toMatchObject({
      status: 'warn',
      detail: '2 H1 headings found; use exactly one. "Three" (H3) skips a level after H1. "Again" (H1) appears after H3; H1 should come first.',
    });
    expect(checkOf(auditEntry(input({ body: '## Only\n' })), 'heading-hierarchy').detail)
      .toBe('No H1 heading and no title field; add one or the other.');
  });

  it('reads an image alt text without its size suffix and flags a camera file name', () => {
    expect(bodyImages('![photo|300](IMG_0042.jpg "Caption")')).toEqual([{ path: 'IMG_0042.jpg', alt: 'photo', external: false }]);
    const audit = auditEntry(input({ body: '![photo|300](IMG_0042.jpg)\n' }));
    expect(checkOf(audit, 'alt-text')).toMatchObject({ status: 'pass', detail: 'All 1 image has alt text.' });
    expect(checkOf(audit, 'image-filenames')).toMatchObject({
      status: 'warn', detail: 'Generic or messy filename: IMG_0042.jpg. Use descriptive kebab-case names.',
    });
  });

  it('reads images of every form', () => {
    const body = [
      '![[diagram.png|300]]', '![[notes.md]]', '![[chart.svg|Sales chart|200x100]]',
      '<img src="/a/Screenshot 2024.png" alt="">', "<img alt={'x'} src='https://cdn.example/x.webp'>",
      '`![in code](skip.png)`', '![](//cdn.example/y.png)',
    ].join('\n');
    expect(bodyImages(body)).toEqual([
      { path: 'diagram.png', alt: '', external: false },
      { path: 'chart.svg', alt: 'Sales chart', external: false },
      { path: '/a/Screenshot 2024.png', alt: '', external: false },
      { path: 'https://cdn.example/x.webp', alt: "'x'", external: true },
      { path: '//cdn.example/y.png', alt: '', external: true },
    ]);
    const audit = auditEntry(input({ body }));
    expect(checkOf(audit, 'alt-text')).toMatchObject({
      status: 'fail', detail: '3 of 5 images missing alt text: diagram.png, /a/Screenshot 2024.png, //cdn.example/y.png.',
    });
    expect(checkOf(audit, 'image-filenames').detail).toBe('Generic or messy filename: Screenshot 2024.png. Use descriptive kebab-case names.');
  });

  it.each([
    ['IMG_1234.jpg', true], ['image.png', true], ['photo-3.jpeg', true], ['Pasted image 2024.png', true],
    ['untitled.webp', true], ['screenshot_2.png', true], ['deadbeef00.png', true], ['0123456789abcdef01234.png', true],
    ['my%20trip.png', true], ['sourdough-loaf.jpg', false], ['imagery-of-bread.png', false], ['cafe-front.png', false],
  ])('%s is a generic name: %s', (name, generic) => {
    const status = checkOf(auditEntry(input({ body: `![alt](img/${name})` })), 'image-filenames').status;
    expect(status).toBe(generic ? 'warn' : 'pass');
  });

  it('counts naked links but not linked, bracketed, referenced, attribute or archived ones', () => {
    const body = [
      'See https://example.com/a and http://example.org.', '[ok](https://example.com/b) <https://example.com/c>',
      '[ref]: https://example.com/d', '<a href="https://example.com/e">e</a>', 'https://web.archive.org/web/2020/https://x.y',
      '`https://in.code/`',
    ].join('\n');
    expect(checkOf(auditEntry(input({ body })), 'naked-links').detail).toBe('2 bare URLs found. Convert to [link text](url) format.');
  });

  it.each([
    [undefined, 'na', 'Requires a vault-wide link index; not checked yet.'],
    [0, 'pass', 'All internal links resolve.'],
    [1, 'warn', '1 unresolved internal link. Fix or remove it so readers are not sent nowhere.'],
    [3, 'fail', '3 unresolved internal links. Fix or remove them so readers are not sent nowhere.'],
  ])('internal links with %s broken', (broken, status, detail) => {
    expect(checkOf(auditEntry(input({ brokenInternalLinks: broken })), 'internal-links')).toMatchObject({ status, detail });
  });

  it('needs ten words of prose for a reading level', () => {
    expect(checkOf(auditEntry(input({ body: 'The cat sat on the mat in the sun.' })), 'reading-level'))
      .toMatchObject({ status: 'na', detail: 'Not enough prose for reading level analysis.' });
    expect(checkOf(auditEntry(input({ body: 'The cat sat on the mat. The dog ran in the sun.' })), 'reading-level').status).toBe('pass');
    const dense = 'Institutional interoperability necessitates comprehensive organizational reconfiguration and multidimensional collaboration.';
    expect(checkOf(auditEntry(input({ body: `${dense} ${dense}` })), 'reading-level').detail)
      .toMatch(/^Flesch reading ease -?\d+ \(difficult\)\. Shorten sentences and prefer simpler words\.$/);
  });

  it('scores 40 when every applicable check fails and 70 when every one warns', () => {
    const { checks } = auditEntry(input({ body: '# Hi\n\n![a](b.png) https://x.y', frontmatter: { title: 'T', kw: 'k' }, keywordField: 'kw' }));
    const as = (status: 'fail' | 'warn') => checks.map((c) => (c.status === 'na' ? c : { ...c, status }));
    expect(scoreOf(as('fail'))).toBe(40);
    expect(scoreOf(as('warn'))).toBe(70);
    expect(scoreOf(checks.map((c) => ({ ...c, status: 'na' as const })))).toBe(100);
  });

  it('weighs a real audit: a missing title with an empty body', () => {
    // title fails (10), content length warns (3 -> 1.5), headings (3) and naked links (1) pass: 40 + 60 * 5.5 / 17.
    const audit = auditEntry(input({}));
    expect(audit.score).toBe(59);
    expect(checkOf(audit, 'keyword-slug').weight).toBe(3);
    expect(audit.mapping).toEqual({ titleField: 'title', descriptionField: '', keywordField: '', slug: 'post' });
  });

  it('puts thresholds in order', () => {
    expect(seoThresholds({
      seoTitleMin: 70, seoTitleMax: 50, seoDescMin: 120, seoDescMax: 160, seoMinWords: 300, seoDensityMin: 3,
      seoDensityMax: 1, seoFleschWarnBelow: 50,
    })).toEqual({ ...seoDefaults, titleMin: 50, titleMax: 70, densityMin: 1, densityMax: 3 });
  });
});

const meta = (relPath: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path: `/v/${relPath}`, relPath, folder: '', name: relPath.split('/').pop()!, modifiedMs: 0, frontmatter,
});

describe('the inputs of an entry', () => {
  const [posts] = typesFromFolders(['posts']);
  const context = { thresholds: seoDefaults, titleParts: { template: '%s | Site' }, links: null };

  it('fills the title from the file name when the collection has none, and finds a description key', () => {
    const type: ContentType = { ...posts, titleField: '', descriptionField: '', keywordField: 'focus' };
    const made = entryInput(meta('posts/my-first-post.md', { Summary: 'Hi', focus: 'post' }), type, 'Body', context);
    expect(made).toMatchObject({
      titleField: 'title', frontmatter: { title: 'My First Post' }, descriptionField: 'Summary', keywordField: 'focus',
      slug: 'my-first-post', composedTitle: 'My First Post | Site', brokenInternalLinks: undefined,
    });
  });

  it('splits the body from the frontmatter', () => {
    expect(bodyOf('---\r\ntitle: x\r\n---\r\n# Hi\r\n')).toBe('# Hi\n');
    expect(bodyOf('No frontmatter')).toBe('No frontmatter');
  });
});

describe('a collection', () => {
  const [posts] = typesFromFolders(['posts']);
  const type: ContentType = { ...posts, titleField: 'title', descriptionField: 'description', hasDraftStatus: true, draftField: 'draft' };
  const notes = [
    meta('posts/a.md', { title: 'Hello  World', description: 'Same text', slug: 'same' }),
    meta('posts/b.md', { title: 'hello world', description: ' same TEXT ', draft: true }),
    meta('posts/c.md', { title: 'Other', description: '', slug: 'same' }),
    meta('posts/d.md', { title: 'Gone', description: '' }),
    meta('other/e.md', { title: 'Other' }),
  ];

  it('marks shared titles, descriptions and addresses, lists unreadable notes and reports progress', async () => {
    files.clear();
    for (const n of notes.slice(0, 3)) files.set(n.path, `---\ntitle: x\n---\nSee [x](/nowhere/).\n`);
    const progress: [number, number][] = [];
    const audit = await auditCollection('/v', notes, type, [type], {
      thresholds: seoDefaults, titleParts: {}, onProgress: (done, total) => progress.push([done, total]),
    });
    expect(audit.entries.map((e) => [e.path, e.crossIssues])).toEqual([
      ['/v/posts/a.md', ['Duplicate title', 'Duplicate description', 'Duplicate URL']],
      ['/v/posts/b.md', ['Duplicate title', 'Duplicate description']],
      ['/v/posts/c.md', ['Duplicate URL']],
    ]);
    expect(audit.unreadable).toEqual(['/v/posts/d.md']);
    expect(progress).toEqual([[1, 4], [2, 4], [3, 4], [4, 4]]);
    expect(audit).toMatchObject({ considered: 4, skippedDrafts: 0, typeName: type.name });
    expect(audit.entries[0].audit.checks.find((c) => c.id === 'internal-links')!.status).toBe('warn');
    expect(audit.score).toBe(Math.round(audit.entries.reduce((s, e) => s + e.audit.score, 0) / 3));
    expect(issueTally(audit).slice(0, 2)).toEqual([
      { label: 'Content length', count: 3 }, { label: 'Meta description', count: 3 },
    ]);
  });

  it('skips drafts when asked and stops when cancelled', async () => {
    const published = await auditCollection('/v', notes, type, [type], { thresholds: seoDefaults, titleParts: {}, publishedOnly: true });
    expect(published).toMatchObject({ considered: 4, skippedDrafts: 1 });
    expect(published.entries.map((e) => e.path)).not.toContain('/v/posts/b.md');
    let reads = 0;
    const stopped = await auditCollection('/v', notes, type, [type], {
      thresholds: seoDefaults, titleParts: {}, onProgress: () => void reads++, cancelled: () => reads >= 1,
    });
    expect(stopped.entries).toHaveLength(1);
  });

  describe('of many entries', () => {
    const count = READ_ALL_FROM + AUDIT_SLICE + 7;
    const many = Array.from({ length: count }, (_, i) => meta(`posts/p${i}.md`, { title: `Post ${i % 100}`, description: `About ${i}` }));
    const text = (i: number) => `---\ntitle: Post ${i % 100}\n---\n${words(20 + i)} [x](/nowhere/)\n`;
    const options = { thresholds: seoDefaults, titleParts: {} };
    const reset = () => {
      files.clear();
      Object.assign(core, { all: null, bulkCalls: 0, reads: 0, inFlight: 0, mostInFlight: 0 });
      many.forEach((n, i) => i !== 3 && files.set(n.path, text(i)));
    };

    it('reads the vault once, falls back to single reads for what it lacks, and audits the same', async () => {
      reset();
      const oneByOne = await auditCollection('/v', many, type, [type], options);
      expect(core.reads).toBe(count);
      expect(core.mostInFlight).toBeGreaterThan(1);
      expect(core.mostInFlight).toBeLessThanOrEqual(READS_IN_FLIGHT);

      reset();
      // The vault read misses one readable note (as it does an oversized one) and holds notes of other folders.
      core.all = [
        ...many.filter((_, i) => i !== 3 && i !== 5).map((n, i) => ({ path: n.path, relPath: n.relPath, text: files.get(n.path)! })),
        { path: '/v/other/e.md', relPath: 'other/e.md', text: 'Other' },
      ];
      const batched = await auditCollection('/v', many, type, [type], options);
      expect(core.bulkCalls).toBe(1);
      expect(core.reads).toBe(2);
      expect(batched).toEqual(oneByOne);
      expect(batched.unreadable).toEqual(['/v/posts/p3.md']);
      expect(batched.entries).toHaveLength(count - 1);
      expect(batched.entries[0].crossIssues).toEqual(['Duplicate title']);
    });

    it('lets the event loop run between slices', async () => {
      reset();
      core.all = many.map((n, i) => ({ path: n.path, relPath: n.relPath, text: text(i) }));
      let seen = -1;
      let done = 0;
      const running = auditCollection('/v', many, type, [type], { ...options, onProgress: (n) => void (done = n) });
      setTimeout(() => void (seen = done), 0);
      await running;
      expect(seen).toBeGreaterThanOrEqual(0);
      expect(seen).toBeLessThan(count);
    });
  });
});
