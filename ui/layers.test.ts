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

/** The floors from the bottom up, each with the folders and files (relative to ui/) that sit on it. A module on
 * no other floor sits on "features". Keep in step with the table in README.md. */
const FLOORS: { name: string; holds: string[] }[] = [
  { name: 'lib', holds: ['lib/'] },
  { name: 'notices', holds: ['shell/notices/', 'shell/notices.ts'] },
  { name: 'features', holds: [] },
  { name: 'start', holds: ['main.ts', 'App.svelte', 'shell/boot/', 'shell/welcome/'] },
];
const FEATURES = FLOORS.findIndex((f) => f.name === 'features');

function floorOf(file: string): number {
  const at = FLOORS.findIndex((f) => f.holds.some((h) => (h.endsWith('/') ? file.startsWith(h) : file === h)));
  return at < 0 ? FEATURES : at;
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
    expect(floorOf('lib/paths.ts')).toBeLessThan(floorOf('shell/notices/state.svelte.ts'));
    expect(floorOf('shell/notices.ts')).toBeLessThan(floorOf('workspace/tabs.ts'));
    expect(floorOf('editor/index.ts')).toBeLessThan(floorOf('App.svelte'));
  });
});
