// The project's path aliases from its tsconfig.json ("@/*" → "src/*"), so images written as "@/assets/a.png"
// are found, and new ones can be written the way the site writes them.
import { parse, type ParseError } from 'jsonc-parser';

/** A tsconfig path alias: its prefix as written in references ("@/", "~/assets/") and the project folder it
 * maps to (relative to the project root, without a trailing "/"; "" for the root itself). */
export interface PathAlias {
  prefix: string;
  folder: string;
}

const trimFolder = (path: string) => path.replace(/\\/g, '/').replace(/^\.\//, '').replace(/^\.$/, '').replace(/\/+$/, '');

/** The prefix aliases of a tsconfig.json text (comments and trailing commas allowed): every `paths` key ending
 * in "/*" whose first target ends in "/*", placed under `baseUrl`. A text that does not read gives none. */
export function aliasesFromTsconfig(text: string): PathAlias[] {
  const errors: ParseError[] = [];
  const config: unknown = parse(text, errors, { allowTrailingComma: true });
  if (errors.length > 0 || !config || typeof config !== 'object') return [];
  const options = (config as { compilerOptions?: unknown }).compilerOptions;
  if (!options || typeof options !== 'object') return [];
  const { baseUrl, paths } = options as { baseUrl?: unknown; paths?: unknown };
  const base = typeof baseUrl === 'string' ? trimFolder(baseUrl) : '';
  if (!paths || typeof paths !== 'object') return [];
  const aliases: PathAlias[] = [];
  for (const [key, targets] of Object.entries(paths as Record<string, unknown>)) {
    const first = Array.isArray(targets) ? targets[0] : undefined;
    if (!key.endsWith('/*') || typeof first !== 'string' || !first.endsWith('/*')) continue;
    const target = trimFolder(first.slice(0, -1));
    if (target.split('/').some((part) => part === '..')) continue;
    aliases.push({ prefix: key.slice(0, -1), folder: [base, target].filter(Boolean).join('/') });
  }
  return aliases;
}

/** `path` with the longest alias prefix it starts with replaced by that alias's folder (project-relative);
 * null when no alias applies. */
export function applyAlias(path: string, aliases: readonly PathAlias[]): string | null {
  const alias = [...aliases].sort((a, b) => b.prefix.length - a.prefix.length).find((a) => path.startsWith(a.prefix));
  if (!alias) return null;
  return [alias.folder, path.slice(alias.prefix.length)].filter(Boolean).join('/');
}

let cached: { root: string; aliases: PathAlias[] } | null = null;

/** The aliases of the project at `projectRoot`, read once per project root; an unreadable file gives none. */
export async function tsconfigAliases(projectRoot: string, readText: (path: string) => Promise<string | null>): Promise<PathAlias[]> {
  if (cached?.root === projectRoot) return cached.aliases;
  const text = await readText(`${projectRoot.replace(/\/+$/, '')}/tsconfig.json`);
  const aliases = text === null ? [] : aliasesFromTsconfig(text);
  cached = { root: projectRoot, aliases };
  return aliases;
}
