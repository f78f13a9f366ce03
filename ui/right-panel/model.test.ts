import { afterEach, describe, expect, it } from 'vitest';
import { setPathCaseFolding } from '../lib/paths';
import type { LinkRef } from '../lib/records';
import {
  effectiveTab, linkRows, outlineView, pathTitle, previewFailureText, shownTabs, tagRenameMessage, tagRenamePlan, visibleTags,
} from './model';

describe('tabs', () => {
  it.each([
    [{ tags: true, seo: true, translations: true }, ['outline', 'links', 'tags', 'translations', 'seo', 'preview']],
    [{ tags: false, seo: false, translations: false }, ['outline', 'links', 'preview']],
  ])('shows %o', (show, tabs) => expect(shownTabs(show)).toEqual(tabs));

  it.each([
    ['tags hidden while shown: the first shown tab', 'tags', ['outline', 'links', 'preview'], true, 'outline'],
    ['translations stay while no entry is active', 'translations', ['outline', 'preview'], false, 'translations'],
    ['translations of an untranslated entry', 'translations', ['links', 'preview'], true, 'links'],
    ['a shown tab stays', 'preview', ['outline', 'preview'], true, 'preview'],
  ] as const)('%s', (_, chosen, shown, active, want) => expect(effectiveTab(chosen, shown, active)).toBe(want));
});

describe('outlineView', () => {
  it('reads headings with a closing run and skips fenced code', () => {
    const text = '---\ntitle: "# not"\n---\n## Intro ##\ntext\n```\n# code\n```\n### [Linked](x) *part*\n';
    const view = outlineView({ entryActive: true, inEditor: true, text });
    expect(view.headings.map((h) => [h.level, h.text, h.from])).toEqual([[2, 'Intro', 23], [3, 'Linked part', text.indexOf('### ')]]);
    expect(view.empty).toBeNull();
  });

  it.each([
    [{ entryActive: false, inEditor: true, text: '# A' }, 'Open an entry to see its outline.'],
    [{ entryActive: true, inEditor: false, text: '# A' }, 'Switch to the editor to see the outline.'],
    [{ entryActive: true, inEditor: true, text: '---\ntitle: x\n---\nJust words.\n' }, 'No headings in this entry.'],
    [{ entryActive: true, inEditor: true, text: '---\ntitle: x\n---\n\n  \n' }, 'This entry has no body yet.'],
    [{ entryActive: true, inEditor: true, text: '' }, 'This entry has no body yet.'],
  ])('%o says %s', (state, empty) => expect(outlineView(state).empty).toBe(empty));
});

describe('linkRows', () => {
  afterEach(() => setPathCaseFolding(false));
  const link = (sourceRel: string, targetRel: string, resolved: boolean, line = 3, raw = `[[${targetRel}]]`): LinkRef =>
    ({ sourceRel, targetRel, kind: 'wikilink', line, raw, resolved });
  const links = [
    link('blog/a.md', 'blog/b.md', true, 4),
    link('blog/a.md', 'blog/missing.md', false, 7, '[[missing]]'),
    link('blog/c.md', 'blog/a.md', true),
    link('./blog/d.md', 'blog/a.md', true),
    link('blog/A.md', 'blog/b.md', true),
    link('blog/e.md', 'blog/A.md', true),
  ];
  const title = (rel: string) => `T:${rel}`;

  it('splits outgoing, broken and backlinks with exact path keys', () => {
    const rows = linkRows(links, 'blog/a.md', title);
    expect(rows.outgoing).toEqual([{ title: 'T:blog/b.md', detail: 'wikilink · L4', path: 'blog/b.md', line: 4 }]);
    expect(rows.broken).toEqual([{ title: '[[missing]]', detail: 'wikilink · L7', path: 'blog/a.md', line: 7 }]);
    expect(rows.backlinks.map((r) => r.path)).toEqual(['blog/c.md', './blog/d.md']);
  });

  it('folds letter case only where the platform does', () => {
    setPathCaseFolding(true);
    const rows = linkRows(links, 'blog/a.md', title);
    expect(rows.outgoing).toHaveLength(2);
    expect(rows.backlinks).toHaveLength(3);
  });

  it('names a path by its note title, else its file name', () => {
    const notes = [{ path: '/v/blog/b.md', relPath: 'blog/b.md' }];
    const byPath = (path: string) => `title of ${path}`;
    expect(pathTitle('blog/b.md', notes, byPath)).toBe('title of /v/blog/b.md');
    expect(pathTitle('blog/gone.mdx', notes, byPath)).toBe('gone');
    expect(pathTitle('blog/B.md', notes, byPath)).toBe('B');
  });
});

describe('tags', () => {
  const tags = [{ tag: 'astro', count: 2 }, { tag: 'Draft', count: 1 }, { tag: 'draft', count: 5 }, { tag: 'Beta', count: 2 }];

  it('filters without case and a leading "#", most used first, then by name', () => {
    expect(visibleTags(tags, '').map((t) => t.tag)).toEqual(['draft', 'astro', 'Beta', 'Draft']);
    expect(visibleTags(tags, '  #DRA ').map((t) => t.tag)).toEqual(['draft', 'Draft']);
  });

  it.each([
    ['Draft', 'draft', { kind: 'merge', to: 'draft', question: 'Merge #Draft into #draft?' }, 'Merged into #draft in 3 files'],
    ['astro', '#BETA', { kind: 'merge', to: 'Beta', question: 'Merge #astro into #Beta?' }, 'Merged into #Beta in 3 files'],
    ['astro', ' ##  ', { kind: 'remove', question: 'Remove #astro from 2 files?' }, 'Removed #astro from 3 files'],
    ['Draft', '', { kind: 'remove', question: 'Remove #Draft from 1 file?' }, 'Removed #Draft from 3 files'],
    ['astro', ' #astro ', { kind: 'none' }, null],
    ['astro', 'Astro', { kind: 'rename', to: 'Astro' }, 'Renamed in 3 files'],
  ])('%s → %j', (tag, typed, want, message) => {
    const plan = tagRenamePlan(tag, typed, tags);
    expect(plan).toMatchObject(want);
    if (message) expect(tagRenameMessage(plan, tag, 3)).toBe(message);
  });

  it('says "file" for one', () => expect(tagRenameMessage({ kind: 'rename', to: 'x' }, 'a', 1)).toBe('Renamed in 1 file'));
});

describe('previewFailureText', () => {
  const hint = 'Could not start the site preview. Install Node.js and your package manager (npm) on PATH, or choose another package manager in Settings → Content, then try again.';
  it.each([
    ['an empty log', '', [], hint],
    ['a missing tool', '', ['> dev', 'sh: 1: astro: not found'], hint],
    ['missing modules', '', ['Error: Cannot find module', 'ENOENT x'], hint],
    ['a log without a known cause', '', ['> node -e process.exit(1)'], 'Could not reach the dev server at http://localhost:4321.'],
    ['its own error', '`npm run dev` exited with code 1 before the site was ready.', [], '`npm run dev` exited with code 1 before the site was ready.'],
  ])('%s', (_, error, lines, want) => expect(previewFailureText(error, lines, 'npm', 'http://localhost:4321')).toBe(want));
});
