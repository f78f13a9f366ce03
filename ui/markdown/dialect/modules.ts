// Finding and reading the modules a site's configuration reaches: local files and installed packages, read
// as text and never run.
import { blankComments } from '../../frontmatter/config/scanner';
import { moduleImports } from '../../frontmatter/config/imports';
import { codeFeatures, PACKAGE_FEATURES, type DialectFeature } from './features';

/** Reads a file's text, or null when it cannot be read. */
export type TextRead = (path: string) => Promise<string | null>;

/** At most this many local modules are read in one scan. */
export const MODULE_LIMIT = 30;

/** What one detection shares: the project, the reader and the files already read. */
export interface ScanContext {
  projectRoot: string;
  read: TextRead;
  cache: Map<string, Promise<string | null>>;
}

export function scanContext(projectRoot: string, read: TextRead): ScanContext {
  return { projectRoot: projectRoot.replace(/\/+$/, ''), read, cache: new Map() };
}

export function readCached(ctx: ScanContext, path: string): Promise<string | null> {
  let text = ctx.cache.get(path);
  if (!text) {
    text = ctx.read(path).catch(() => null);
    ctx.cache.set(path, text);
  }
  return text;
}

export const folderOf = (path: string) => (path.includes('/') ? path.replace(/\/[^/]*$/, '') : '');

/** `relative` applied to `folder`, with "." and ".." segments resolved. */
export function joinPath(folder: string, relative: string): string {
  const parts = relative.startsWith('/') ? [''] : folder.split('/');
  for (const part of relative.split('/')) {
    if (part === '..') {
      if (parts.length > 0 && !(parts.length === 1 && parts[0] === '')) parts.pop();
    } else if (part !== '.' && part !== '') parts.push(part);
  }
  return parts.join('/');
}

/** A path as shown to the user: relative to the project root when under it. */
export function shownPath(ctx: ScanContext, path: string): string {
  return path.startsWith(ctx.projectRoot + '/') ? path.slice(ctx.projectRoot.length + 1) : path;
}

export const isLocalSpecifier = (specifier: string) => /^(?:\.|\/|@\/|~\/|#\/)/.test(specifier);

/** The package a specifier names: a scoped one keeps two segments, any other one. */
export function packageName(specifier: string): string {
  const parts = specifier.split('/');
  return specifier.startsWith('@') ? parts.slice(0, 2).join('/') : parts[0];
}

const SCRIPT_EXT = /\.(?:js|jsx|ts|tsx|mjs|cjs|mts|cts)$/;

/** The path a local specifier leads to from `folder`, and the file that answers it, or null. */
export async function resolveLocal(ctx: ScanContext, folder: string, specifier: string): Promise<{ path: string; code: string } | null> {
  const alias = /^[@~#]\//.test(specifier);
  const base = alias
    ? joinPath(`${ctx.projectRoot}/src`, specifier.slice(2))
    : specifier.startsWith('/') ? joinPath(ctx.projectRoot, specifier.slice(1)) : joinPath(folder, specifier);
  const candidates = SCRIPT_EXT.test(base)
    ? [base, base.replace(/\.js$/, '.ts'), base.replace(/\.mjs$/, '.mts')]
    : ['.ts', '.mts', '.js', '.mjs', '/index.ts', '/index.js'].map((suffix) => base + suffix);
  for (const path of new Set(candidates)) {
    const code = await readCached(ctx, path);
    if (code !== null) return { path, code };
  }
  return null;
}

function exportsEntry(value: unknown): string | null {
  if (typeof value === 'string') return value;
  if (Array.isArray(value)) {
    for (const item of value) {
      const entry = exportsEntry(item);
      if (entry) return entry;
    }
    return null;
  }
  if (value && typeof value === 'object') {
    const record = value as Record<string, unknown>;
    for (const key of ['.', 'import', 'module', 'default', 'node', 'require']) {
      const entry = key in record ? exportsEntry(record[key]) : null;
      if (entry) return entry;
    }
  }
  return null;
}

/** An installed package's entry file, or null when its manifest is missing, malformed or leads nowhere. */
export async function resolvePackage(ctx: ScanContext, name: string): Promise<{ path: string; code: string } | null> {
  const folder = `${ctx.projectRoot}/node_modules/${name}`;
  const text = await readCached(ctx, `${folder}/package.json`);
  if (text === null) return null;
  let manifest: Record<string, unknown>;
  try {
    const parsed: unknown = JSON.parse(text);
    if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return null;
    manifest = parsed as Record<string, unknown>;
  } catch {
    return null;
  }
  const entry = exportsEntry(manifest.exports)
    ?? (typeof manifest.module === 'string' ? manifest.module : null)
    ?? (typeof manifest.main === 'string' ? manifest.main : null)
    ?? 'index.js';
  const base = joinPath(folder, entry);
  for (const path of [base, `${base}.js`, `${base}/index.js`]) {
    const code = await readCached(ctx, path);
    if (code !== null) return { path, code };
  }
  return null;
}

/** Features found by a scan, each with the text saying where. */
export type Found = Map<DialectFeature, string>;

/** The features a module and the modules it imports show signs of rendering. A module already in `visited`
 * gives nothing; local imports are followed while `depth` is above 0 and fewer than the limit are visited. */
export async function scanModule(ctx: ScanContext, path: string, code: string, depth: number, visited: Set<string>): Promise<Found> {
  const found: Found = new Map();
  if (visited.has(path)) return found;
  visited.add(path);
  const source = blankComments(code);
  const shown = shownPath(ctx, path);
  for (const feature of codeFeatures(source)) found.set(feature, shown);
  for (const { specifier } of moduleImports(source)) {
    if (!isLocalSpecifier(specifier)) {
      const name = packageName(specifier);
      for (const feature of PACKAGE_FEATURES.get(name) ?? []) {
        if (!found.has(feature)) found.set(feature, `${name}, imported by ${shown}`);
      }
      continue;
    }
    if (depth <= 0 || visited.size >= MODULE_LIMIT) continue;
    const module = await resolveLocal(ctx, folderOf(path), specifier);
    if (!module) continue;
    for (const [feature, via] of await scanModule(ctx, module.path, module.code, depth - 1, visited)) {
      if (!found.has(feature)) found.set(feature, via);
    }
  }
  return found;
}
