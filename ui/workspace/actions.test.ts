import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { OWN_WINDOW, recoveryKey, stampOf, type FakeCore } from './fake-core';

vi.mock('../lib/bridge', async () => {
  const { createFakeCore } = await import('./fake-core');
  const core = createFakeCore();
  return { invoke: core.invoke, listen: core.listen, shellCall: core.shellCall, core };
});

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import { settingsStore } from '../settings/settings.svelte';
import { site } from '../frontmatter/site-model.svelte';
import {
  activateTabByIndex, closeTab, keepMine, moveRecentVault, navigateBack, navigateForward, openFile, recentVaults, saveActive,
  switchVault, useTheirs, workspace, workspaceName, dedupeRecentVaults, setRecentVaultsOrder, vaultKey, reorderRecentVault,
} from './index';
import { prefs } from '../settings/prefs';
import { COPY_FAILED, discardRecord, recoverRecord } from './recovery';
import { answerConfirm, answerPrompt, dialogs } from '../shell/notices/state.svelte';
import { noticeKind } from '../shell/notices/texts';
import { dropFiles, installDropHandling } from './drops';
import { typesFromFolders } from '../frontmatter/content-types';
import { undo } from '@codemirror/commands';
import { reopenLostSession } from './session';
import { installEditorHost } from './editor-host';

installEditorHost();

const core = (bridge as unknown as { core: FakeCore }).core;
let vaultNo = 0;
let root = '';

/** Opens a fresh vault holding `files` (names relative to it). */
async function openVault(files: Record<string, string>) {
  root = `/sites/v${++vaultNo}`;
  for (const [name, text] of Object.entries(files)) core.files.set(`${root}/${name}`, text);
  expect(await switchVault(root)).toBe(true);
  await vi.advanceTimersByTimeAsync(0);
}

/** Types into the active entry as one edit. */
function type(text: string) {
  const path = workspace.tabs.active!;
  editor.replaceActiveText(path, (editor.currentText(path) ?? '') + text);
}

const tab = (name: string) => workspace.findTab(`${root}/${name}`)!;

installLayoutShims();

// The first editor view pays for setting up CodeMirror (styles, parser); keep that out of the timed tests.
beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
  editor.openDocument('/warm-up.md', '# warm\n\n**up**');
  editor.replaceActiveText('/warm-up.md', '# warm\n\n**up** more');
  editor.resetEditor();
}, 30_000);

beforeEach(() => {
  vi.useFakeTimers();
  core.calls.length = 0;
  core.failing.clear();
  core.endHanging();
  core.recovery.clear();
  core.recoveryBases.clear();
  settingsStore.values = { ...settingsStore.values, autosaveMs: 900 };
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
});
afterEach(() => vi.useRealTimers());

describe('autosave and dirty marks', () => {
  // Thirty edits through the real editor can take seconds on a busy machine; the timing checked is the fake clock's.
  it('saves once, 900 ms after the last keystroke of 3 s of typing', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    for (let t = 0; t < 3000; t += 100) {
      type('x');
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(tab('a.md').dirty).toBe(true);
    await vi.advanceTimersByTimeAsync(799);
    expect(core.writes(`${root}/a.md`)).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(core.writes(`${root}/a.md`)).toEqual([`A${'x'.repeat(30)}`]);
    expect(tab('a.md').dirty).toBe(false);
  }, 20_000);

  // A long note's bytes are built in slices: two saves whose slices interleave must leave the later text on disk.
  it('two saves of a long note started one after the other leave the later text on disk', async () => {
    const long = Array.from({ length: 20000 }, (_, i) => `line ${i}`).join('\n');
    await openVault({ 'a.md': long });
    await openFile(`${root}/a.md`);
    type('x');
    const first = saveActive();
    type('y');
    const second = saveActive();
    await vi.advanceTimersByTimeAsync(2000);
    await Promise.all([first, second]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(core.files.get(`${root}/a.md`)).toBe(`${long}xy`);
    expect(tab('a.md').dirty).toBe(false);
    // The second waits for the first instead of being refused for it and reading the note back to see why.
    expect(core.writes(`${root}/a.md`)).toEqual([`${long}x`, `${long}xy`]);
  }, 30_000);

  // Typing without a pause never reached the autosave, and the copy came every 10 s: a crash lost it all.
  it('keeps typing without a pause on disk every 5 s and in a recovery copy every 2 s', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    for (let t = 0; t < 6000; t += 100) {
      type('x');
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(core.writes(`${root}/a.md`)).toEqual([`A${'x'.repeat(50)}`]);
    const copies = core.calls.filter((c) => c.cmd === 'save_recovery_data').map((c) => (c.args.value as { content: string }).content);
    expect(copies).toEqual([20, 40, 60].map((n) => `A${'x'.repeat(n)}`));
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ content: `A${'x'.repeat(60)}`, reason: 'backup' });
  }, 20_000);

  it('follows the autosave setting', async () => {
    settingsStore.values = { ...settingsStore.values, autosaveMs: 2000 };
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('b');
    await vi.advanceTimersByTimeAsync(1999);
    expect(core.files.get(`${root}/a.md`)).toBe('A');
    await vi.advanceTimersByTimeAsync(1);
    expect(core.files.get(`${root}/a.md`)).toBe('Ab');
  });

  it.each([
    ['CRLF line ends', 'one\r\ntwo\r\n', 'one\r\ntwo\r\n!'],
    ['a byte-order mark and LF', '\uFEFFone\ntwo\n', '\uFEFFone\ntwo\n!'],
    ['a byte-order mark and CRLF', '\uFEFF---\r\ntitle: x\r\n---\r\nbody', '\uFEFF---\r\ntitle: x\r\n---\r\nbody!'],
  ])('a file with %s keeps them after an edit', async (_, disk, written) => {
    await openVault({ 'n.md': disk });
    await openFile(`${root}/n.md`);
    type('!');
    await vi.advanceTimersByTimeAsync(900);
    expect(core.files.get(`${root}/n.md`)).toBe(written);
  });

  it('an explicit save of a clean entry says it is already saved', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    await saveActive();
    expect(workspace.status).toBe('Already saved');
    expect(core.writes(`${root}/a.md`)).toEqual([]);
  });
});

describe('save failures', () => {
  it('keeps a recovery copy, marks the tab and says why when the disk refuses', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('b');
    core.failing.set('write_note', 'Permission denied (os error 13)');
    expect(await saveActive()).toBe(false);
    expect(workspace.status).toBe('Velk could not save this entry. Your text is still here.');
    expect(tab('a.md').saveFailed).toBe(true);
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ reason: 'save-failed', content: 'Ab', vault: root, fileName: 'a.md' });
    expect(core.calls.some((c) => c.cmd === 'save_crash_report')).toBe(true);

    core.failing.set('write_note', 'The note is locked by policy.');
    await saveActive();
    expect(workspace.status).toBe('The note is locked by policy. Your text is still here.');

    core.failing.clear();
    expect(await saveActive()).toBe(true);
    expect(tab('a.md').saveFailed).toBe(false);
    expect(core.recovery.has(`${root}/a.md`)).toBe(false);
  });

  it('says the truth when the copy fails too, and closing keeps the window and the text', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('b');
    core.failing.set('write_note', 'No space left on device (os error 28)');
    core.failing.set('save_recovery_data', 'No space left on device (os error 28)');
    expect(await saveActive()).toBe(false);
    expect(workspace.status).toBe(`Velk could not save this entry. Your text is still here. ${COPY_FAILED}`);
    expect(tab('a.md')).toMatchObject({ saveFailed: true, copyFailed: true });

    const { saveBeforeClose } = await import('./closing');
    const close = vi.fn(async () => null);
    const keepOpen = vi.fn(async () => null);
    const closing = saveBeforeClose(close, keepOpen);
    await vi.waitFor(() => expect(dialogs.confirm).not.toBeNull(), { timeout: 30_000 });
    expect(keepOpen).toHaveBeenCalledTimes(1);
    expect(dialogs.confirm?.message).toBe(`a.md could not be saved. ${COPY_FAILED}`);
    answerConfirm(false);
    await closing;
    expect(close).not.toHaveBeenCalled();
    expect(editor.currentText(`${root}/a.md`)).toBe('Ab');

    core.failing.clear();
    expect(await saveActive()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(tab('a.md')).toMatchObject({ saveFailed: false, copyFailed: false });
  });

  describe('a long note\'s recovery copies', () => {
    const long = `---\r\ntitle: Long\r\n---\r\n${'A line of a long note.\r\n'.repeat(8000)}`;
    const copies = () => core.calls.filter((c) => c.cmd === 'save_recovery_data').map((c) => c.args.value as Record<string, unknown>);

    it('hold only what changed since the version on disk, and come back whole', async () => {
      await openVault({ 'long.md': long });
      await openFile(`${root}/long.md`);
      const length = editor.currentText(`${root}/long.md`)!.length;
      type('Typed at the end.');
      await vi.advanceTimersByTimeAsync(300);
      expect(copies()).toEqual([expect.objectContaining({
        content: '', base: stampOf(long), change: { from: length, to: length, insert: 'Typed at the end.' },
      })]);
      expect(core.recovery.get(`${root}/long.md`)?.content).toBe(editor.currentText(`${root}/long.md`));

      // Once saved, the next copies are made on what was written.
      await vi.advanceTimersByTimeAsync(600);
      const written = core.files.get(`${root}/long.md`)!;
      expect(written.endsWith('Typed at the end.')).toBe(true);
      type(' More.');
      await vi.advanceTimersByTimeAsync(300);
      expect(copies().at(-1)).toMatchObject({ base: stampOf(written), change: { insert: ' More.' } });
      expect(core.recovery.get(`${root}/long.md`)?.content).toBe(editor.currentText(`${root}/long.md`));
    });

    it('hold the whole text when the file no longer holds the version they were made on', async () => {
      await openVault({ 'long.md': long });
      await openFile(`${root}/long.md`);
      core.files.set(`${root}/long.md`, 'Changed by another program.');
      type('Typed.');
      await vi.advanceTimersByTimeAsync(300);
      expect(copies().map((c) => c.content === '')).toEqual([true, false]);
      expect(core.recovery.get(`${root}/long.md`)?.content).toBe(editor.currentText(`${root}/long.md`));
    });
  });

  it('a save that ends while the user types on keeps the newer text in the copy', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('b');
    const saving = saveActive(true);
    type('c');
    expect(await saving).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(core.files.get(`${root}/a.md`)).toBe('Ab');
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ content: 'Abc' });
  });

  it('marks a file deleted outside as missing; autosave stops, an explicit save writes it back', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B' });
    await openFile(`${root}/a.md`);
    core.files.delete(`${root}/a.md`);
    core.emit('vault-changed', { renames: [], changed: [], removed: [`${root}/a.md`], bulk: false });
    expect(tab('a.md').missing).toBe(true);
    type('!');
    await vi.advanceTimersByTimeAsync(5000);
    expect(core.files.has(`${root}/a.md`)).toBe(false);
    await saveActive();
    expect(core.files.get(`${root}/a.md`)).toBe('A!');
    expect(tab('a.md').missing).toBe(false);
  });

  it.each([
    ['out of the site', 'path escapes vault', 'outside the site'],
    ['to another folder of the site', 'The folder of a.md now leads somewhere else.', 'to another folder of the site'],
  ])('a note whose folder now leads %s says so, and Ctrl+S saves it as a new note inside', async (_, refusal, where) => {
    await openVault({ 'posts/a.md': 'A' });
    await openFile(`${root}/posts/a.md`);
    type('!');
    core.failing.set('write_note', refusal);
    expect(await saveActive()).toBe(false);
    expect(workspace.status).toContain(`its folder now leads ${where}`);
    expect(noticeKind(workspace.status)).toBe('error');
    expect(tab('posts/a.md').displaced).toBeTruthy();
    expect(core.recovery.get(`${root}/posts/a.md`)).toMatchObject({ content: 'A!', reason: 'save-failed' });
    // Autosave leaves it; Ctrl+S asks where inside the site to keep it.
    type('?');
    await vi.advanceTimersByTimeAsync(5000);
    expect(core.writes(`${root}/posts/a.md`)).toEqual(['A!']);
    const saving = saveActive();
    await vi.advanceTimersByTimeAsync(0);
    expect(dialogs.prompt).toMatchObject({ title: 'Save as…', value: 'a.md' });
    answerPrompt('kept/a.md');
    expect(await saving).toBe(true);
    expect(core.calls.find((c) => c.cmd === 'recreate_note')?.args).toMatchObject({ path: `${root}/kept/a.md`, expected: 'new' });
    expect(core.files.get(`${root}/kept/a.md`)).toBe('A!?');
    expect(workspace.tabs.active).toBe(`${root}/kept/a.md`);
    expect(tab('kept/a.md')).toMatchObject({ dirty: false, displaced: undefined });
  });

  it('a save to a vanished file waits for the rename and saves under the new path', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('!');
    core.files.set(`${root}/moved.md`, core.files.get(`${root}/a.md`)!);
    core.files.delete(`${root}/a.md`);
    const saving = saveActive(true);
    await vi.advanceTimersByTimeAsync(100);
    core.emit('vault-changed', { renames: [{ from: `${root}/a.md`, to: `${root}/moved.md` }], changed: [], removed: [] });
    await vi.advanceTimersByTimeAsync(600);
    expect(await saving).toBe(true);
    expect(core.files.get(`${root}/moved.md`)).toBe('A!');
    expect(workspace.tabs.active).toBe(`${root}/moved.md`);
  });
});

describe('outside changes', () => {
  it('reloads a clean tab and keeps a dirty one whose saved copy matches the disk', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B' });
    await openFile(`${root}/a.md`);
    core.files.set(`${root}/a.md`, 'A changed');
    core.emit('vault-changed', { renames: [], changed: [`${root}/a.md`], removed: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.currentText(`${root}/a.md`)).toBe('A changed');
    expect(tab('a.md').dirty).toBe(false);
    expect(workspace.editor.conflicts).toEqual([]);
  });

  it('turns a change under unsaved edits into a conflict; each answer settles it', async () => {
    await openVault({ 'a.md': 'one\n', 'b.md': 'B' });
    await openFile(`${root}/a.md`);
    type('mine');
    core.files.set(`${root}/a.md`, 'one\ntwo\nthree\n');
    core.emit('vault-changed', { renames: [], changed: [`${root}/a.md`], removed: [] });
    await vi.advanceTimersByTimeAsync(0);
    const [conflict] = workspace.editor.conflicts;
    expect(conflict).toMatchObject({ path: `${root}/a.md`, mine: 'one\nmine', theirs: 'one\ntwo\nthree\n' });
    // Autosave does not overwrite a conflict, and the tab cannot be closed past it.
    await vi.advanceTimersByTimeAsync(2000);
    expect(core.files.get(`${root}/a.md`)).toBe('one\ntwo\nthree\n');
    await closeTab(`${root}/a.md`);
    expect(tab('a.md')).toBeDefined();

    await keepMine(conflict);
    expect(core.files.get(`${root}/a.md`)).toBe('one\nmine');
    expect(workspace.editor.conflicts).toEqual([]);

    type('!');
    core.files.set(`${root}/a.md`, 'theirs');
    core.emit('vault-changed', { renames: [], changed: [`${root}/a.md`], removed: [] });
    await vi.advanceTimersByTimeAsync(0);
    await useTheirs(workspace.editor.conflicts[0]);
    expect(editor.currentText(`${root}/a.md`)).toBe('theirs');
    expect(tab('a.md').dirty).toBe(false);
    // The text it dropped is kept, and one undo away.
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ content: 'one\nmine!', reason: 'save-failed' });
    undo(editor.editorView()!);
    expect(editor.currentText(`${root}/a.md`)).toBe('one\nmine!');
    // Saving it now writes over the version the dialog showed, which the entry knows.
    await saveActive();
    expect(core.files.get(`${root}/a.md`)).toBe('one\nmine!');
  });

  // A long note is saved by its change, which the core makes on the bytes the entry read: the same refusal.
  it.each([
    ['a note', 'one\n'],
    ['a long note', `${'A line of a long note.\n'.repeat(8000)}one\n`],
  ])('an autosave of %s never writes over what another program wrote since the entry was read', async (_, text) => {
    await openVault({ 'a.md': text });
    await openFile(`${root}/a.md`);
    type(' MINE');
    // Appended outside 800 ms after the last key; the watcher has not told yet.
    await vi.advanceTimersByTimeAsync(800);
    core.files.set(`${root}/a.md`, `${text}\nOUTSIDE\n`);
    await vi.advanceTimersByTimeAsync(3000);
    expect(core.files.get(`${root}/a.md`)).toBe(`${text}\nOUTSIDE\n`);
    expect(workspace.editor.conflicts).toMatchObject([{ mine: `${text} MINE`, theirs: `${text}\nOUTSIDE\n` }]);
    expect(tab('a.md').dirty).toBe(true);
  });

  it('a long note is saved by what changed in it, in its own line breaks, and whole when that cannot be', async () => {
    const long = `\uFEFF---\r\ntitle: Long\r\n---\r\n${'A line of a long note.\r\n'.repeat(8000)}`;
    await openVault({ 'long.md': long });
    await openFile(`${root}/long.md`);
    type('Typed.\nTwo.');
    await saveActive();
    expect(core.calls.filter((c) => c.cmd.startsWith('write_note')).map((c) => c.cmd)).toEqual(['write_note_change']);
    expect(core.calls.find((c) => c.cmd === 'write_note_change')!.args).toMatchObject({ content: 'Typed.\nTwo.', crlf: true, bom: true });
    expect(core.files.get(`${root}/long.md`)).toBe(`${long}Typed.\r\nTwo.`);
    expect(tab('long.md').dirty).toBe(false);

    // The core could not make the change: the whole text goes, and the next change is made on it.
    core.failing.set('write_note_change', 'the change does not fit the text');
    type(' Three.');
    await saveActive();
    expect(core.files.get(`${root}/long.md`)).toBe(`${long}Typed.\r\nTwo. Three.`);
    expect(core.calls.filter((c) => c.cmd.startsWith('write_note')).map((c) => c.cmd)).toEqual(['write_note_change', 'write_note_change', 'write_note']);
    core.failing.delete('write_note_change');
    type(' Four.');
    await saveActive();
    expect(core.calls.filter((c) => c.cmd.startsWith('write_note')).at(-1)).toMatchObject({ cmd: 'write_note_change', args: { content: ' Four.' } });
    expect(core.files.get(`${root}/long.md`)).toBe(`${long}Typed.\r\nTwo. Three. Four.`);
  });

  it('a note renamed outside keeps its tab and edits under the new path', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B' });
    await openFile(`${root}/b.md`);
    await openFile(`${root}/a.md`);
    type('!');
    core.files.set(`${root}/z.md`, 'A');
    core.files.delete(`${root}/a.md`);
    core.emit('vault-changed', { renames: [{ from: `${root}/a.md`, to: `${root}/z.md` }], changed: [], removed: [] });
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.tabs.active).toBe(`${root}/z.md`);
    expect(editor.currentText(`${root}/z.md`)).toBe('A!');
    expect(tab('z.md').dirty).toBe(true);
  });
});

describe('recovery offers', () => {
  const record = (vault: string, path: string, content: string, timestamp = new Date().toISOString()) => ({
    timestamp, originalPath: path, vault, content, fileName: path.split('/').pop(), reason: 'backup',
  });

  it('offers differing copies, drops matching ones, keeps other vaults\' and reports gone files', async () => {
    const base = `/sites/v${vaultNo + 1}`;
    core.recovery.set('x', record('/elsewhere', '/elsewhere/x.md', 'X'));
    core.recovery.set(`${base}/same.md`, record(base, `${base}/same.md`, 'same\r\n'));
    core.recovery.set(`${base}/edited.md`, record(base, `${base}/edited.md`, 'unsaved words'));
    core.recovery.set(`${base}/blank.md`, record(base, `${base}/blank.md`, '  '));
    await openVault({ 'same.md': 'same\n', 'edited.md': 'saved words' });
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.editor.recovery.map((r) => r.originalPath)).toEqual([`${root}/edited.md`]);
    expect([...core.recovery.keys()].sort()).toEqual([`${root}/edited.md`, 'x']);

    await recoverRecord(workspace.editor.recovery[0], (p) => openFile(p));
    expect(editor.currentText(`${root}/edited.md`)).toBe('unsaved words');
    expect(workspace.status).toBe('Recovered edited.md. Undo to keep the saved version.');
    expect(workspace.editor.recovery).toEqual([]);
  });

  it('says which backups were kept when their files are gone, and recovering one writes it back', async () => {
    const base = `/sites/v${vaultNo + 1}`;
    for (const n of [1, 2, 3, 4, 5]) core.recovery.set(`g${n}`, record(base, `${base}/g${n}.md`, `G${n}`));
    await openVault({ 'here.md': 'x' });
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.status).toBe('Old backups kept for g1.md, g2.md, g3.md and 2 more, whose files have since moved or gone.');

    const gone = record(root, `${root}/g1.md`, 'G1');
    await recoverRecord(gone as never, (p) => openFile(p));
    expect(core.files.get(`${root}/g1.md`)).toBe('G1');
    expect(workspace.status).toBe('Restored g1.md, which was no longer on disk.');
    expect(core.recovery.has('g1')).toBe(true);
  });

  it('offers each window\'s copy of one note, and recovering one makes it this window\'s', async () => {
    const base = `/sites/v${vaultNo + 1}`;
    const path = `${base}/a.md`;
    core.recovery.set(recoveryKey(path, '300-1'), { ...record(base, path, 'saved\nfrom window B\n'), window: '300-1' });
    core.recovery.set(recoveryKey(path, '200-1'), { ...record(base, path, 'saved\nfrom window A\n'), window: '200-1' });
    await openVault({ 'a.md': 'saved\n' });
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.editor.recovery.map((r) => [r.content, r.disk])).toEqual([
      ['saved\nfrom window B\n', 'saved\n'], ['saved\nfrom window A\n', 'saved\n'],
    ]);

    await recoverRecord(workspace.editor.recovery[0], (p) => openFile(p));
    await vi.advanceTimersByTimeAsync(0);
    expect(editor.currentText(path)).toBe('saved\nfrom window B\n');
    expect(core.recovery.get(path)).toMatchObject({ content: 'saved\nfrom window B\n', window: OWN_WINDOW });
    expect(core.recovery.has(recoveryKey(path, '300-1'))).toBe(false);

    discardRecord(workspace.editor.recovery[0]);
    await vi.advanceTimersByTimeAsync(0);
    expect(core.recovery.has(recoveryKey(path, '200-1'))).toBe(false);
    expect(core.recovery.has(path)).toBe(true);
  });

  it('backs up a dirty entry that a failed save leaves behind when all are saved', async () => {
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('b');
    core.failing.set('write_note', 'x (os error 5)');
    core.failing.set('path_exists', 'no');
    const { saveAllDirty } = await import('./saving');
    await saveAllDirty();
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ content: 'Ab' });
  });
});

describe('a page loaded after its process died', () => {
  it('reopens the vault and tabs the page had and offers its recovery copies', async () => {
    const base = `/sites/v${++vaultNo}`;
    core.files.set(`${base}/a.md`, 'A');
    core.files.set(`${base}/b.md`, 'B');
    core.recovery.set(`${base}/b.md`, { originalPath: `${base}/b.md`, vault: base, content: 'B typed', fileName: 'b.md', reason: 'backup', timestamp: new Date().toISOString() });
    core.shellAnswers.set('page.lostSession', () => ({
      vault: base, tabs: [{ path: `${base}/b.md`, kind: 'markdown' }, { path: `${base}/a.md`, kind: 'markdown' }], active: `${base}/b.md`,
    }));
    expect(await reopenLostSession()).toBe(true);
    await vi.advanceTimersByTimeAsync(0);
    expect(workspace.vault.contentRoot).toBe(base);
    expect(workspace.tabs.list.map((t) => t.path)).toEqual(expect.arrayContaining([`${base}/a.md`, `${base}/b.md`]));
    expect(workspace.tabs.active).toBe(`${base}/b.md`);
    expect(workspace.editor.recovery.map((r) => r.content)).toEqual(['B typed']);

    core.shellAnswers.set('page.lostSession', () => null);
    expect(await reopenLostSession()).toBe(false);
    core.shellAnswers.clear();
  });
});

describe('stamping the modified date on save', () => {
  afterEach(() => {
    site.contentTypes = [];
    settingsStore.values = { ...settingsStore.values, stampModifiedOnSave: false };
  });

  it('sets the collection\'s modified field to today in the written text, the buffer and the index, undone in one step', async () => {
    const before = '---\ntitle: A\nupdatedDate: 2020-01-01\n---\nBody\n';
    await openVault({ 'posts/a.md': before });
    site.contentTypes = [{ ...typesFromFolders(['posts'])[0], modifiedField: 'updatedDate' }];
    const path = `${root}/posts/a.md`;
    workspace.vault.notesIndex = [{ path, relPath: 'posts/a.md', folder: 'posts', name: 'a.md', modifiedMs: 0, frontmatter: { title: 'A', updatedDate: '2020-01-01' } }];
    await openFile(path);
    settingsStore.values = { ...settingsStore.values, stampModifiedOnSave: true };
    type('x');
    await saveActive();

    const now = new Date();
    const today = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
    const stamped = `---\ntitle: A\nupdatedDate: ${today}\n---\nBody\nx`;
    expect(core.writes(path)).toEqual([stamped]);
    expect(editor.currentText(path)).toBe(stamped);
    expect(tab('posts/a.md').dirty).toBe(false);
    expect(workspace.noteMeta(path)?.frontmatter.updatedDate).toBe(today);
    undo(editor.editorView()!);
    expect(editor.currentText(path)).toBe(`${before}x`);

    // Saved again the same day, the field is left as it is.
    type('y');
    await saveActive();
    expect(core.writes(path).at(-1)).toBe(`${before}xy`.replace('2020-01-01', today));
  });

  it('leaves the entry alone with the setting off', async () => {
    await openVault({ 'posts/a.md': '---\nupdatedDate: 2020-01-01\n---\n' });
    site.contentTypes = [{ ...typesFromFolders(['posts'])[0], modifiedField: 'updatedDate' }];
    await openFile(`${root}/posts/a.md`);
    type('x');
    await saveActive();
    expect(core.writes(`${root}/posts/a.md`)).toEqual(['---\nupdatedDate: 2020-01-01\n---\nx']);
  });
});

describe('closing the window', () => {
  it('saves dirty entries first, and backs up what a stuck save still holds after 5 s', async () => {
    const { saveBeforeClose } = await import('./closing');
    await openVault({ 'a.md': 'A' });
    await openFile(`${root}/a.md`);
    type('1');
    const close = vi.fn(async () => null);
    await saveBeforeClose(close);
    expect(core.files.get(`${root}/a.md`)).toBe('A1');
    expect(close).toHaveBeenCalledTimes(1);

    type('2');
    core.hanging.add('write_note');
    const closing = saveBeforeClose(close);
    await vi.advanceTimersByTimeAsync(4999);
    expect(close).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    await closing;
    expect(close).toHaveBeenCalledTimes(2);
    expect(core.recovery.get(`${root}/a.md`)).toMatchObject({ reason: 'backup', content: 'A12' });
  });

  it('writes a preference changed a moment before, ahead of letting the window go', async () => {
    const { saveBeforeClose } = await import('./closing');
    await openVault({ 'a.md': 'A' });
    core.calls.length = 0;
    void prefs.patchPrefs({ wordGoals: { here: { 'a.md': 500 } } });
    const close = vi.fn(async () => {
      core.calls.push({ cmd: 'close', args: {} });
      return null;
    });
    await saveBeforeClose(close);
    const order = core.calls.map((c) => c.cmd).filter((cmd) => cmd === 'prefs_set' || cmd === 'close');
    expect(order).toEqual(['prefs_set', 'close']);
    expect(core.calls.find((c) => c.cmd === 'prefs_set')?.args.value).toEqual({ wordGoals: { here: { 'a.md': 500 } } });
  });
});

describe('tabs and history', () => {
  it('opens one tab per path, moves back and forward, and activates by index', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B', 'c.md': 'C', 'd.md': 'D' });
    for (const n of ['a', 'b', 'c']) await openFile(`${root}/${n}.md`);
    await openFile(`${root}/b.md`);
    expect(workspace.tabs.list.map((t) => t.name)).toEqual(['a', 'b', 'c']);
    await openFile(`${root}/c.md`);
    await navigateBack();
    expect(workspace.tabs.active).toBe(`${root}/b.md`);
    await navigateForward();
    expect(workspace.tabs.active).toBe(`${root}/c.md`);
    await navigateBack();
    await openFile(`${root}/d.md`);
    expect(workspace.tabs.navFwd).toEqual([]);
    activateTabByIndex(9);
    expect(workspace.tabs.active).toBe(`${root}/d.md`);
    activateTabByIndex(2);
    expect(workspace.tabs.active).toBe(`${root}/b.md`);
  });

  it('refuses a file outside the vault and reports a read failure', async () => {
    await openVault({ 'a.md': 'A' });
    expect(await openFile('/elsewhere/x.md')).toBe(false);
    expect(workspace.status).toBe('That file is not in the current vault');
    expect(await openFile(`${root}/nope.md`)).toBe(false);
    expect(workspace.status).toMatch(/^Cannot open file: /);
    expect(workspace.tabs.list).toEqual([]);
  });

  it('closing a dirty tab writes it first and activates the tab at its place', async () => {
    await openVault({ 'a.md': 'A', 'b.md': 'B', 'c.md': 'C' });
    for (const n of ['a', 'b', 'c']) await openFile(`${root}/${n}.md`);
    activateTabByIndex(2);
    type('!');
    await closeTab(`${root}/b.md`);
    expect(core.files.get(`${root}/b.md`)).toBe('B!');
    expect(workspace.tabs.active).toBe(`${root}/c.md`);
  });

  it.each([
    { shown: true, types: true, view: 'dashboard' },
    { shown: false, types: true, view: 'editor' },
    { shown: true, types: false, view: 'editor' },
  ])('closing the last tab opens the dashboard only when it is shown and there are content types: $view', async ({ shown, types, view }) => {
    settingsStore.values = { ...settingsStore.values, showDashboard: shown, defaultView: 'editor' };
    await openVault({ 'posts/a.md': 'A', 'posts/b.md': 'B' });
    expect(site.contentTypes.length).toBeGreaterThan(0);
    if (!types) site.contentTypes = [];
    const [a, b] = [`${root}/posts/a.md`, `${root}/posts/b.md`];
    await openFile(a);
    await openFile(b);
    workspace.panels.view = 'editor';
    await closeTab(b);
    expect(workspace.panels.view).toBe('editor');
    await closeTab(a);
    expect(workspace.tabs.active).toBeNull();
    expect(workspace.panels.view).toBe(view);
  });
});

describe('recent vaults', () => {
  it('keeps 24, appends new ones, leaves known ones in place and names a content root after its site', async () => {
    await openVault({ 'a.md': 'A' });
    const first = root;
    for (let i = 0; i < 24; i++) await openVault({ 'a.md': 'A' });
    const list = recentVaults();
    expect(list).toHaveLength(24);
    expect(list).not.toContain(first);
    await switchVault(list[3]);
    expect(recentVaults()).toEqual(list);
    expect(workspaceName('/home/me/site/src/content')).toBe('site');
    expect(workspaceName('/content/src')).toBe('src');
  });

  it('moves a recent vault one place up or down, never past the ends', async () => {
    await openVault({ 'a.md': 'A' });
    await openVault({ 'a.md': 'A' });
    const before = recentVaults();
    const last = before.length - 1;
    moveRecentVault(before[last], -1);
    expect(recentVaults().slice(-2)).toEqual([before[last], before[last - 1]]);
    moveRecentVault(before[last - 1], 1);
    moveRecentVault(recentVaults()[0], -1);
    expect(recentVaults()[0]).toBe(before[0]);
    expect(recentVaults().slice(-2)).toEqual([before[last], before[last - 1]]);
  });

  it('moves a recent vault from one index to another, ignoring indexes outside the list', async () => {
    await setRecentVaultsOrder(['/r/a', '/r/b', '/r/c']);
    reorderRecentVault(2, 0);
    expect(recentVaults()).toEqual(['/r/c', '/r/a', '/r/b']);
    reorderRecentVault(0, 3);
    reorderRecentVault(-1, 1);
    reorderRecentVault(1, 1);
    expect(recentVaults()).toEqual(['/r/c', '/r/a', '/r/b']);
  });
});

describe('merging recent vaults at start', () => {
  it('keeps the first of each content root in its place and moves a nickname to it', async () => {
    await setRecentVaultsOrder(['/s/a', '/s/b/src/content', '/s/c', '/s/b', '/s/b-copy']);
    await prefs.patchPrefs({ workspaceNicknames: { [vaultKey('/s/b')]: 'Blog' } }, { now: true });
    core.contentRoots.set('/s/b', '/s/b/src/content').set('/s/b-copy', '/s/b/src/content');
    try {
      expect(await dedupeRecentVaults()).toBe(2);
    } finally {
      core.contentRoots.clear();
    }
    expect(recentVaults()).toEqual(['/s/a', '/s/b/src/content', '/s/c']);
    expect(workspaceName('/s/b/src/content')).toBe('Blog');
    expect(JSON.parse(localStorage.getItem('velk.recentVaults')!)).toEqual(recentVaults());
  });

  it('keeps two folders that differ only in letter case apart', async () => {
    await setRecentVaultsOrder(['/x/Site', '/x/site']);
    expect(await dedupeRecentVaults()).toBe(0);
    expect(recentVaults()).toEqual(['/x/Site', '/x/site']);
  });

  it('changes nothing when no two entries meet or a root cannot be resolved', async () => {
    await setRecentVaultsOrder(['/s/x', '/s/y']);
    core.failing.set('resolve_content_root', 'gone');
    const before = core.calls.length;
    expect(await dedupeRecentVaults()).toBe(0);
    expect(recentVaults()).toEqual(['/s/x', '/s/y']);
    expect(core.calls.slice(before).some((c) => c.cmd === 'prefs_set')).toBe(false);
  });
});

describe('dropping files on the editor', () => {
  it.each([
    ['two entries open the first and ask for one at a time', ['b.md', 'a.md'], 'b.md', 'Opened b.md; drop one entry at a time'],
    ['one entry opens quietly', ['a.md'], 'a.md', ''],
    ['a folder is refused', ['folder'], null, 'Only images and entries can be dropped here'],
    ['an entry with another file is refused', ['a.md', 'notes.txt'], null, 'Only images and entries can be dropped here'],
    ['an image needs an open entry', ['pic.PNG', 'a.md'], null, 'Open an entry before dropping images'],
  ])('%s', async (_, names, opened, status) => {
    await openVault({ 'a.md': 'A', 'b.md': 'B' });
    workspace.status = '';
    await dropFiles(names.map((n) => `${root}/${n}`));
    expect(workspace.tabs.active).toBe(opened && `${root}/${opened}`);
    expect(workspace.status).toBe(status);
  });

  it('acts on the shell event only over the editor area', async () => {
    await openVault({ 'a.md': 'A' });
    const stop = installDropHandling();
    document.body.innerHTML += '<main data-drop-zone="editor"><p id="in"></p></main><aside id="out"></aside>';
    const at = (id: string) => (document.elementFromPoint = () => document.getElementById(id));
    try {
      at('out');
      core.emit('files-dropped', { paths: [`${root}/a.md`], x: 5, y: 5 });
      await vi.advanceTimersByTimeAsync(0);
      expect(workspace.tabs.active).toBeNull();
      at('in');
      core.emit('files-dropped', { paths: [`${root}/a.md`], x: 5, y: 5 });
      await vi.advanceTimersByTimeAsync(0);
      expect(workspace.tabs.active).toBe(`${root}/a.md`);
    } finally {
      stop();
    }
  });
});
