// The file tree as the sidebar shows it: the store's tree narrowed to the focused folder, with ignored and
// hidden entries left out, sorted by the user's order, and flattened into the rows that are open.
import type { Node } from '../../lib/records';
import { findNode, pathKey, relativeTo, slashPath } from '../../lib/paths';

/** The sort orders of the tree, with their menu labels, in menu order. */
export const SORT_ORDERS = [
  { id: 'name-asc', label: 'File name (A to Z)' },
  { id: 'name-desc', label: 'File name (Z to A)' },
  { id: 'mtime-desc', label: 'Modified time (new to old)' },
  { id: 'mtime-asc', label: 'Modified time (old to new)' },
  { id: 'ctime-desc', label: 'Created time (new to old)' },
  { id: 'ctime-asc', label: 'Created time (old to new)' },
] as const;

export type SortOrder = (typeof SORT_ORDERS)[number]['id'];

/** Names that are never shown, whatever the user chooses. */
export const ALWAYS_HIDDEN = new Set(['node_modules', '.git', '.obsidian', 'dist', 'target']);

const INDEX_NAME = /^index\.(md|mdx|markdown)$/i;

const collator = new Intl.Collator(undefined, { sensitivity: 'base', numeric: true });

/** Compares two entries of one folder: folders first, each group by the order chosen. */
export function compareNodes(order: SortOrder): (a: Node, b: Node) => number {
  const byName = (a: Node, b: Node) => collator.compare(a.name, b.name);
  const byTime = (field: 'modifiedMs' | 'createdMs', sign: 1 | -1) => (a: Node, b: Node) =>
    sign * ((a[field] || 0) - (b[field] || 0)) || byName(a, b);
  const within: Record<SortOrder, (a: Node, b: Node) => number> = {
    'name-asc': byName,
    'name-desc': (a, b) => byName(b, a),
    'mtime-desc': byTime('modifiedMs', -1),
    'mtime-asc': byTime('modifiedMs', 1),
    'ctime-desc': byTime('createdMs', -1),
    'ctime-asc': byTime('createdMs', 1),
  };
  const compare = within[order] ?? byName;
  return (a, b) => (a.isDir === b.isDir ? compare(a, b) : a.isDir ? -1 : 1);
}

/** Whether an ignore filter leaves out the entry at vault-relative `rel`. */
export function ignoredBy(filters: readonly string[], rel: string, isDir: boolean): boolean {
  const path = isDir ? `${rel}/` : rel;
  return filters.some((filter) => {
    const folder = filter.endsWith('/') ? filter : `${filter}/`;
    return path === filter || path.startsWith(folder);
  });
}

/** What the tree needs besides the nodes. */
export interface TreeOptions {
  vault: string;
  projectRoot?: string | null;
  focusFolder?: string | null;
  order: SortOrder;
  ignoreFilters: readonly string[];
  /** Whether the hide and show rules leave the entry out (its folders aside). */
  hiddenByRules: (node: Node) => boolean;
  /** Hidden entries are shown too, dimmed. */
  showHidden: boolean;
  title: (path: string, fallback: string) => string;
}

/** One entry of the prepared tree. */
export interface TreeItem {
  node: Node;
  /** Vault-relative path with "/" (relative to the project root outside the vault and for the vault itself). */
  rel: string;
  /** The path key that expansion and reveal go by. */
  key: string;
  /** The label shown: the note's title, or the file name. */
  label: string;
  /** The folder's index note, when the folder is a folder note. */
  index?: Node;
  /** Hidden by the rules, shown only because hidden entries are being shown. */
  dim: boolean;
  children: TreeItem[];
}

function isNote(node: Node): boolean {
  return node.kind === 'markdown';
}

/** Prepares the store's tree for the sidebar. `focusMissing` says the focused folder is gone, so the caller can
 * clear the focus. */
export function prepareTree(tree: readonly Node[], options: TreeOptions): { items: TreeItem[]; focusMissing: boolean } {
  let root: readonly Node[] = tree;
  let focusMissing = false;
  if (options.focusFolder) {
    const folder = findNode(tree, options.focusFolder);
    if (folder?.isDir) root = folder.children ?? [];
    else {
      root = [];
      focusMissing = true;
    }
  }
  const compare = compareNodes(options.order);
  // Vault-relative inside the vault; the vault's own folder, shown among the site files, by its project path.
  const relOf = (path: string) => relativeTo(path, options.vault) || (options.projectRoot ? relativeTo(path, options.projectRoot) : null) || slashPath(path);

  const build = (nodes: readonly Node[]): TreeItem[] => {
    const items: TreeItem[] = [];
    for (const node of [...nodes].sort(compare)) {
      if (ALWAYS_HIDDEN.has(node.name.toLowerCase())) continue;
      const rel = relOf(node.path);
      if (ignoredBy(options.ignoreFilters, rel, node.isDir)) continue;
      const dim = options.hiddenByRules(node);
      if (dim && !options.showHidden) continue;
      const children = node.isDir ? node.children ?? [] : [];
      const index = node.isDir ? children.find((c) => !c.isDir && INDEX_NAME.test(c.name)) : undefined;
      const label = index
        ? options.title(index.path, node.name)
        : isNote(node)
          ? options.title(node.path, node.name.replace(/\.(md|mdx|markdown)$/i, ''))
          : node.name;
      items.push({
        node, rel, key: pathKey(node.path), label, index, dim,
        children: node.isDir ? build(index ? children.filter((c) => c !== index) : children) : [],
      });
    }
    return items;
  };
  return { items: build(root), focusMissing };
}

/** One row of the flattened tree. */
export interface TreeRow {
  item: TreeItem;
  depth: number;
  expanded: boolean;
}

/** The rows that are open: top-level folders start expanded, deeper ones collapsed, unless `expanded` says
 * otherwise for their key. */
export function flattenTree(items: readonly TreeItem[], expanded: ReadonlyMap<string, boolean>): TreeRow[] {
  const rows: TreeRow[] = [];
  const walk = (list: readonly TreeItem[], depth: number) => {
    for (const item of list) {
      const open = item.node.isDir && (expanded.get(item.key) ?? depth === 0);
      rows.push({ item, depth, expanded: open });
      if (open) walk(item.children, depth + 1);
    }
  };
  walk(items, 0);
  return rows;
}

/** The keys of the folders that hold `path`, outermost first, for revealing it. */
export function folderKeysAbove(items: readonly TreeItem[], path: string): string[] {
  const target = pathKey(path);
  const keys: string[] = [];
  let level = items;
  for (;;) {
    const next = level.find((item) => item.node.isDir && target.startsWith(`${item.key}/`));
    if (!next) return keys;
    keys.push(next.key);
    level = next.children;
  }
}
