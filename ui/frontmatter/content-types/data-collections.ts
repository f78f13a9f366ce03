// The entry ids of the site's data collections (authors, team members and the like, kept in JSON, YAML or
// TOML), so a reference field can suggest them and mark ids that point nowhere.
import { parse as parseYaml } from 'yaml';
import { declaredCollections } from '../config/collections';
import { globBaseDir, globMatches } from '../config/globs';
import { readArrayLiteral, readObjectLiteral, readStringLiteral } from '../config/literals';
import { headingSlug } from '../../markdown/plain-text';

/** How the loader reads the project: a file's text, and the files below a folder (project-relative paths,
 * hidden entries left out); null when it cannot. */
export interface DataReader {
  readText(projectPath: string): Promise<string | null>;
  listFiles(projectFolder: string, deep: boolean): Promise<string[] | null>;
}

const DATA_FILE = /\.(json|ya?ml|toml)$/i;

let ids = new Map<string, string[]>();
let custom = new Set<string>();

/** The entry ids of a data collection (empty when it is not one). */
export function dataCollectionIds(name: string): string[] {
  return ids.get(name.toLowerCase()) ?? [];
}

/** Whether the collection names its entries itself (`generateId`), so ids cannot be checked. */
export function hasCustomIds(name: string): boolean {
  return custom.has(name.toLowerCase());
}

/** The ids a data file gives: an array's objects by `id` (or `slug`), an object's keys (a text `$schema`
 * left out), a TOML file's table headers. */
export function idsInDataFile(path: string, text: string): string[] {
  if (/\.toml$/i.test(path)) {
    const headers = [...text.matchAll(/^[ \t]*\[[ \t]*(?:"([^"]+)"|'([^']+)'|([A-Za-z0-9_-]+))[ \t]*\][ \t]*$/gm)];
    return headers.map((m) => m[1] ?? m[2] ?? m[3]);
  }
  const data: unknown = /\.json$/i.test(path) ? JSON.parse(text) : parseYaml(text);
  if (Array.isArray(data)) {
    return data
      .map((item) => (item && typeof item === 'object' ? ((item as Record<string, unknown>).id ?? (item as Record<string, unknown>).slug) : undefined))
      .filter((id): id is string | number => typeof id === 'string' || typeof id === 'number')
      .map(String);
  }
  if (data && typeof data === 'object') {
    return Object.entries(data as Record<string, unknown>).filter(([key, value]) => !(key === '$schema' && typeof value === 'string')).map(([key]) => key);
  }
  return [];
}

/** The id of a data file found by a glob loader: its path below the base without extension, each segment
 * slugged as a heading, a final "/index" removed. */
export function globDataId(pathBelowBase: string): string {
  const id = pathBelowBase.replace(DATA_FILE, '').split('/').map(headingSlug).join('/');
  return id.replace(/\/index$/i, '');
}

const trimDot = (path: string) => path.replace(/\\/g, '/').replace(/^\.\//, '').replace(/\/+$/, '');

function patternsOf(options: Map<string, string> | null): string[] {
  const raw = options?.get('pattern');
  if (!raw) return [];
  const single = readStringLiteral(raw);
  if (single !== null) return [single];
  return (readArrayLiteral(raw) ?? []).map((p) => readStringLiteral(p)).filter((p): p is string => p !== null);
}

async function globIds(base: string, patterns: string[], reader: DataReader): Promise<string[] | null> {
  const positive = patterns.filter((p) => !p.startsWith('!'));
  const bases = positive.map(globBaseDir);
  const common = bases.reduce((a, b) => {
    const x = a.split('/');
    const y = b.split('/');
    let n = 0;
    while (n < x.length && n < y.length && x[n] === y[n]) n++;
    return x.slice(0, n).join('/');
  }, bases[0] ?? '');
  const deep = positive.some((p) => p.replace(/^\.\//, '').split('/').length - (common ? common.split('/').length : 0) > 1);
  const folder = [base, common].filter(Boolean).join('/');
  const files = await reader.listFiles(folder, deep);
  if (!files) return null;
  const found: string[] = [];
  for (const file of files) {
    const below = base ? file.slice(base.length + 1) : file;
    if (!DATA_FILE.test(file) || globMatches(below, patterns) !== true) continue;
    found.push(globDataId(below));
  }
  return found;
}

/** Reads every data collection of the content configuration. A collection that fails is left out. */
export async function loadDataCollections(configSource: string | null, reader: DataReader): Promise<void> {
  const nextIds = new Map<string, string[]>();
  const nextCustom = new Set<string>();
  for (const { name, body } of configSource ? declaredCollections(configSource) : []) {
    const key = name.toLowerCase();
    if (/\bgenerateId\b/.test(body)) nextCustom.add(key);
    try {
      const file = /\bfile\s*\(\s*(['"`])([^'"`]+)\1\s*(,[^)]*)?\)/.exec(body);
      if (file) {
        if (/\bparser\b/.test(file[3] ?? '')) continue;
        const path = trimDot(file[2]);
        const text = await reader.readText(path);
        if (text !== null) nextIds.set(key, idsInDataFile(path, text));
        continue;
      }
      const glob = /\bglob\s*\(\s*(\{[\s\S]*\})\s*\)/.exec(body);
      if (glob) {
        const options = readObjectLiteral(glob[1]);
        const patterns = patternsOf(options);
        const positive = patterns.filter((p) => !p.startsWith('!'));
        if (positive.length === 0 || !positive.every((p) => /\.(json|ya?ml|toml)\b|\{[^}]*\b(json|ya?ml|toml)\b/i.test(p))) continue;
        const rawBase = options?.get('base');
        const base = rawBase === undefined ? '' : readStringLiteral(rawBase);
        if (base === null) continue;
        const found = await globIds(trimDot(base), patterns, reader);
        if (found) nextIds.set(key, found);
        continue;
      }
      if (/\btype\s*:\s*['"]data['"]/.test(body)) {
        const folder = `src/content/${name}`;
        const files = await reader.listFiles(folder, false);
        if (files) nextIds.set(key, files.filter((f) => /\.(json|ya?ml)$/i.test(f)).map((f) => f.slice(folder.length + 1).replace(DATA_FILE, '')));
      }
    } catch {
      // A file that does not read leaves its collection out.
    }
  }
  ids = nextIds;
  custom = nextCustom;
}
