import { beforeAll, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

// The in-memory core; the notes index answers only when a test lets it.
vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import { settingsStore } from '../settings/settings.svelte';
import type { Node, NoteMeta } from '../lib/records';
import { loadVault, openFile, workspace } from './index';

const { core, answers } = bridge as unknown as {
  core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown>;
};

installLayoutShims();

beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
});

let vaultNo = 0;

/** A vault of two notes whose listing comes at once and whose notes index waits until `index` is called. */
function slowIndexVault() {
  const root = `/sites/staged${++vaultNo}`;
  const notes = ['guide.md', 'intro.md'];
  for (const name of notes) core.files.set(`${root}/${name}`, `---\ntitle: ${name} title\n---\n\nText.\n`);
  const tree: Node[] = notes.map((name) => ({ name, path: `${root}/${name}`, isDir: false, kind: 'markdown', modifiedMs: 0, createdMs: 0 }));
  answers.set('list_vault', () => tree);
  let index: (notes: NoteMeta[]) => void = () => {};
  answers.set('scan_notes', () => new Promise<NoteMeta[]>((resolve) => (index = resolve)));
  const meta = notes.map((name) => ({
    path: `${root}/${name}`, relPath: name, folder: '', name, modifiedMs: 0, frontmatter: { title: `${name} title` },
  }));
  return { root, index: () => index(meta) };
}

describe('opening a vault draws its tree before the notes index is in', () => {
  it.each([
    { defaultView: 'editor', clickedMeanwhile: false, during: 'editor', after: 'editor' },
    // The dashboard says it is loading until the site model is in, then shows the site's collections.
    { defaultView: 'dashboard', clickedMeanwhile: false, during: 'dashboard', after: 'dashboard' },
    // An entry clicked in the tree meanwhile opens once the index and the site model are in, in the editor.
    { defaultView: 'dashboard', clickedMeanwhile: true, during: 'dashboard', after: 'editor' },
  ] as const)('default view $defaultView, entry clicked meanwhile: $clickedMeanwhile', async ({ defaultView, clickedMeanwhile, during, after }) => {
    await settingsStore.update({ defaultView, showDashboard: true });
    const vault = slowIndexVault();
    let atTree: { root: string | null; rows: number; loading: boolean; indexing: boolean } | null = null;
    const opened = loadVault(vault.root, {
      onTree: () => {
        atTree = {
          root: workspace.vault.contentRoot, rows: workspace.vault.tree.length,
          loading: workspace.vault.vaultLoading, indexing: workspace.vault.indexLoading,
        };
      },
    });
    await vi.waitFor(() => expect(atTree).not.toBeNull(), { timeout: 30_000 });
    expect(atTree).toEqual({ root: vault.root, rows: 2, loading: false, indexing: true });
    // Titles come from the index: until it is in, entries go by their file names.
    expect(workspace.displayTitle(`${vault.root}/guide.md`, 'guide.md')).toBe('guide.md');

    const clicked = clickedMeanwhile ? openFile(`${vault.root}/guide.md`) : Promise.resolve(true);
    await Promise.resolve();
    expect(workspace.panels.view).toBe(during);
    expect(workspace.tabs.active).toBeNull();

    vault.index();
    await opened;
    expect(await clicked).toBe(true);
    expect(workspace.vault.indexLoading).toBe(false);
    expect(workspace.displayTitle(`${vault.root}/guide.md`, 'guide.md')).toBe('guide.md title');
    expect(workspace.panels.view).toBe(after);
    if (clickedMeanwhile) {
      expect(workspace.tabs.active).toBe(`${vault.root}/guide.md`);
      expect(workspace.findTab(`${vault.root}/guide.md`)?.name).toBe('guide.md title');
    }
  });
});

describe('an entry clicked at start opens once the vault is in', () => {
  // The click focuses its tree row; meanwhile the person may open the command palette and type into it.
  it.each([
    { focusMeanwhile: 'none', focusAfter: 'editor' },
    { focusMeanwhile: 'palette', focusAfter: 'palette' },
  ] as const)('focus taken meanwhile: $focusMeanwhile', async ({ focusMeanwhile, focusAfter }) => {
    await settingsStore.update({ defaultView: 'editor', showDashboard: true });
    const row = document.body.appendChild(document.createElement('button'));
    const palette = document.body.appendChild(document.createElement('input'));
    try {
      const vault = slowIndexVault();
      let tree = false;
      const opened = loadVault(vault.root, { onTree: () => (tree = true) });
      await vi.waitFor(() => expect(tree).toBe(true), { timeout: 30_000 });
      row.focus();
      const clicked = openFile(`${vault.root}/guide.md`);
      if (focusMeanwhile === 'palette') palette.focus();

      vault.index();
      await opened;
      expect(await clicked).toBe(true);
      expect(workspace.tabs.active).toBe(`${vault.root}/guide.md`);
      const focused = document.activeElement;
      expect(focused === palette ? 'palette' : editor.editorView()!.dom.contains(focused) ? 'editor' : focused?.tagName).toBe(focusAfter);
    } finally {
      row.remove();
      palette.remove();
    }
  });
});
