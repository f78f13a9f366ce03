// Where a media reference written in a note may lie: an ordered list of absolute paths to try, the way an
// Astro site finds it (public folder for "/" paths, beside the note, the vault's top, src/assets), and the
// vault's image files that a bare name may mean wherever they are kept.
import type { Node } from '../lib/records';

export interface MediaLookup {
  src: string;
  noteAbsPath: string;
  vault: string;
  projectRoot: string | null;
}

const IMAGE = /\.(?:png|jpe?g|gif|webp|avif|bmp|svg)$/i;

/** The reference reduced to a path: wikilink brackets and a "|" size removed, percent-decoded. */
export function cleanMediaSource(src: string): string {
  let s = src.trim().replace(/^!?\[\[/, '').replace(/\]\]$/, '');
  s = s.split('|')[0].trim();
  try {
    return decodeURIComponent(s);
  } catch {
    return s;
  }
}

const normalisePath = (p: string) => p.replace(/^\\\\\?\\/, '').replace(/\\/g, '/').replace(/\/+$/, '');

/** "." and empty segments dropped, ".." taking away the segment before it (nothing at the start). */
function normaliseRelative(p: string): string {
  const out: string[] = [];
  for (const part of p.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') out.pop();
    else out.push(part);
  }
  return out.join('/');
}

/** `rel` resolved against the absolute folder `folder`, or null when it climbs above `top`. */
function resolveWithin(folder: string, rel: string, top: string): string | null {
  const segments = folder.split('/');
  const floor = top.split('/').length;
  for (const part of rel.split('/')) {
    if (part === '' || part === '.') continue;
    if (part === '..') {
      if (segments.length <= floor) return null;
      segments.pop();
    } else segments.push(part);
  }
  return segments.join('/');
}

function isUnder(path: string, folder: string): boolean {
  return path === folder || path.startsWith(`${folder}/`);
}

/** The absolute paths to try for a reference, best first; none for a web address. A relative reference
 * resolves against the note's folder as the site does, but never to a place outside the open project (the
 * vault when there is no project root). */
export function mediaCandidates({ src, noteAbsPath, vault, projectRoot }: MediaLookup): string[] {
  if (/^https?:/i.test(src.trim())) return [];
  const S = cleanMediaSource(src).replace(/\\/g, '/');
  if (!S) return [];
  const V = normalisePath(vault);
  const P = projectRoot ? normalisePath(projectRoot) : null;
  const note = normalisePath(noteAbsPath);
  const noteFolder = note.slice(0, note.lastIndexOf('/'));
  const D = isUnder(noteFolder, V) && noteFolder !== V ? noteFolder.slice(V.length + 1) : '';
  const out: string[] = [];
  if (S.startsWith('/')) {
    if (P) {
      out.push(`${P}/public${S}`, `${P}${S}`);
      out.push(S.startsWith('/assets/') ? `${P}/src/assets${S.slice('/assets'.length)}` : `${P}/src/assets${S}`);
    }
    out.push(`${V}/${S.slice(1)}`);
  } else {
    const beside = resolveWithin(D ? `${V}/${D}` : V, S, P && isUnder(V, P) ? P : V);
    if (beside) out.push(beside);
    if (D) out.push(`${V}/${normaliseRelative(`${D}/${S}`)}`);
    out.push(`${V}/${normaliseRelative(S)}`);
    if (P) {
      const last = S.split('/').pop() ?? S;
      if (D) {
        const joined = normaliseRelative(`${D}/${S}`);
        out.push(`${P}/public/${joined}`, `${P}/${joined}`);
      }
      out.push(`${P}/public/${normaliseRelative(S)}`, `${P}/${normaliseRelative(S)}`);
      out.push(`${P}/public/${last}`, `${P}/public/${S}`, `${P}/src/assets/${last}`, `${P}/src/assets/${S}`);
    }
  }
  const sep = vault.includes('\\') ? '\\' : '/';
  // A "../" written in the reference is followed here, and a candidate it takes out of the open project
  // (the vault and the project root) is dropped.
  const roots = P ? (isUnder(V, P) ? [P] : [P, V]) : [V];
  const seen = new Set<string>();
  const unique: string[] = [];
  for (const written of out) {
    const root = roots.find((r) => isUnder(written, r));
    const path = root === undefined ? null : resolveWithin(root, written.slice(root.length + 1), root);
    if (path === null) continue;
    const key = path.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    unique.push(sep === '/' ? path : path.replace(/\//g, sep));
  }
  return unique;
}

const imageFilesOf = new WeakMap<readonly Node[], string[]>();

/** The image files of the vault tree, vault-relative, in tree order; made once per tree object, so the tree
 * is walked again only when the workspace replaces it. */
export function vaultImageFiles(tree: readonly Node[], vault: string): string[] {
  const cached = imageFilesOf.get(tree);
  if (cached) return cached;
  const top = `${normalisePath(vault)}/`.toLowerCase();
  const files: string[] = [];
  const walk = (nodes: readonly Node[]) => {
    for (const node of nodes) {
      if (node.isDir) walk(node.children ?? []);
      else if (IMAGE.test(node.name)) {
        const path = normalisePath(node.path);
        if (path.toLowerCase().startsWith(top)) files.push(path.slice(top.length));
      }
    }
  };
  walk(tree);
  imageFilesOf.set(tree, files);
  return files;
}

/** The vault's image files (vault-relative, as `vaultImageFiles` gives them) that a bare reference names by
 * its file name or trailing folders, as absolute paths: those in the note's own folder first, then shorter
 * paths first. None for a site path, a path relative to the note, or an address with a scheme. */
export function imagesByName(src: string, noteAbsPath: string, vault: string, files: readonly string[]): string[] {
  const clean = cleanMediaSource(src).replace(/\\/g, '/');
  if (clean === '' || /^(?:\/|\.\.?\/|[a-z]+:)/i.test(clean)) return [];
  const name = normaliseRelative(clean).toLowerCase();
  if (name === '') return [];
  const V = normalisePath(vault);
  const note = normalisePath(noteAbsPath);
  const noteFolder = isUnder(note, V) ? note.slice(V.length + 1, Math.max(V.length + 1, note.lastIndexOf('/'))) : null;
  const folderOf = (rel: string) => rel.slice(0, Math.max(0, rel.lastIndexOf('/')));
  const found = files.filter((rel) => {
    const lower = rel.toLowerCase();
    return lower === name || lower.endsWith(`/${name}`);
  });
  const rank = (rel: string) => (noteFolder !== null && folderOf(rel) === noteFolder ? 0 : 1);
  found.sort((a, b) => rank(a) - rank(b) || a.length - b.length);
  const sep = vault.includes('\\') ? '\\' : '/';
  return found.map((rel) => (sep === '/' ? `${V}/${rel}` : `${V}/${rel}`.replace(/\//g, sep)));
}

/** The first candidate of a local image reference, or null. */
export function firstImageCandidate(lookup: MediaLookup): string | null {
  if (/^https?:/i.test(lookup.src.trim()) || !IMAGE.test(cleanMediaSource(lookup.src))) return null;
  return mediaCandidates(lookup)[0] ?? null;
}

/** The first success of `operation` over `paths`, in order. */
export async function tryCandidates<T>(paths: readonly string[], operation: (path: string) => Promise<T>): Promise<T> {
  let failure: unknown = new Error('no media candidates');
  for (const path of paths) {
    try {
      return await operation(path);
    } catch (error) {
      failure = error;
    }
  }
  throw failure;
}
