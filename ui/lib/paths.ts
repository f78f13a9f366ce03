// How the interface compares paths. Linux file systems are case-sensitive, so path keys keep letter
// case there; only platforms whose file systems fold case fold it here too.
import type { Node } from './records';

/** Whether paths compare without letter case: true on macOS and Windows, false on Linux. */
function detectCaseFolding(): boolean {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return /Macintosh|Mac OS X|Windows/.test(agent);
}

let foldCase = detectCaseFolding();

/** Sets whether paths compare without letter case (tests and the platform start-up use it). */
export function setPathCaseFolding(on: boolean): void {
  foldCase = on;
}

/** Whether paths currently compare without letter case. */
export function pathCaseFolding(): boolean {
  return foldCase;
}

/** Whether "\" separates folders: only on Windows. Elsewhere it is an ordinary name character, so
 * "/x/vault\x" is a folder beside "/x/vault", never one inside it. */
function detectBackslashSeparator(): boolean {
  const agent = typeof navigator === 'undefined' ? '' : navigator.userAgent;
  return /Windows/.test(agent);
}

let backslashSeparates = detectBackslashSeparator();

/** Sets whether "\" separates folders (tests use it). */
export function setBackslashSeparates(on: boolean): void {
  backslashSeparates = on;
}

/** Normalises a path's separators where "\" is one: one leading `\\?\` removed and every "\" turned
 * into "/". Elsewhere the path is kept as it is. */
export function slashPath(path: string): string {
  if (!backslashSeparates) return path;
  return (path.startsWith('\\\\?\\') ? path.slice(4) : path).replace(/\\/g, '/');
}

/** The text form in which paths are compared: slashes normalised, trailing "/" trimmed (a lone "/" kept),
 * and lower-cased only on platforms whose file systems fold case. */
export function pathKey(path: string): string {
  let key = slashPath(path);
  while (key.length > 1 && key.endsWith('/')) key = key.slice(0, -1);
  return foldCase ? key.toLowerCase() : key;
}

/** Whether two paths name the same entry by their path keys. */
export function samePath(a: string, b: string): boolean {
  return pathKey(a) === pathKey(b);
}

/** Whether `path` is `folder` itself or lies below it. */
export function isWithin(path: string, folder: string): boolean {
  const p = pathKey(path);
  const f = pathKey(folder);
  return p === f || p.startsWith(f.endsWith('/') ? f : `${f}/`);
}

/** `path` relative to `root` with "/" separators when it lies within it ("" for the root itself), else null.
 * The relative part keeps the path's own letter case. */
export function relativeTo(path: string, root: string): string | null {
  if (!isWithin(path, root)) return null;
  const p = slashPath(path).replace(/\/+$/, '');
  const r = pathKey(root);
  return p.length <= r.length ? '' : p.slice(r.length + (r.endsWith('/') ? 0 : 1));
}

/** The node at `path` anywhere in the tree. */
export function findNode(tree: readonly Node[], path: string): Node | undefined {
  const key = pathKey(path);
  const stack = [...tree];
  while (stack.length) {
    const node = stack.pop()!;
    const nodeKey = pathKey(node.path);
    if (nodeKey === key) return node;
    if (node.isDir && node.children && key.startsWith(`${nodeKey}/`)) stack.push(...node.children);
  }
  return undefined;
}
