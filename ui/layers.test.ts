// The interface's floors: every module imports only from its own floor or the floors below it, and no two
// modules import each other, directly or around a circle. The imports are read with TypeScript's own reader
// (type-only imports, re-exports and dynamic imports count too); of a Svelte component, its script blocks.
import ts from 'typescript';
import { describe, expect, it } from 'vitest';

// Every module's text by its path relative to ui/ ("lib/paths.ts"); tests, type declarations and test helpers
// are left out.
const SOURCES: Record<string, string> = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(
      ['./**/*.ts', './**/*.svelte', '!./node_modules/**', '!./dist/**', '!./test-fixtures/**', '!**/*.test.ts', '!**/*.d.ts', '!**/test-support*', '!./vite.config.ts'],
      { query: '?raw', import: 'default', eager: true },
    ),
  ).map(([path, text]) => [path.slice(2), text]),
);

/** The floors from the bottom up, each with what sits on it (paths relative to ui/): a folder ("site/"), a file
 * ("main.ts"), or a folder's components ("site/*.svelte"). The most specific entry that names a module decides
 * its floor; a module no entry names is a screen. Keep in step with the table in README.md. */
const FLOORS: { name: string; holds: string[] }[] = [
  { name: 'lib', holds: ['lib/'] },
  { name: 'notices', holds: ['shell/notices/', 'shell/notices.ts'] },
  { name: 'models', holds: ['frontmatter/', 'markdown/', 'settings/', 'site/', 'seo/'] },
  { name: 'editor', holds: ['editor/'] },
  { name: 'workspace', holds: ['workspace/', 'images/', 'publish/', 'theme_update/'] },
  {
    name: 'screens',
    holds: [
      ...['frontmatter', 'markdown', 'settings', 'site', 'seo', 'images', 'publish', 'theme_update'].map((folder) => `${folder}/*.svelte`),
      'settings/screen/',
      'workspace/dialogs/',
    ],
  },
  { name: 'start', holds: ['main.ts', 'App.svelte', 'shell/boot/', 'shell/welcome/'] },
];
const SCREENS = FLOORS.findIndex((f) => f.name === 'screens');

function holds(entry: string, file: string): boolean {
  if (entry.endsWith('/*.svelte')) return file.startsWith(entry.slice(0, -'*.svelte'.length)) && file.endsWith('.svelte');
  return entry.endsWith('/') ? file.startsWith(entry) : file === entry;
}

function floorOf(file: string): number {
  let floor = SCREENS;
  let longest = -1;
  FLOORS.forEach((f, at) => {
    for (const entry of f.holds) {
      if (holds(entry, file) && entry.length > longest) [floor, longest] = [at, entry.length];
    }
  });
  return floor;
}

/** The source TypeScript reads: a component's script blocks, a module's whole text. */
function scriptOf(file: string): string {
  const text = SOURCES[file];
  if (!file.endsWith('.svelte')) return text;
  return [...text.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)].map((m) => m[1]).join('\n');
}

/** The interface modules `file` imports (packages, styles and test helpers left out). */
function importsOf(file: string): string[] {
  const { importedFiles } = ts.preProcessFile(scriptOf(file), true, true);
  const found = importedFiles.flatMap(({ fileName }) => {
    if (!fileName.startsWith('.')) return [];
    const base = new URL(fileName, `file:///ui/${file}`).pathname.slice('/ui/'.length);
    const hit = ['', '.ts', '/index.ts'].map((end) => base + end).find((p) => p in SOURCES);
    return hit ? [hit] : [];
  });
  return [...new Set(found)];
}

/** The circles of the import graph: each strongly connected set of more than one module (or a module that
 * imports itself), found with Tarjan's walk. */
function circles(graph: Map<string, string[]>): string[][] {
  let next = 0;
  const index = new Map<string, number>();
  const low = new Map<string, number>();
  const stack: string[] = [];
  const onStack = new Set<string>();
  const found: string[][] = [];
  const visit = (v: string) => {
    index.set(v, next);
    low.set(v, next++);
    stack.push(v);
    onStack.add(v);
    for (const w of graph.get(v) ?? []) {
      if (!index.has(w)) {
        visit(w);
        low.set(v, Math.min(low.get(v)!, low.get(w)!));
      } else if (onStack.has(w)) low.set(v, Math.min(low.get(v)!, index.get(w)!));
    }
    if (low.get(v) !== index.get(v)) return;
    const set: string[] = [];
    let w: string;
    do {
      w = stack.pop()!;
      onStack.delete(w);
      set.push(w);
    } while (w !== v);
    if (set.length > 1 || graph.get(v)!.includes(v)) found.push(set.sort());
  };
  for (const v of graph.keys()) if (!index.has(v)) visit(v);
  return found;
}

function importGraph(): Map<string, string[]> {
  return new Map(Object.keys(SOURCES).map((f) => [f, importsOf(f)]));
}

describe('the interface floors', () => {
  const graph = importGraph();

  it('reads the imports of the modules and components', () => {
    // A reader that found nothing would pass every check below.
    expect(graph.get('lib/commands.ts')).toContain('lib/byte-route.ts');
    expect(graph.get('App.svelte')).toContain('workspace/editor-host.ts');
  });

  it('has every module import from its own floor or below', () => {
    const upward = [...graph].flatMap(([file, imports]) =>
      imports
        .filter((target) => floorOf(target) > floorOf(file))
        .map((target) => `${file} (${FLOORS[floorOf(file)].name}) imports ${target} (${FLOORS[floorOf(target)].name})`),
    );
    expect(upward).toEqual([]);
  });

  it('has no import circle', () => {
    const found = circles(graph).map((set) => set.map((f) => `${f} -> ${graph.get(f)!.filter((t) => set.includes(t)).join(', ')}`));
    expect(found).toEqual([]);
  });
});

describe('the floor checks', () => {
  it('find a circle, a self-import and an upward import', () => {
    const graph = new Map([
      ['a.ts', ['b.ts']],
      ['b.ts', ['c.ts']],
      ['c.ts', ['a.ts']],
      ['d.ts', ['d.ts']],
      ['e.ts', ['a.ts']],
    ]);
    expect(circles(graph)).toEqual([['a.ts', 'b.ts', 'c.ts'], ['d.ts']]);
    const floors = (files: string[]) => files.map((f) => FLOORS[floorOf(f)].name);
    expect(floors(['lib/paths.ts', 'shell/notices/state.svelte.ts', 'site/routes.ts', 'editor/index.ts', 'workspace/tabs.ts', 'App.svelte'])).toEqual(
      ['lib', 'notices', 'models', 'editor', 'workspace', 'start'],
    );
    // A folder's components, a subfolder and a module no entry names.
    expect(floors(['site/SiteSection.svelte', 'settings/screen/keys.ts', 'settings/prefs.ts', 'dashboard/view.ts'])).toEqual(
      ['screens', 'screens', 'models', 'screens'],
    );
  });
});
