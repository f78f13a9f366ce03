import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from '../workspace/fake-core';

vi.mock('../lib/bridge', async () => {
  const { createFakeCore } = await import('../workspace/fake-core');
  const core = createFakeCore();
  return { invoke: (cmd: string, args?: Record<string, unknown>) => core.invoke(cmd, args), listen: core.listen, shellCall: async () => null, core };
});

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import { openFile, switchVault, workspace } from '../workspace';
import { loadReplaceFiles, undoReplacements, writeReplacements, BREAKS_FRONTMATTER, CHANGED_AFTER_PREVIEW } from './replace-files';
import { matchKey } from './replace-plan';
import { DEFAULT_FIND_OPTIONS } from './replace';

const core = (bridge as unknown as { core: FakeCore }).core;
let vaultNo = 0;

async function openVault(files: Record<string, string>): Promise<string> {
  const root = `/sites/r${++vaultNo}`;
  for (const [name, text] of Object.entries(files)) core.files.set(`${root}/${name}`, text);
  expect(await switchVault(root)).toBe(true);
  return root;
}

/** Plans replacing `find` with `replace` over the notes as read now, leaving out the matches `skip` names. */
async function plan(find: string, replace: string, skip: (path: string, from: number) => boolean = () => false) {
  const matcher = (await loadReplaceFiles())!;
  const answer = (await matcher.find(find, DEFAULT_FIND_OPTIONS))!;
  const excluded = new Set(answer.files.flatMap((f) => f.starts.filter((from) => skip(f.path, from)).map((from) => matchKey(f.path, from))));
  return matcher.plan(answer.id, excluded, replace, false);
}

describe('site-wide replace on disk', () => {
  beforeAll(() => installLayoutShims());
  beforeEach(() => {
    core.calls.splice(0);
    document.body.innerHTML = '<div id="host"></div>';
    editor.mountEditor(document.getElementById('host')!);
  });

  it('writes the chosen matches, leaves changed and broken files alone, and undo restores every byte', async () => {
    const root = await openVault({
      'a.md': '\uFEFFcat and cat\r\n',
      'b.md': 'one cat\n',
      'c.md': '---\ntitle: cat\n---\nbody\n',
      'd.md': 'cat outside\n',
    });
    const { changes, count } = await plan('cat', 'dog]', (path, from) => path.endsWith('a.md') && from > 1);
    expect(count).toBe(4);
    // "title: dog]" still reads as YAML; an opened flow sequence does not.
    const broken = changes.map((c) => (c.relPath === 'c.md' ? { ...c, after: c.before.replace('title: cat', 'title: [cat') } : c));
    core.files.set(`${root}/d.md`, 'cat outside, edited elsewhere\n');

    const result = await writeReplacements(broken);
    expect(result.written.map((c) => c.relPath)).toEqual(['a.md', 'b.md']);
    expect(result.skipped).toEqual([
      { relPath: 'c.md', reason: BREAKS_FRONTMATTER },
      { relPath: 'd.md', reason: CHANGED_AFTER_PREVIEW },
    ]);
    expect(core.files.get(`${root}/a.md`)).toBe('\uFEFFdog] and cat\r\n');
    expect(core.files.get(`${root}/b.md`)).toBe('one dog]\n');

    core.files.set(`${root}/b.md`, 'changed again\n');
    const back = await undoReplacements(result.written);
    expect(back.written.map((c) => c.relPath)).toEqual(['a.md']);
    expect(back.skipped).toEqual([{ relPath: 'b.md', reason: CHANGED_AFTER_PREVIEW }]);
    expect(core.files.get(`${root}/a.md`)).toBe('\uFEFFcat and cat\r\n');
  });

  it('saves unsaved entries before reading, and reloads an open tab that was rewritten', async () => {
    const root = await openVault({ 'n.md': 'hello world\n' });
    await openFile(`${root}/n.md`);
    editor.replaceActiveText(`${root}/n.md`, 'hello world, edited\n');
    const { changes } = await plan('world', 'there');
    expect(changes[0].before).toBe('hello world, edited\n');
    await writeReplacements(changes);
    expect(editor.currentText(`${root}/n.md`)).toBe('hello there, edited\n');
    expect(workspace.findTab(`${root}/n.md`)?.dirty).toBe(false);
  });
});
