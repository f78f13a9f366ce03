import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import { structureBlocks } from '../editor/blocks';
import { allCandidates, blockFields } from '../editor/blocks/registry';
import { imageContext } from '../editor/images/context';
import { noteLanguage } from '../editor/markdown';
import { store } from '../editor/store';
import { workspace } from './workspace.svelte';
import { loadSiteDialect } from './site-dialect';

const { core, answers } = bridge as unknown as { core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown> };
const flush = () => new Promise((r) => setTimeout(r, 0));

const CONFIG = `import mermaid from 'astro-mermaid';\nimport remarkImageGrids from './src/plugins/image-grids.mjs';\n` +
  `export default defineConfig({ integrations: [mermaid()], markdown: { remarkPlugins: [remarkImageGrids] } });`;
const REPORT = { astroConfigSource: CONFIG, astroConfigPath: '/site/astro.config.mjs' };
const gridCss = (columns: number) => `.image-grid-4 { display: grid; grid-template-columns: repeat(${columns}, 1fr); }`;

async function openSite(dependencies: Record<string, string>) {
  core.files.set('/site/package.json', JSON.stringify({ dependencies: { astro: '5.1.0', ...dependencies } }));
  core.files.set('/site/src/plugins/image-grids.mjs', `export default () => (tree) => { tree.data = { className: 'image-grid' }; };`);
  core.files.set('/site/src/styles/grid.css', gridCss(4));
  answers.set('list_stylesheets', () => ['/site/src/styles/grid.css']);
  workspace.vault.contentRoot = '/site/src/content';
  await loadSiteDialect(REPORT, '/site/src/content', '/site');
}

describe('the open site\'s dialect reaches the editor', () => {
  it('gives the pictures the grid rules it read, and reads them again when a stylesheet changes', async () => {
    await openSite({});
    const columnsFor4 = () => imageContext({ path: '/site/src/content/a.md' }, store.dialect).imageGrids()?.rules.find((r) => r.count === 4)?.columns;
    expect(workspace.site.siteDialect?.imageGrid?.source).toBe('src/styles/grid.css');
    expect(columnsFor4()).toBe(4);
    core.files.set('/site/src/styles/grid.css', gridCss(1));
    core.emit('vault-changed', { renames: [], changed: ['/site/src/styles/grid.css'], removed: [] });
    await vi.waitFor(() => expect(columnsFor4()).toBe(1), { timeout: 30_000 });
    await flush();
  });

  it.each([
    [{ '@mermanjs/web': '1.0.0' }, 'merman', 'xychart-beta\n  x-axis ["jan", "feb"]'],
    [{}, 'mermaid', 'xychart-beta\n  x-axis [jan, feb]'],
  ])('the diagrams read an xychart as the renderer found in %j reads it', async (deps, renderer, code) => {
    await openSite(deps);
    expect(store.dialect?.mermaidRenderer).toBe(renderer);
    let state = EditorState.create({
      doc: 'x\n\n```mermaid\nxychart-beta\n  x-axis [jan, feb]\n```\n',
      extensions: [noteLanguage(), structureBlocks({ path: '/site/src/content/a.md' }, store.dialect)],
    });
    // On a busy machine the parse at creation may stop early; the blocks follow the whole tree.
    ensureSyntaxTree(state, state.doc.length, 5000);
    state = state.update({}).state;
    const drawn = state.facet(blockFields).flatMap((f) => allCandidates(state.field(f)).map((c) => (c as { code?: string }).code)).filter(Boolean);
    expect(drawn).toEqual([code]);
  });
});
