import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';

vi.mock('../lib/bridge', async () => (await import('../site/fake-commands')).createFakeCommands());

import type { Preview, Theme } from '../lib/records';
import { dialogContent, previewIntro, previewLists, previewNotes, progress, type Note } from './dialog-model';
import { themeDescription, themeOptions, updatesButton, updatesDescription, type RowsState } from './rows-model';
import { resetThemeUpdate, themeUpdate } from './store.svelte';
import ThemeUpdateDialog from './ThemeUpdateDialog.svelte';

const THEME: Theme = { id: 'demo', name: 'Demo', source: { kind: 'github', repo: 'o/demo' }, version: '1.0.0', foundBy: 'manifest' };

function preview(more: Partial<Preview> = {}): Preview {
  return {
    theme: 'Demo', from: '1.0.0', to: '1.1.0', hasBase: true, added: [], updated: [], merged: [], carried: [],
    replaced: [], removed: [], kept: [], settings: { carried: [], notCarried: [], blocks: [] }, depsKept: [],
    uncommitted: [], ...more,
  };
}

const files = (n: number) => Array.from({ length: n }, (_, i) => `src/f${i}.astro`);
const noteText = (note: Note) => note.runs.map((r) => (r.code ? `\`${r.text}\`` : r.text)).join('');
const AFTER = " Velk stops the preview, updates the theme's files, installs, and builds the site. The update is committed only if the build passes, and Undo stays until you publish.";

describe('the preview sentences', () => {
  it.each([
    [0, 0, 'Your posts, pages, and images stay as they are.'],
    [1, 0, 'Your posts, pages, and images stay as they are, and 1 setting carries across into the new version.'],
    [0, 1, 'Your posts, pages, and images stay as they are, and 1 setting carries across into the new version.'],
    [2, 1, 'Your posts, pages, and images stay as they are, and 3 settings carry across into the new version.'],
  ])('%i carried values and %i blocks', (values, blocks, first) => {
    const p = preview({ settings: { carried: files(values), notCarried: [], blocks: files(blocks) } });
    expect(previewIntro(p)).toBe(first + AFTER);
  });

  it.each<[string, Partial<Preview>, string[]]>([
    ['nothing to note', {}, []],
    ['no base', { hasBase: false }, [
      "Velk has no copy of Demo 1.0.0 to compare against this time, so it cannot tell your own edits to theme files from the theme's changes, and any theme file that differs is replaced. The commit before the update keeps your versions.",
    ]],
    ['one replaced file', { replaced: files(1) }, [
      '1 theme file you changed could not be merged with the new version and is replaced. The commit before the update keeps your version.',
    ]],
    ['two replaced files', { replaced: files(2) }, [
      '2 theme files you changed could not be merged with the new version and are replaced. The commit before the update keeps your versions.',
    ]],
    ['one uncommitted file', { uncommitted: files(1) }, [
      'Unpublished changes to 1 of these files are committed first, as "Before theme update".',
    ]],
    ['settings left behind', {
      settings: {
        carried: [], blocks: [],
        notCarried: [{ key: 'SITE_URL', reason: 'gone' }, { key: 'TOC', reason: 'kind' }, { key: '[HEAD]', reason: 'overlap' }, { key: 'X', reason: 'odd' }],
      },
    }, [
      '4 settings cannot carry across: `SITE_URL` (no longer in the new version), `TOC` (holds a different kind of value now), `[HEAD]` (shares lines with another setting), `X` (odd).',
    ]],
    ['everything at once', { hasBase: false, replaced: files(3), uncommitted: files(3), settings: { carried: [], blocks: [], notCarried: [{ key: 'A', reason: 'gone' }] } }, [
      'Velk has no copy',
      '3 theme files you changed',
      '1 setting cannot carry across: `A` (no longer in the new version).',
      'Unpublished changes to 3 of these files',
    ]],
  ])('%s', (_, more, expected) => {
    const notes = previewNotes(preview(more)).map(noteText);
    expect(notes).toHaveLength(expected.length);
    notes.forEach((text, i) => expect(text.startsWith(expected[i])).toBe(true));
  });

  it('lists the non-empty file groups in their order, settings last', () => {
    const p = preview({
      removed: ['src/old.txt'], added: ['src/new.astro'], updated: ['src/a.astro', 'src/b.astro'], depsKept: ['left-pad'],
      settings: { carried: ['SITE_URL'], notCarried: [], blocks: ['[HEAD]'] },
    });
    expect(previewLists(p).map((l) => [l.label, l.items.length])).toEqual([
      ['Theme files updated', 2],
      ['New theme files', 1],
      ['Removed, since the new version dropped them', 1],
      ['Your own dependencies kept', 1],
      ['Settings carried across', 2],
    ]);
  });

  it('marks the steps before the running one done', () => {
    expect(progress('building').map((s) => s.state)).toEqual(['done', 'done', 'now', 'todo']);
  });
});

describe('the dialog component', () => {
  beforeEach(() => {
    resetThemeUpdate();
    themeUpdate.theme = THEME;
  });
  afterEach(() => cleanup());

  const show = (step: typeof themeUpdate.step, more: Partial<typeof themeUpdate> = {}) => {
    Object.assign(themeUpdate, { open: true, step, ...more });
    flushSync();
  };

  it('is a modal dialog labelled "Theme update" that draws the preview with its buttons, primary last', () => {
    const { container, getByRole } = render(ThemeUpdateDialog);
    expect(container.querySelector('.vk-tu-box')).toBeNull();
    show('preview', { preview: preview({ updated: ['src/a.astro'], settings: { carried: [], notCarried: [{ key: 'K', reason: 'gone' }], blocks: [] } }) });
    const dialog = getByRole('dialog', { name: 'Theme update' });
    expect(dialog.getAttribute('aria-modal')).toBe('true');
    expect(dialog.querySelector('.vk-tu-title')!.textContent).toBe('Update Demo 1.0.0 to 1.1.0');
    expect(dialog.querySelector('.vk-tu-warn code')!.textContent).toBe('K');
    expect(dialog.querySelector('.vk-tu-list summary')!.textContent!.replace(/\s+/g, ' ').trim()).toBe('Theme files updated 1');
    const buttons = [...dialog.querySelectorAll('.vk-tu-actions button')];
    expect(buttons.map((b) => [b.textContent, b.classList.contains('vk-tu-primary')])).toEqual([['Cancel', false], ['Update to 1.1.0', true]]);
  });

  it('shows an error as text, never as markup', () => {
    const { container } = render(ThemeUpdateDialog);
    show('failed', { error: '<img src=x onerror=alert(1)> build failed', failedAt: 'building', failedAfterWrite: true });
    const pre = container.querySelector('pre.vk-tu-error')!;
    expect(pre.textContent).toBe('<img src=x onerror=alert(1)> build failed');
    expect(container.querySelector('img')).toBeNull();
  });

  it.each([
    ['preview', 'Escape', 'idle', false],
    ['preparing', 'Escape', 'idle', false],
    ['building', 'Escape', 'building', true],
    ['undoing', 'Escape', 'undoing', true],
    ['preview', 'backdrop', 'idle', false],
    ['preparing', 'backdrop', 'preparing', true],
    ['writing', 'backdrop', 'writing', true],
    ['done', 'backdrop', 'done', false],
  ] as const)('in %s, %s leaves the step %s and the dialog open: %s', async (step, how, after, open) => {
    const { container } = render(ThemeUpdateDialog);
    show(step, { preview: preview(), applied: { before: 'a', touched: [], added: [], theme: 'Demo', to: '1.1.0' } });
    const other = vi.fn();
    window.addEventListener('keydown', other);
    if (how === 'Escape') await fireEvent.keyDown(document.body, { key: 'Escape' });
    else await fireEvent.click(container.querySelector('.vk-tu-backdrop')!);
    window.removeEventListener('keydown', other);
    expect(themeUpdate.step).toBe(after);
    expect(themeUpdate.open).toBe(open);
    if (how === 'Escape') expect(other).not.toHaveBeenCalled();
  });

  it('does not close on a click inside the box', async () => {
    const { container } = render(ThemeUpdateDialog);
    show('preview', { preview: preview() });
    await fireEvent.click(container.querySelector('.vk-tu-title')!);
    expect(themeUpdate.open).toBe(true);
  });
});

describe('the settings rows', () => {
  const base: RowsState = { theme: THEME, latest: null, checking: false, checkError: '', applied: null, committed: false, step: 'idle' };
  const applied = { before: 'a', touched: [], added: [], theme: 'Demo', to: '1.1.0' };

  it.each<[string, Partial<RowsState>, string, string]>([
    ['applied and committed', { applied, committed: true, step: 'done' }, 'Updated to 1.1.0. Undo stays until you publish.', 'Undo update'],
    ['applied, not finished', { applied, step: 'failed', latest: { current: '1.0.0', latest: '1.1.0', newer: true } },
      'The update to 1.1.0 is in the site, uncommitted, since it did not finish.', 'Undo update'],
    ['applied while building', { applied, step: 'building', latest: { current: '1.0.0', latest: '1.1.0', newer: true } },
      'Demo 1.1.0 is out. Your posts and settings stay as they are.', 'Update to 1.1.0'],
    ['checking', { checking: true }, 'Checking...', 'Check now'],
    ['a failed check', { checkError: 'The release host did not answer.' }, 'The release host did not answer.', 'Check now'],
    ['a newer release', { latest: { current: '1.0.0', latest: '2.0.0', newer: true } }, 'Demo 2.0.0 is out. Your posts and settings stay as they are.', 'Update to 2.0.0'],
    ['up to date', { latest: { current: '1.0.0', latest: '1.0.0', newer: false } }, 'Up to date.', 'Check now'],
    ['never checked', {}, 'Velk checks once a day when the site opens.', 'Check now'],
  ])('%s', (_, more, description, button) => {
    const state = { ...base, ...more };
    expect(updatesDescription(state)).toBe(description);
    expect(updatesButton(state).label).toBe(button);
  });

  it('disables "Check now" while a check runs', () => {
    expect(updatesButton({ ...base, checking: true })).toMatchObject({ action: 'check', disabled: true });
  });

  it.each<[string, Theme | null, string | null, string, string]>([
    ['off', THEME, 'off', 'Update checks are off for this site.', 'Detect automatically'],
    ['detected', THEME, null, 'Demo 1.0.0, recognized from its manifest.', 'Detected (Demo)'],
    ['chosen', { ...THEME, foundBy: 'choice' }, 'brevin', 'Demo 1.0.0.', 'Detect automatically'],
    ['unknown', null, null, 'Velk does not recognize the theme this site is built on.', 'Detected'],
  ])('the theme row when %s', (_, theme, choice, description, auto) => {
    expect(themeDescription({ theme }, choice)).toBe(description);
    expect(themeOptions({ theme }, choice).map((o) => o.label)).toEqual([auto, 'Brevin', 'Vintor', 'Tessaline', 'Off']);
  });
});

describe('the dialog content', () => {
  it('names the theme from the preview, then the store, then "Theme"', () => {
    const state = { step: 'preparing' as const, applied: null, error: '', failedAfterWrite: false, failedAt: 'idle' as const };
    expect(dialogContent({ ...state, preview: preview({ theme: 'Lumen' }), theme: THEME })!.title).toBe('Updating Lumen');
    expect(dialogContent({ ...state, preview: null, theme: THEME })!.title).toBe('Updating Demo');
    expect(dialogContent({ ...state, preview: null, theme: null })!.title).toBe('Updating Theme');
  });
});
