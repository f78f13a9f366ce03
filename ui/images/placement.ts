// Where a new image of an entry is saved and how its link is written: an assets folder set for the
// collection or the site, then the user's attachment settings, then the pattern the site's existing image
// links already follow, else beside the entry.
import { isWithin, pathKey, relativeTo, slashPath } from '../lib/paths';

export type LinkStyle = 'note-relative' | 'vault-root' | 'site-absolute';

export interface Placement {
  /** Folder to save into, relative to the save root, "/"-separated ("" for the root itself). */
  relDir: string;
  root: 'vault' | 'project';
  linkStyle: LinkStyle;
  /** For note-relative links: start a link that does not climb with "./". */
  dotSlash: boolean;
  /** Which rule decided. */
  reason: string;
}

export type ImagePattern =
  | { kind: 'beside'; sub: string; linkStyle?: LinkStyle }
  | { kind: 'public'; dir: string }
  | { kind: 'shared'; dir: string; root: 'vault' | 'project'; linkStyle: LinkStyle };

/** One image reference found in a text, with the folder of the page it is written in. */
export interface ImageRef {
  target: string;
  pageFolder: string;
  isEmbed: boolean;
}

/** A note the placement may read, relative to the content root. */
export interface PlacedNote {
  path: string;
  relPath: string;
  modifiedMs: number;
}

/** What placement reads from the app, given by the caller (faked in tests). */
export interface PlacementContext {
  contentRoot: string;
  /** The project root, or null when unknown. */
  projectRoot: string | null;
  attachmentMode: 'auto' | 'beside' | 'folder';
  attachmentFolder: string;
  /** The content type's folder of an entry (relative to the content root), or null without a type. */
  typeFolderOf(relPath: string): string | null;
  /** `assetsDir` of the collection in `folder`, else the site's; "" for none. */
  assetsDirFor(folder: string): string;
  notes: readonly PlacedNote[];
  readNote(path: string): Promise<string>;
  /** Whether an absolute path exists inside the project. */
  pathExists(path: string): Promise<boolean>;
}

export const REASONS = {
  assets: 'collection or project assetsDir',
  folder: 'attachment folder',
  beside: 'attachment mode: beside note',
  emptyFolder: 'folder mode empty → beside note',
  collection: 'matched existing images in this collection',
  site: 'matched existing images elsewhere on the site',
  fallback: 'auto default: beside note, note-relative link',
  noNote: 'no active note',
} as const;

const IMAGE_EXT = /\.(?:png|jpe?g|gif|webp|avif|svg|bmp|tiff?|ico)$/i;
const SCHEME = /^[a-z][a-z0-9+.-]*:/i;
const COLLECTION_NOTES = 12;
const SITE_NOTES = 24;

const trimSlashes = (s: string) => s.replace(/^\/+|\/+$/g, '');
const dirOf = (p: string) => (p.includes('/') ? p.slice(0, p.lastIndexOf('/')) : '');
const baseName = (p: string) => p.slice(p.lastIndexOf('/') + 1);
const join = (...parts: string[]) => parts.filter((p) => p !== '').join('/');
const sameKey = (a: string, b: string) => pathKey(a) === pathKey(b);
/** Whether `inner` is `outer` or lies under it, both relative. */
const under = (inner: string, outer: string) => outer === '' || sameKey(inner, outer) || pathKey(inner).startsWith(`${pathKey(outer)}/`);

/** `path` with "." dropped and ".." removing one segment; null when it climbs above the top. */
export function normalisePath(path: string): string | null {
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (parts.length === 0) return null;
      parts.pop();
    } else parts.push(part);
  }
  return parts.join('/');
}

function place(relDir: string, root: Placement['root'], linkStyle: LinkStyle, dotSlash: boolean, reason: string): Placement {
  return { relDir, root, linkStyle, dotSlash, reason };
}

/** The folder rule for a configured folder: "./x" lies in the entry's folder, anything else at the root. */
function folderRule(folder: string, entryFolder: string, reason: string): Placement {
  const relDir = folder.startsWith('./') ? (normalisePath(join(entryFolder, folder.slice(2))) ?? entryFolder) : trimSlashes(slashPath(folder));
  return place(relDir, 'vault', 'note-relative', false, reason);
}

function patternRule(pattern: ImagePattern, dotSlash: boolean, entryFolder: string, reason: string): Placement {
  if (pattern.kind === 'beside') return place(join(entryFolder, pattern.sub), 'vault', pattern.linkStyle ?? 'note-relative', dotSlash, reason);
  if (pattern.kind === 'public') return place(join('public', pattern.dir), 'project', 'site-absolute', false, reason);
  return place(pattern.dir, pattern.root, pattern.linkStyle, dotSlash, reason);
}

/** Blanks frontmatter, fenced code and inline code spans so links inside them are not counted. */
function proseOf(text: string): string {
  const lines = text.split(/\r?\n/);
  if (lines[0]?.trim() === '---') {
    const end = lines.findIndex((line, i) => i > 0 && line.trim() === '---');
    if (end > 0) lines.splice(0, end + 1);
  }
  const kept: string[] = [];
  let fence: string | null = null;
  for (const line of lines) {
    if (fence !== null) {
      if (line.trimStart().startsWith(fence) && /^ {0,3}\S/.test(line)) fence = null;
      continue;
    }
    const open = /^ {0,3}(`{3,}|~{3,})/.exec(line);
    if (open) {
      fence = open[1];
      continue;
    }
    kept.push(line.replace(/`[^`]*`/g, ''));
  }
  return kept.join('\n');
}

/** The image references of a text: Markdown images and "![[...]]" embeds outside code and frontmatter. */
export function collectImageRefs(text: string, pageFolder: string): ImageRef[] {
  const prose = proseOf(text);
  const refs: { at: number; ref: ImageRef }[] = [];
  for (const m of prose.matchAll(/!\[\[([^\]|]+)(?:\|[^\]]*)?\]\]/g)) refs.push({ at: m.index, ref: { target: m[1], pageFolder, isEmbed: true } });
  for (const m of prose.matchAll(/!\[(?!\[)[^\]]*\]\(\s*(<[^>]*>|[^\s)]+)(?:\s+"[^"]*")?\s*\)/g)) {
    refs.push({ at: m.index, ref: { target: m[1], pageFolder, isEmbed: false } });
  }
  return refs.sort((a, b) => a.at - b.at).map((r) => r.ref);
}

/** The content root's path inside the project: "" when they are one folder or the project is unknown. */
function contentInProject(context: PlacementContext): { inProject: string; known: boolean } {
  if (!context.projectRoot) return { inProject: '', known: false };
  const rel = relativeTo(context.contentRoot, context.projectRoot);
  return rel === null ? { inProject: '', known: false } : { inProject: rel, known: true };
}

function vaultRootPattern(folder: string, pageFolder: string): ImagePattern {
  if (pageFolder !== '' && under(folder, pageFolder)) {
    return { kind: 'beside', sub: sameKey(folder, pageFolder) ? '' : folder.slice(pageFolder.length + 1), linkStyle: 'vault-root' };
  }
  return { kind: 'shared', dir: folder, root: 'vault', linkStyle: 'vault-root' };
}

function cleanReference(reference: string): string {
  let ref = reference.trim().replace(/^!?\[\[/, '').replace(/\]\]$/, '');
  ref = ref.split('|')[0].trim().replace(/^</, '').replace(/>$/, '');
  ref = ref.split(/[?#]/)[0];
  try {
    return decodeURIComponent(ref);
  } catch {
    return ref;
  }
}

/** The pattern one image reference implies, with whether it was written "./"; null when it says nothing. */
export async function inferImagePattern(
  reference: string, pageFolder: string, context: PlacementContext, isEmbed: boolean,
): Promise<{ pattern: ImagePattern; dotSlash: boolean } | null> {
  const ref = cleanReference(reference);
  if (ref === '' || SCHEME.test(ref) || ref.startsWith('//') || !IMAGE_EXT.test(ref)) return null;
  const exists = (path: string) => context.pathExists(path).catch(() => false);
  if (isEmbed) {
    if (!ref.includes('/')) return null;
    const folder = normalisePath(dirOf(ref));
    return folder === null ? null : { pattern: vaultRootPattern(folder, pageFolder), dotSlash: false };
  }
  const { inProject, known } = contentInProject(context);
  if (ref.startsWith('/')) {
    if (!known || !context.projectRoot) return null;
    if (!(await exists(`${context.projectRoot.replace(/\/+$/, '')}/public${ref}`))) return null;
    return { pattern: { kind: 'public', dir: trimSlashes(dirOf(ref)) }, dotSlash: false };
  }
  if (/^[~@][^/]*\//.test(ref)) return null;
  const root = context.contentRoot.replace(/\/+$/, '');
  if (!ref.startsWith('./') && !ref.startsWith('../') && ref.includes('/')) {
    const fromRoot = normalisePath(ref);
    if (fromRoot !== null && (await exists(`${root}/${fromRoot}`))) {
      const fromPage = normalisePath(join(pageFolder, ref));
      if (fromPage === null || !(await exists(`${root}/${fromPage}`))) return { pattern: vaultRootPattern(dirOf(fromRoot), pageFolder), dotSlash: false };
    }
  }
  const base = join(inProject, pageFolder);
  const resolved = normalisePath(join(base, ref));
  if (resolved === null) return null;
  const dir = dirOf(resolved);
  const dotSlash = ref.startsWith('./');
  if (sameKey(dir, base)) return { pattern: { kind: 'beside', sub: '' }, dotSlash };
  if (base !== '' && under(dir, base)) return { pattern: { kind: 'beside', sub: dir.slice(base.length + 1) }, dotSlash };
  if (base !== '' && inProject !== '' && !under(dir, inProject)) {
    return { pattern: { kind: 'shared', dir, root: 'project', linkStyle: 'note-relative' }, dotSlash };
  }
  if (base !== '') {
    const rest = inProject !== '' && under(dir, inProject) ? dir.slice(inProject.length).replace(/^\//, '') : dir;
    return { pattern: { kind: 'shared', dir: rest, root: 'vault', linkStyle: 'note-relative' }, dotSlash };
  }
  return { pattern: { kind: 'beside', sub: dir }, dotSlash };
}

/** The winning pattern: the largest group (first met on a tie), its most used link style (first met on a
 * tie), and "./" when more than half of that style's references used it. */
export function pickImagePattern(found: readonly { pattern: ImagePattern; dotSlash: boolean }[]): { pattern: ImagePattern; dotSlash: boolean } | null {
  interface Group { pattern: ImagePattern; count: number; styles: Map<string, { count: number; dots: number; style?: LinkStyle }> }
  const groups = new Map<string, Group>();
  for (const { pattern, dotSlash } of found) {
    const { linkStyle, ...rest } = pattern as ImagePattern & { linkStyle?: LinkStyle };
    const key = JSON.stringify(Object.entries(rest).sort(([a], [b]) => a.localeCompare(b)));
    const group = groups.get(key) ?? { pattern, count: 0, styles: new Map() };
    groups.set(key, group);
    group.count++;
    const styleKey = linkStyle ?? '';
    const style = group.styles.get(styleKey) ?? { count: 0, dots: 0, style: linkStyle };
    group.styles.set(styleKey, style);
    style.count++;
    if (dotSlash) style.dots++;
  }
  let best: Group | null = null;
  for (const group of groups.values()) if (!best || group.count > best.count) best = group;
  if (!best) return null;
  let style: { count: number; dots: number; style?: LinkStyle } | null = null;
  for (const s of best.styles.values()) if (!style || s.count > style.count) style = s;
  const pattern = { ...best.pattern } as ImagePattern & { linkStyle?: LinkStyle };
  if (style?.style) pattern.linkStyle = style.style;
  else delete pattern.linkStyle;
  return { pattern, dotSlash: !!style && style.dots * 2 > style.count };
}

async function patternsOf(refs: readonly ImageRef[], context: PlacementContext) {
  const found = [];
  for (const ref of refs) {
    const inferred = await inferImagePattern(ref.target, ref.pageFolder, context, ref.isEmbed);
    if (inferred) found.push(inferred);
  }
  return found;
}

async function refsOfNotes(notes: readonly PlacedNote[], context: PlacementContext): Promise<ImageRef[]> {
  const refs: ImageRef[] = [];
  for (const note of notes) {
    const text = await context.readNote(note.path).catch(() => null);
    if (text !== null) refs.push(...collectImageRefs(text, dirOf(slashPath(note.relPath))));
  }
  return refs;
}

const newestFirst = (notes: readonly PlacedNote[]) => [...notes].sort((a, b) => b.modifiedMs - a.modifiedMs);

/** Where a new image of the entry at `entryRel` (relative to the content root) goes. Never fails: a read or a
 * path test that fails counts as nothing found. */
export async function resolveImagePlacement(entryRel: string, text: string | undefined, context: PlacementContext): Promise<Placement> {
  const rel = slashPath(entryRel);
  const entryFolder = dirOf(rel);
  const typeFolder = context.typeFolderOf(rel);
  const collection = typeFolder !== null ? trimSlashes(slashPath(typeFolder)) : entryFolder.split('/')[0];

  const assets = context.assetsDirFor(collection).trim();
  if (assets !== '') return folderRule(assets, entryFolder, REASONS.assets);

  if (context.attachmentMode === 'beside') return place(entryFolder, 'vault', 'note-relative', false, REASONS.beside);
  if (context.attachmentMode === 'folder') {
    const folder = context.attachmentFolder.trim();
    return folder !== '' ? folderRule(folder, entryFolder, REASONS.folder) : place(entryFolder, 'vault', 'note-relative', false, REASONS.emptyFolder);
  }

  const others = newestFirst(context.notes.filter((n) => !sameKey(slashPath(n.relPath), rel)));
  const inCollection = others.filter((n) => collection === '' || under(dirOf(slashPath(n.relPath)), collection)).slice(0, COLLECTION_NOTES);
  const own = text !== undefined ? collectImageRefs(text, entryFolder) : [];
  const collectionWinner = pickImagePattern(await patternsOf([...own, ...(await refsOfNotes(inCollection, context))], context));
  if (collectionWinner) return patternRule(collectionWinner.pattern, collectionWinner.dotSlash, entryFolder, REASONS.collection);

  const siteWinner = pickImagePattern(await patternsOf(await refsOfNotes(others.slice(0, SITE_NOTES), context), context));
  if (siteWinner) return patternRule(siteWinner.pattern, siteWinner.dotSlash, entryFolder, REASONS.site);

  return place(entryFolder, 'vault', 'note-relative', true, REASONS.fallback);
}

/** The link text for an image saved at `savedPath` (absolute) from the entry at `entryRel`. */
export function imageLinkFor(placement: Placement, savedPath: string, entryRel: string, roots: { contentRoot: string; projectRoot: string | null }): string {
  const saved = slashPath(savedPath).replace(/\/+$/, '');
  let link: string;
  if (placement.linkStyle === 'site-absolute') {
    const publicDir = roots.projectRoot ? `${roots.projectRoot.replace(/\/+$/, '')}/public` : null;
    const inPublic = publicDir !== null && isWithin(saved, publicDir) ? relativeTo(saved, publicDir) : null;
    link = `/${inPublic || baseName(saved)}`;
  } else if (placement.linkStyle === 'vault-root') {
    link = relativeTo(saved, roots.contentRoot) ?? saved;
  } else {
    link = noteRelative(saved, dirOf(slashPath(entryRel)), roots.contentRoot, placement.dotSlash);
  }
  return link.replace(/ /g, '%20');
}

/** The path from the entry's folder to the saved file: shared leading folders dropped (the file name never
 * consumed), each remaining folder of the entry a "..". */
function noteRelative(saved: string, entryFolder: string, contentRoot: string, dotSlash: boolean): string {
  const from = `${slashPath(contentRoot).replace(/\/+$/, '')}${entryFolder ? `/${entryFolder}` : ''}`.split('/').filter(Boolean);
  const to = saved.split('/').filter(Boolean);
  let shared = 0;
  while (shared < from.length && shared < to.length - 1 && pathKey(from[shared]) === pathKey(to[shared])) shared++;
  const link = [...from.slice(shared).map(() => '..'), ...to.slice(shared)].join('/');
  return dotSlash && !link.startsWith('../') ? `./${link}` : link;
}
