// How a link to another note is written in the site's link form: its page address, its path from the content
// folder, or its path relative to the linking note's folder.
export type LinkForm = 'url' | 'vault' | 'relative';

/** Where a link can lead: a note with its vault-relative path and page address ("" when it has none). */
export interface LinkTargetNote {
  relPath: string;
  url: string;
}

const slashes = (path: string) => path.replace(/\\/g, '/');

/** `to` relative to the folder `from`: ".." for each folder segment not shared (compared ignoring case). */
export function relativePath(from: string, to: string): string {
  const a = slashes(from).split('/').filter(Boolean);
  const b = slashes(to).split('/').filter(Boolean);
  let shared = 0;
  while (shared < a.length && shared < b.length - 1 && a[shared].toLowerCase() === b[shared].toLowerCase()) shared++;
  return [...a.slice(shared).map(() => '..'), ...b.slice(shared)].join('/');
}

/** A path with "." and empty segments dropped and ".." taking the previous segment away; null when a ".."
 * has nothing to take. */
export function normalizePath(path: string): string | null {
  const out: string[] = [];
  for (const segment of slashes(path).split('/')) {
    if (segment === '' || segment === '.') continue;
    if (segment === '..') {
      if (out.length === 0) return null;
      out.pop();
    } else {
      out.push(segment);
    }
  }
  return out.join('/');
}

const escapePath = (path: string) => path.replace(/ /g, '%20').replace(/\(/g, '%28').replace(/\)/g, '%29');

/** The destination of a link to `target` from a note in `fromFolder`, in `form`. */
export function linkDestination(form: LinkForm, target: LinkTargetNote, fromFolder: string): string {
  if (form === 'url' && target.url) return target.url;
  if (form === 'vault') return escapePath(slashes(target.relPath));
  return escapePath(relativePath(fromFolder, target.relPath));
}
