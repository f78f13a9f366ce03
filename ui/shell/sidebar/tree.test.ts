import { describe, expect, it } from 'vitest';
import type { Node } from '../../lib/records';
import { compareNodes, flattenTree, folderKeysAbove, ignoredBy, prepareTree, type SortOrder, type TreeOptions } from './tree';

const V = '/site/src/content';
const file = (rel: string, modifiedMs = 0, createdMs = modifiedMs): Node => ({
  name: rel.split('/').pop()!, path: `${V}/${rel}`, isDir: false,
  kind: /\.(md|mdx|markdown)$/i.test(rel) ? 'markdown' : 'image', modifiedMs, createdMs,
});
const folder = (rel: string, children: Node[], modifiedMs = 0): Node => ({
  name: rel.split('/').pop()!, path: `${V}/${rel}`, isDir: true, modifiedMs, createdMs: modifiedMs, children,
});

const options = (extra: Partial<TreeOptions> = {}): TreeOptions => ({
  vault: V, projectRoot: '/site', order: 'name-asc', ignoreFilters: [], showHidden: false,
  hiddenByRules: (node) => node.name.startsWith('.'), title: (_path, fallback) => fallback, ...extra,
});

const names = (nodes: Node[]) => nodes.map((n) => n.name);

describe('sort orders', () => {
  const nodes = [
    file('b.md', 300, 100), file('Émile.md', 100, 300), file('a.md', 300, 200), folder('zeta', [], 50),
    file('c.md', undefined as unknown as number, 150), folder('alpha', [], 900),
  ];
  it.each<[SortOrder, string[]]>([
    ['name-asc', ['alpha', 'zeta', 'a.md', 'b.md', 'c.md', 'Émile.md']],
    ['name-desc', ['zeta', 'alpha', 'Émile.md', 'c.md', 'b.md', 'a.md']],
    // Equal times go by name; a missing time counts as 0.
    ['mtime-desc', ['alpha', 'zeta', 'a.md', 'b.md', 'Émile.md', 'c.md']],
    ['mtime-asc', ['zeta', 'alpha', 'c.md', 'Émile.md', 'a.md', 'b.md']],
    ['ctime-desc', ['alpha', 'zeta', 'Émile.md', 'a.md', 'c.md', 'b.md']],
    ['ctime-asc', ['zeta', 'alpha', 'b.md', 'c.md', 'a.md', 'Émile.md']],
  ])('%s', (order, expected) => {
    expect(names([...nodes].sort(compareNodes(order)))).toEqual(expected);
  });

  it('ignores case and accents and orders numbers by value', () => {
    const sorted = [file('b.md'), file('A.md'), file('é.md'), file('e10.md'), file('e9.md')].sort(compareNodes('name-asc'));
    expect(names(sorted)).toEqual(['A.md', 'b.md', 'é.md', 'e9.md', 'e10.md']);
  });
});

describe('ignore filters', () => {
  it.each([
    [['drafts'], 'drafts', true, true],
    [['drafts'], 'drafts/post.md', false, true],
    [['drafts'], 'drafts-old', true, false],
    [['drafts'], 'drafts-old/post.md', false, false],
    [['drafts/'], 'drafts', true, true],
    [['blog/old.md'], 'blog/old.md', false, true],
    [['blog/old.md'], 'blog/old.mdx', false, false],
    [['Drafts'], 'drafts', true, false],
  ] as const)('%j on %s (folder %s) leaves it out: %s', (filters, rel, isDir, out) => {
    expect(ignoredBy(filters, rel, isDir)).toBe(out);
  });
});

describe('the prepared tree', () => {
  const tree = [
    folder('blog', [file('blog/first.md'), folder('blog/deep', [file('blog/deep/x.md')])]),
    folder('guide', [file('guide/Index.MD'), file('guide/setup.md')]),
    folder('drafts', [file('drafts/a.md')]),
    folder('.velk', [file('.velk/config.json')]),
    file('.hidden.md'),
    file('cover.png'),
  ];

  it('shows a folder holding Index.MD as a folder note titled by the note, its other entries under it', () => {
    const title = (path: string, fallback: string) => (path.endsWith('guide/Index.MD') ? 'The Guide' : fallback);
    const { items } = prepareTree(tree, options({ title }));
    const guide = items.find((i) => i.node.name === 'guide')!;
    expect(guide.label).toBe('The Guide');
    expect(guide.index?.name).toBe('Index.MD');
    expect(guide.children.map((c) => c.node.name)).toEqual(['setup.md']);
    expect(items.find((i) => i.node.name === 'blog')!.index).toBeUndefined();
  });

  it('leaves out ignored, hidden and dot entries, and shows them dimmed with hidden entries shown', () => {
    const hiddenByRules = (node: Node) => node.name.startsWith('.') || node.name === 'cover.png';
    const opts = { ignoreFilters: ['drafts'], hiddenByRules };
    expect(prepareTree(tree, options(opts)).items.map((i) => i.rel)).toEqual(['blog', 'guide']);
    const all = prepareTree(tree, options({ ...opts, showHidden: true })).items;
    expect(all.map((i) => [i.rel, i.dim])).toEqual([
      ['.velk', true], ['blog', false], ['guide', false], ['.hidden.md', true], ['cover.png', true],
    ]);
  });

  it('names site files from the project root, the vault folder among them included, and vault entries from the vault', () => {
    const siteFile = (rel: string, children?: Node[]): Node => ({
      name: rel.split('/').pop()!, path: `/site/${rel}`, isDir: !!children, modifiedMs: 0, createdMs: 0, children,
    });
    const project = [siteFile('src', [siteFile('src/content', [folder('blog', [])])]), siteFile('astro.config.mjs')];
    const [src, config] = prepareTree(project, options()).items;
    expect([src.rel, config.rel, src.children[0].rel, src.children[0].children[0].rel]).toEqual(['src', 'astro.config.mjs', 'src/content', 'blog']);
  });

  it('narrows to the focused folder and reports a focused folder that is gone', () => {
    expect(prepareTree(tree, options({ focusFolder: `${V}/blog` })).items.map((i) => i.rel)).toEqual([
      'blog/deep', 'blog/first.md',
    ]);
    const gone = prepareTree(tree, options({ focusFolder: `${V}/removed` }));
    expect(gone).toEqual({ items: [], focusMissing: true });
  });

  it('opens top-level folders, keeps deeper ones closed, and follows what the user toggled', () => {
    const { items } = prepareTree(tree, options());
    const rels = (map: Map<string, boolean>) => flattenTree(items, map).map((r) => `${'  '.repeat(r.depth)}${r.item.rel}`);
    expect(rels(new Map())).toEqual([
      'blog', '  blog/deep', '  blog/first.md', 'drafts', '  drafts/a.md', 'guide', '  guide/setup.md', 'cover.png',
    ]);
    const closed: [string, boolean][] = [[`${V}/blog`, false], [`${V}/guide`, false], [`${V}/drafts`, false]];
    expect(rels(new Map(closed))).toEqual(['blog', 'drafts', 'guide', 'cover.png']);
    expect(rels(new Map([...closed.slice(1), [`${V}/blog/deep`, true]]))).toEqual([
      'blog', '  blog/deep', '    blog/deep/x.md', '  blog/first.md', 'drafts', 'guide', 'cover.png',
    ]);
    expect(folderKeysAbove(items, `${V}/blog/deep/x.md`)).toEqual([`${V}/blog`, `${V}/blog/deep`]);
  });
});
