// Sections: the folders below a collection's folder, each listing the entries placed directly in it, with its
// own page (an index file, or a file named like the folder) listed in the enclosing section.
import { entriesOf, entryTitle, type ContentType } from '../frontmatter/content-types';
import type { NoteMeta } from '../lib/records';
import { pathInCollection } from './entries';

/** One folder of a collection. */
export interface SectionNode {
  path: string;
  /** The enclosing section's path, "" at the top. */
  parent: string;
  /** The section's own page, or null. */
  page: NoteMeta | null;
  name: string;
  /** Entries at any depth below the section. */
  count: number;
  /** The latest entry time below the section, -Infinity when none has one. */
  newestMs: number;
}

/** The sections of one collection. */
export interface SectionTree {
  byPath: Map<string, SectionNode>;
  /** Entry path to the section path it is listed in ("" for the top). */
  placeOf: Map<string, string>;
  /** Entry path to the section whose own page it is. */
  ownFolderOf: Map<string, string>;
}

const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;

/** A folder name as words: runs of "-" and "_" become one space, first letter upper-cased; a name that
 * would come out empty stays as it is. */
export function humanizeFolderName(name: string): string {
  const words = name.replace(/[-_]+/g, ' ').trim();
  return words === '' ? name : words[0].toUpperCase() + words.slice(1);
}

/** Orders numbers where infinities may meet (their difference would be NaN). */
export const compareNumbers = (a: number, b: number): number => (a < b ? -1 : a > b ? 1 : 0);

const parentOf = (path: string) => (path.includes('/') ? path.slice(0, path.lastIndexOf('/')) : '');

/** The sections of `type` over its entries among `notes`; empty for a collection with locale folders.
 * `timeOf` gives an entry's time for `newestMs`. */
export function buildSectionTree(type: ContentType, notes: readonly NoteMeta[], types: readonly ContentType[], timeOf: (note: NoteMeta) => number): SectionTree {
  const tree: SectionTree = { byPath: new Map(), placeOf: new Map(), ownFolderOf: new Map() };
  if ((type.localeFolders ?? []).length > 0) return tree;
  const indexStem = (type.indexFileName || 'index').replace(/\.[^.]*$/, '').toLowerCase();
  const pages = new Map<string, NoteMeta>();
  const own = entriesOf(notes, type, types);
  for (const note of own) {
    const folders = pathInCollection(note.relPath, type).split('/');
    const stem = (folders.pop() ?? '').replace(NOTE_EXTENSION, '').toLowerCase();
    let place = folders.join('/');
    if (folders.length > 0 && (stem === indexStem || stem === folders[folders.length - 1].toLowerCase())) {
      tree.ownFolderOf.set(note.path, place);
      if (!pages.has(place)) pages.set(place, note);
      place = parentOf(place);
    }
    tree.placeOf.set(note.path, place);
  }
  const nodeAt = (path: string): SectionNode => {
    let node = tree.byPath.get(path);
    if (!node) {
      const page = pages.get(path) ?? null;
      const name = page ? entryTitle(page, type) : humanizeFolderName(path.slice(path.lastIndexOf('/') + 1));
      node = { path, parent: parentOf(path), page, name, count: 0, newestMs: Number.NEGATIVE_INFINITY };
      tree.byPath.set(path, node);
    }
    return node;
  };
  for (const note of own) {
    const time = timeOf(note);
    for (let path = tree.placeOf.get(note.path)!; path !== ''; path = parentOf(path)) {
      const node = nodeAt(path);
      node.count += 1;
      if (Number.isFinite(time) && time > node.newestMs) node.newestMs = time;
    }
  }
  return tree;
}

/** The sections from the top down to `path`, skipping any that do not exist. */
export function sectionTrail(tree: SectionTree, path: string): SectionNode[] {
  if (path === '') return [];
  const parts = path.split('/');
  const trail: SectionNode[] = [];
  for (let i = 1; i <= parts.length; i++) {
    const node = tree.byPath.get(parts.slice(0, i).join('/'));
    if (node) trail.push(node);
  }
  return trail;
}

/** The sections directly inside `path`. */
export function childSections(tree: SectionTree, path: string): SectionNode[] {
  return [...tree.byPath.values()].filter((node) => node.parent === path);
}

/** The names of the trail to `path` joined with " › ", or the path itself when the trail is empty. */
export function sectionLabel(tree: SectionTree, path: string): string {
  const trail = sectionTrail(tree, path);
  return trail.length > 0 ? trail.map((node) => node.name).join(' › ') : path;
}

/** `path` when it is a section, else its nearest enclosing section, else the top. */
export function existingSection(tree: SectionTree, path: string): string {
  for (let at = path; at !== ''; at = parentOf(at)) if (tree.byPath.has(at)) return at;
  return '';
}

/** The folder cards shown while browsing `path`: child sections without an own page, by name for the
 * "title" sort, oldest first for "oldest", else newest first. */
export function folderSections(tree: SectionTree, path: string, sort: string): SectionNode[] {
  const folders = childSections(tree, path).filter((node) => node.page === null);
  if (sort === 'title') return folders.sort((a, b) => a.name.localeCompare(b.name));
  if (sort === 'oldest') return folders.sort((a, b) => compareNumbers(a.newestMs, b.newestMs));
  return folders.sort((a, b) => compareNumbers(b.newestMs, a.newestMs));
}
