// The site's data collections: which collections of the content configuration load JSON or YAML data and from
// where, the files of a glob loader, and the index of entry ids that reference checks compare against.
import { declaredCollections } from '../frontmatter/config/collections';
import { globMatches } from '../frontmatter/config/globs';
import { readArrayLiteral, readObjectLiteral, readStringLiteral } from '../frontmatter/config/literals';
import { matchingClose } from '../frontmatter/config/scanner';
import { headingSlug } from '../markdown/plain-text';
import { commands } from '../lib/commands';
import type { Node } from '../lib/records';
import { readDataFile } from './data-file';

export type DataLoader =
  | { kind: 'file'; path: string }
  | { kind: 'glob'; base: string; dir: string; patterns: string[]; deep: boolean; customId: boolean };

const DATA_EXTENSION = /\.(json|ya?ml|toml)$/i;
const GLOB_CHARS = /[*?[\]{}!()]/;

const normaliseBase = (base: string) => base.replace(/\\/g, '/').replace(/^\.\//, '').replace(/^\/+|\/+$/g, '');

/** The options object text of a loader call such as `glob({...})` in a collection's options. */
function callArguments(body: string, name: string): string[] | null {
  const loader = readObjectLiteral(body)?.get('loader');
  if (!loader) return null;
  const call = new RegExp(`^${name}\\s*\\(`).exec(loader.trim());
  if (!call) return null;
  const text = loader.trim();
  const open = call[0].length - 1;
  const close = matchingClose(text, open);
  if (close < 0) return null;
  return readArrayLiteral(`[${text.slice(open + 1, close)}]`);
}

const namesData = (pattern: string) => /\.(?:json|ya?ml|toml)\b|\{[^}]*\b(?:json|ya?ml|toml)\b[^}]*\}/i.test(pattern);
const namesMarkdown = (pattern: string) => /\b(?:md|mdx|markdown)\b/i.test(pattern);

/** The leading folders of a pattern, up to its first segment holding a glob character. */
const leadingFolders = (pattern: string): string[] => {
  const segments = pattern.replace(/^\.\//, '').split('/');
  const out: string[] = [];
  for (const segment of segments.slice(0, -1)) {
    if (GLOB_CHARS.test(segment)) break;
    out.push(segment);
  }
  return out;
};

function globLoader(body: string, args: string[]): DataLoader | null {
  const options = readObjectLiteral(args[0] ?? '');
  if (!options) return null;
  const patternText = options.get('pattern');
  if (!patternText) return null;
  const single = readStringLiteral(patternText);
  const list = single !== null ? [single] : readArrayLiteral(patternText)?.map(readStringLiteral);
  if (!list || list.length === 0 || list.some((p) => p === null)) return null;
  const patterns = list as string[];
  let base = '';
  if (options.has('base')) {
    const written = readStringLiteral(options.get('base')!);
    if (written === null) return null;
    base = normaliseBase(written);
  }
  const positive = patterns.filter((p) => !p.startsWith('!'));
  if (!positive.some(namesData) || positive.some(namesMarkdown)) return null;
  const folders = positive.map(leadingFolders);
  const shared: string[] = [];
  for (let i = 0; folders.length > 0 && folders.every((f) => i < f.length && f[i] === folders[0][i]); i++) shared.push(folders[0][i]);
  const sharedText = shared.join('/');
  const dir = [base, sharedText].filter(Boolean).join('/');
  const deep = positive.some((p) => p.replace(/^\.\//, '').slice(sharedText ? sharedText.length + 1 : 0).includes('/'));
  return { kind: 'glob', base, dir, patterns, deep, customId: /\bgenerateId\s*[:(]/.test(body) };
}

/** The data collections of a content configuration and their loaders, in the configuration's order. */
export function dataCollectionLoaders(configText: string): Map<string, DataLoader> {
  const loaders = new Map<string, DataLoader>();
  for (const { name, body } of declaredCollections(configText)) {
    const fileArgs = callArguments(body, 'file');
    if (fileArgs) {
      const path = readStringLiteral(fileArgs[0] ?? '');
      const options = fileArgs[1] ? readObjectLiteral(fileArgs[1]) : null;
      if (path !== null && !options?.has('parser')) loaders.set(name, { kind: 'file', path });
      continue;
    }
    const globArgs = callArguments(body, 'glob');
    if (globArgs) {
      const loader = globLoader(body, globArgs);
      if (loader) loaders.set(name, loader);
      continue;
    }
    const type = readObjectLiteral(body)?.get('type');
    if (type && readStringLiteral(type) === 'data') {
      const dir = `src/content/${name}`;
      loaders.set(name, { kind: 'glob', base: dir, dir, patterns: ['**/*.{json,yaml,yml}'], deep: true, customId: false });
    }
  }
  return loaders;
}

/** A glob file's id: its path below the base without the data extension, each segment slugged, "/index" dropped. */
export function globEntryId(rest: string): string {
  const id = rest.replace(DATA_EXTENSION, '').split('/').map(headingSlug).join('/');
  return id.replace(/\/index$/, '');
}

const join = (...parts: string[]) => parts.filter(Boolean).join('/').replace(/\/{2,}/g, '/');

/** The files of a glob loader with their ids. */
export async function listGlobDataFiles(loader: Extract<DataLoader, { kind: 'glob' }>, projectRoot: string): Promise<{ path: string; id: string }[]> {
  const dir = join(projectRoot, loader.dir);
  const base = join(projectRoot, loader.base);
  const nodes = await commands.listVault(dir, false);
  const files: string[] = [];
  const walk = (list: Node[], depth: number) => {
    for (const node of list) {
      if (node.isDir) {
        if (loader.deep && node.children) walk(node.children, depth + 1);
      } else if (DATA_EXTENSION.test(node.name)) files.push(node.path);
    }
  };
  walk(nodes, 0);
  const out: { path: string; id: string }[] = [];
  for (const path of files) {
    if (!path.toLowerCase().startsWith(`${base.toLowerCase()}/`)) continue;
    const rest = path.slice(base.length + 1);
    if (globMatches(rest, loader.patterns) === false) continue;
    out.push({ path, id: globEntryId(rest) });
  }
  return out;
}

/** The table names of a TOML text: every line that is only a bare or quoted name in square brackets. */
export function tomlTableNames(text: string): string[] {
  const names: string[] = [];
  for (const line of text.split(/\r?\n/)) {
    const match = /^\s*\[\s*(?:([\w-]+)|"([^"]*)"|'([^']*)')\s*\]\s*$/.exec(line);
    if (match) names.push(match[1] ?? match[2] ?? match[3]);
  }
  return names;
}

/** The ids of a data file's entries (TOML by its table names), or null when it cannot be read as data. */
export function dataFileIds(path: string, text: string): string[] | null {
  if (/\.toml$/i.test(path)) return tomlTableNames(text);
  return readDataFile(path, text)?.entries.map((entry) => entry.id) ?? null;
}

/** What the reference checks know of the data collections. */
export interface ReferenceIndex {
  ids: Map<string, string[]>;
  ownIds: Set<string>;
}

const decoder = new TextDecoder();

/** Reads a data file under the project through the open project's gate. */
export async function readProjectText(contentRoot: string, projectRoot: string, path: string): Promise<string> {
  return decoder.decode(await commands.readFileBytes(contentRoot, path, projectRoot));
}

/** Builds the reference index; a collection whose file cannot be read or parsed is left out. */
export async function buildReferenceIndex(loaders: Map<string, DataLoader>, contentRoot: string, projectRoot: string): Promise<ReferenceIndex> {
  const index: ReferenceIndex = { ids: new Map(), ownIds: new Set() };
  for (const [name, loader] of loaders) {
    try {
      if (loader.kind === 'file') {
        const path = join(projectRoot, loader.path.replace(/^\.\//, ''));
        const ids = dataFileIds(path, await readProjectText(contentRoot, projectRoot, path));
        if (ids) index.ids.set(name, ids);
      } else {
        index.ids.set(name, (await listGlobDataFiles(loader, projectRoot)).map((file) => file.id));
        if (loader.customId) index.ownIds.add(name);
      }
    } catch {
      // left out of the index
    }
  }
  return index;
}
