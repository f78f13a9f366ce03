// The modules a script imports or re-exports, and the names its import statements bind.
import { scanCode } from './scanner';

/** One import or re-export: the module specifier and the local names it binds, each with the name the
 * module exports ("default" for a default import, "*" for a namespace). */
export interface ModuleImport {
  specifier: string;
  names: { local: string; imported: string }[];
  at: number;
}

const FROM = /\b(import|export)\s*(?:type\s+)?([\w$\s{},*]*?)\s*from\s*(['"])([^'"\n]+)\3/g;
const BARE = /\bimport\s*(?:\(\s*)?(['"])([^'"\n]+)\1/g;

function boundNames(keyword: string, clause: string): { local: string; imported: string }[] {
  if (keyword === 'export') return [];
  const names: { local: string; imported: string }[] = [];
  const braces = /\{([^}]*)\}/.exec(clause);
  for (const item of braces ? braces[1].split(',') : []) {
    const [imported, local = imported] = item.trim().replace(/^type\s+/, '').split(/\s+as\s+/).map((p) => p.trim());
    if (imported && /^[\w$]+$/.test(local)) names.push({ local, imported });
  }
  const rest = clause.replace(/\{[^}]*\}/, '');
  const namespace = /\*\s*as\s+([\w$]+)/.exec(rest);
  if (namespace) names.push({ local: namespace[1], imported: '*' });
  const first = /^\s*([A-Za-z_$][\w$]*)/.exec(rest.replace(/\*\s*as\s+[\w$]+/, ''));
  if (first) names.push({ local: first[1], imported: 'default' });
  return names;
}

/** The import and re-export statements of `code` (comments and strings do not count), and dynamic imports of
 * a written text, in the order they appear. */
export function moduleImports(code: string): ModuleImport[] {
  const codeAt = new Set(scanCode(code));
  const found: ModuleImport[] = [];
  for (const m of code.matchAll(FROM)) {
    if (codeAt.has(m.index)) found.push({ specifier: m[4], names: boundNames(m[1], m[2]), at: m.index });
  }
  for (const m of code.matchAll(BARE)) {
    if (codeAt.has(m.index)) found.push({ specifier: m[2], names: [], at: m.index });
  }
  return found.sort((a, b) => a.at - b.at);
}

/** Each local name an import statement binds, mapped to its module and exported name. */
export function importMap(code: string): Map<string, { specifier: string; imported: string }> {
  const map = new Map<string, { specifier: string; imported: string }>();
  for (const entry of moduleImports(code)) {
    for (const name of entry.names) map.set(name.local, { specifier: entry.specifier, imported: name.imported });
  }
  return map;
}
