// Quick open's items: the entries of the notes index, or every file of the site, filtered by a plain
// lower-case "contains" on the label or the path, in list order.
import type { Node, NoteMeta } from '../lib/records';
import { relativeTo, slashPath } from '../lib/paths';

export interface QuickItem {
  path: string;
  name: string;
  kind: string;
  label: string;
  sub: string;
}

export const QUICK_OPEN_LIMIT = 40;

/** The entries of the notes index, in its order. */
export function contentItems(index: NoteMeta[], title: (path: string) => string): QuickItem[] {
  return index.map((note) => {
    const label = title(note.path);
    return { path: note.path, name: label, kind: 'markdown', label, sub: note.relPath };
  });
}

/** The files of a listed tree in tree order, each with its path relative to `root` when it lies under it. */
export function siteItems(tree: Node[], root: string): QuickItem[] {
  const items: QuickItem[] = [];
  const walk = (nodes: Node[]) => {
    for (const node of nodes) {
      if (node.isDir) {
        walk(node.children ?? []);
        continue;
      }
      const sub = relativeTo(node.path, root) ?? slashPath(node.path);
      items.push({ path: node.path, name: node.name, kind: node.kind ?? 'other', label: node.name, sub });
    }
  };
  walk(tree);
  return items;
}

/** The first 40 items whose label or path contains the trimmed query, ignoring case. */
export function filterItems(items: QuickItem[], query: string): QuickItem[] {
  const needle = query.trim().toLowerCase();
  const shown: QuickItem[] = [];
  for (const item of items) {
    if (shown.length >= QUICK_OPEN_LIMIT) break;
    if (!needle || item.label.toLowerCase().includes(needle) || item.sub.toLowerCase().includes(needle)) shown.push(item);
  }
  return shown;
}
