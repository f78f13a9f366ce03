// The order the documentation theme's sidebar gives the entries of a collection.
import { headingSlug } from '../../markdown/plain-text';
import type { SidebarItem, StarlightSidebar } from './sidebar';

/** One entry of the collection: its key, its file path within the collection and its frontmatter. */
export interface SidebarEntry {
  key: string;
  path: string;
  frontmatter: Record<string, unknown>;
}

/** Where the sidebar places an entry. */
export interface SidebarPosition {
  groupLabel: string;
  groupIndex: number;
  position: number;
  path: string[];
}

interface Placed {
  key: string;
  id: string;
  order: number;
  hidden: boolean;
}

interface Folder {
  name: string;
  entry?: Placed;
  children: Map<string, Folder>;
}

function entryId(entry: SidebarEntry, localePath: string, locale: string | null): string {
  const slug = entry.frontmatter.slug;
  let id = typeof slug === 'string'
    ? slug.replace(/^\/+|\/+$/g, '')
    : localePath.replace(/\.[^./]+$/, '').split('/').map(headingSlug).join('/').replace(/\/index$/, '');
  if (id === 'index') id = '';
  if (locale && (id.toLowerCase() === locale || id.toLowerCase().startsWith(`${locale}/`))) id = id.slice(locale.length + 1);
  return id;
}

function sidebarMeta(frontmatter: Record<string, unknown>): { order: number; hidden: boolean } {
  const sidebar = frontmatter.sidebar;
  const meta = typeof sidebar === 'object' && sidebar !== null ? (sidebar as Record<string, unknown>) : {};
  return {
    order: typeof meta.order === 'number' && Number.isFinite(meta.order) ? meta.order : Number.MAX_VALUE,
    hidden: meta.hidden === true,
  };
}

function linkId(link: string): string | null {
  if (/^[a-z][a-z\d+.-]*:/i.test(link) || link.startsWith('//')) return null;
  const bare = link.replace(/[?#].*$/, '').replace(/^\/+|\/+$/g, '');
  try {
    return decodeURIComponent(bare);
  } catch {
    return bare;
  }
}

/** The sidebar position of every entry it reaches, keyed by entry key; entries placed twice keep their first place. */
export function sidebarPositions(sidebar: StarlightSidebar, entries: SidebarEntry[]): Map<string, SidebarPosition> {
  const byLocale = new Map<string | null, Placed[]>([[null, []]]);
  for (const locale of sidebar.locales) byLocale.set(locale, []);
  for (const entry of entries) {
    const first = entry.path.split('/')[0].toLowerCase();
    const locale = entry.path.includes('/') && sidebar.locales.includes(first) ? first : null;
    const localePath = locale ? entry.path.slice(first.length + 1) : entry.path;
    byLocale.get(locale)!.push({ key: entry.key, id: entryId(entry, localePath, locale), ...sidebarMeta(entry.frontmatter) });
  }

  const result = new Map<string, SidebarPosition>();
  let position = 0;
  const place = (entry: Placed | undefined, groupLabel: string, groupIndex: number, path: string[]) => {
    if (!entry || result.has(entry.key)) return;
    result.set(entry.key, { groupLabel, groupIndex, position: position++, path });
  };

  for (const [locale, placed] of byLocale) {
    const lang = locale ?? sidebar.lang;
    const collator = new Intl.Collator(lang);
    const byId = new Map<string, Placed>();
    for (const entry of placed) if (!byId.has(entry.id)) byId.set(entry.id, entry);

    const walk = (item: SidebarItem, groupLabel: string, groupIndex: number, path: string[]) => {
      if (item.kind === 'slug') place(byId.get(item.slug === 'index' ? '' : item.slug), groupLabel, groupIndex, path);
      else if (item.kind === 'link') {
        const id = linkId(item.link);
        if (id !== null) place(byId.get(id), groupLabel, groupIndex, path);
      } else if (item.kind === 'autogenerate') {
        const tree = folderTree(placed.filter((e) => !e.hidden), item.directory);
        visitFolder(tree, collator, (entry, folders) => place(entry, groupLabel, groupIndex, [...path, ...folders]));
      } else {
        const label = item.translations[lang] ?? item.label;
        for (const child of item.items) walk(child, groupLabel, groupIndex, [...path, label]);
      }
    };

    sidebar.groups.forEach((item, index) => {
      if (item.kind === 'group') {
        const label = item.translations[lang] ?? item.label;
        for (const child of item.items) walk(child, label, index, []);
      } else walk(item, 'Docs', index, []);
    });
  }
  return result;
}

function folderTree(entries: Placed[], directory: string): Folder {
  const root: Folder = { name: directory, children: new Map() };
  for (const entry of entries) {
    let rest: string;
    if (directory === '') rest = entry.id;
    else if (entry.id === directory) rest = '';
    else if (entry.id.startsWith(`${directory}/`)) rest = entry.id.slice(directory.length + 1);
    else continue;
    let folder = root;
    for (const part of rest === '' ? [] : rest.split('/')) {
      let child = folder.children.get(part);
      if (!child) folder.children.set(part, (child = { name: part, children: new Map() }));
      folder = child;
    }
    folder.entry ??= entry;
  }
  return root;
}

/** A folder sorts by its slug, an entry by its id. */
const sortName = (f: Folder) => (f.children.size > 0 || !f.entry ? f.name : f.entry.id);

function smallestOrder(folder: Folder): number {
  let least = folder.entry?.order ?? Number.MAX_VALUE;
  for (const child of folder.children.values()) least = Math.min(least, smallestOrder(child));
  return least;
}

function visitFolder(folder: Folder, collator: Intl.Collator, visit: (entry: Placed, folders: string[]) => void, folders: string[] = []) {
  if (folder.entry) visit(folder.entry, folders);
  const children = [...folder.children.values()].sort(
    (a, b) => smallestOrder(a) - smallestOrder(b) || collator.compare(sortName(a), sortName(b)),
  );
  for (const child of children) {
    const inner = child.children.size > 0 ? [...folders, child.name] : folders;
    visitFolder(child, collator, visit, inner);
  }
}
