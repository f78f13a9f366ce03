import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

vi.mock('../../lib/bridge', () => ({ invoke: async () => null, listen: () => () => {}, shellCall: async () => null }));

import { workspace } from '../../workspace';
import { settingsStore } from '../settings.svelte';
import { defaultSettings } from '../defaults';
import { answerConfirm } from '../../shell/notices/state.svelte';
import { dialogs } from '../../shell/notices';
import { HOTKEYS_KEY } from '../../shell/registry';
import { setPlatform } from '../../shell/registry/shortcut';
import SettingsScreen from './SettingsScreen.svelte';

Element.prototype.scrollIntoView = () => {};

beforeEach(() => {
  settingsStore.values = defaultSettings();
  workspace.panels.settingsSection = null;
  workspace.panels.settingsGroup = null;
  localStorage.clear();
});
afterEach(() => cleanup());

async function open() {
  const onclose = vi.fn();
  const view = render(SettingsScreen, { onclose });
  await tick();
  await tick();
  const search = view.getByLabelText('Search settings') as HTMLInputElement;
  return { ...view, onclose, search };
}

const shownLabels = (root: Element) =>
  [...root.querySelectorAll<HTMLElement>('[data-st-row]')].filter((r) => !r.closest('[hidden]')).map((r) => r.querySelector('.st-label')!.textContent);

async function settle() {
  for (let i = 0; i < 3; i++) await tick();
}

describe('the settings screen', () => {
  it('opens at Style with its button marked', async () => {
    const { container } = await open();
    expect(container.querySelector('[aria-current="page"]')!.textContent).toBe('Style');
    expect(container.querySelector('[data-st-section]')!.getAttribute('data-st-section')).toBe('style');
  });

  it('searches every section, each under its title, and says when nothing matches', async () => {
    const { container, search, getByText } = await open();
    await fireEvent.input(search, { target: { value: 'font' } });
    await settle();
    const labels = shownLabels(container);
    expect(labels).toEqual(expect.arrayContaining(['Editor font', 'Editor font size', 'Interface font size']));
    expect(labels).not.toContain('Accent');
    expect(container.querySelector('[aria-current="page"]')).toBeNull();
    const titles = [...container.querySelectorAll<HTMLElement>('[data-st-section]')].filter((s) => !s.hidden).map((s) => s.dataset.stTitle);
    expect(titles).toContain('Style');

    await fireEvent.input(search, { target: { value: ' zzz ' } });
    await settle();
    expect(getByText('No settings match "zzz".')).toBeTruthy();
  });

  it('empties the search on the first Escape and closes on the second', async () => {
    const { search, onclose } = await open();
    await fireEvent.input(search, { target: { value: 'font' } });
    await fireEvent.keyDown(search, { key: 'Escape' });
    expect(search.value).toBe('');
    expect(onclose).not.toHaveBeenCalled();
    await fireEvent.keyDown(search, { key: 'Escape' });
    expect(onclose).toHaveBeenCalledOnce();
  });

  it('keeps Tab inside the dialog in both directions', async () => {
    const { getByText, search } = await open();
    const done = getByText('Done');
    done.focus();
    await fireEvent.keyDown(done, { key: 'Tab' });
    expect(document.activeElement).toBe(search);
    await fireEvent.keyDown(search, { key: 'Tab', shiftKey: true });
    expect(document.activeElement).toBe(done);
  });

  it('moves along the section list with the arrows, stopping at the ends', async () => {
    const { container } = await open();
    const current = () => container.querySelector('[aria-current="page"]') as HTMLElement;
    await fireEvent.keyDown(current(), { key: 'ArrowUp' });
    await settle();
    expect(current().textContent).toBe('Style');
    await fireEvent.keyDown(current(), { key: 'ArrowDown' });
    await settle();
    expect(current().textContent).not.toBe('Style');
    expect(document.activeElement).toBe(current());
  });

  it('sends a typed letter from the section list to the search', async () => {
    const { container, search } = await open();
    await fireEvent.keyDown(container.querySelector('[aria-current="page"]')!, { key: 'f' });
    expect(search.value).toBe('f');
    expect(document.activeElement).toBe(search);
  });

  it('restores defaults but keeps keys, text snippets and hotkeys, and switches snippets off', async () => {
    localStorage.setItem(HOTKEYS_KEY, JSON.stringify({ save: 'Ctrl+J' }));
    const mine = [{ id: 'sig', name: 'Signature', body: '-- me' }];
    settingsStore.values = {
      ...defaultSettings(), accent: 'nord', fontSize: 20, unsplashKey: 'u-key', pexelsKey: 'p-key', pixabayKey: 'x-key',
      unsplashProxy: 'https://proxy.example', textSnippets: mine, cssSnippets: { wide: true }, hasOnboarded: true,
    };
    const { getByText } = await open();
    await fireEvent.click(getByText('Restore defaults'));
    expect(dialogs.confirm?.title).toBe('Restore defaults');
    expect(dialogs.confirm?.danger).toBe(true);
    answerConfirm(true);
    await settle();
    const s = settingsStore.values;
    expect([s.accent, s.fontSize, s.cssSnippets]).toEqual(['manuscript', 15.5, {}]);
    expect([s.unsplashKey, s.pexelsKey, s.pixabayKey, s.unsplashProxy, s.hasOnboarded]).toEqual(['u-key', 'p-key', 'x-key', 'https://proxy.example', true]);
    expect(s.textSnippets).toEqual(mine);
    expect(JSON.parse(localStorage.getItem(HOTKEYS_KEY)!)).toEqual({ save: 'Ctrl+J' });
  });

  it('leaves everything as it was when the restore is not confirmed', async () => {
    settingsStore.values = { ...defaultSettings(), accent: 'nord' };
    const { getByText } = await open();
    await fireEvent.click(getByText('Restore defaults'));
    answerConfirm(false);
    await settle();
    expect(settingsStore.values.accent).toBe('nord');
  });

  it('closes on a backdrop click but not on a click inside', async () => {
    const { container, onclose } = await open();
    await fireEvent.click(container.querySelector('.st-dialog')!);
    expect(onclose).not.toHaveBeenCalled();
    await fireEvent.click(container.querySelector('.st-backdrop')!);
    expect(onclose).toHaveBeenCalledOnce();
  });
});

describe('sections at work', () => {
  async function openAt(section: string) {
    workspace.panels.settingsSection = section;
    const view = await open();
    await settle();
    expect(workspace.panels.settingsSection).toBeNull();
    return view;
  }

  it('records a hotkey: a modifier is needed, a function key alone will do, and reset removes it', async () => {
    setPlatform('linux');
    const { getByLabelText, queryByLabelText, getByText, findByText } = await openAt('hotkeys');
    await fireEvent.click(getByLabelText('Change hotkey for Rename entry'));
    expect(getByText('Press a combination…')).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'k', code: 'KeyK' });
    expect(getByText('Add a modifier')).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'F6', code: 'F6' });
    expect(JSON.parse(localStorage.getItem(HOTKEYS_KEY)!)).toEqual({ 'rename-note': 'F6' });
    expect(await findByText('(default: F2)', {}, { timeout: 30_000 })).toBeTruthy();
    await fireEvent.click(getByLabelText('Reset hotkey for Rename entry'));
    expect(JSON.parse(localStorage.getItem(HOTKEYS_KEY)!)).toEqual({});
    expect(queryByLabelText('Reset hotkey for Rename entry')).toBeNull();
  });

  it('refuses a desktop shortcut with its reason under the row', async () => {
    setPlatform('linux');
    const { getByLabelText, findByText } = await openAt('hotkeys');
    await fireEvent.click(getByLabelText('Change hotkey for Rename entry'));
    await fireEvent.keyDown(window, { key: 'F4', code: 'F4', altKey: true });
    expect(await findByText('Alt+F4 closes the window on Linux desktops, so it stays with the system.', {}, { timeout: 30_000 })).toBeTruthy();
    expect(localStorage.getItem(HOTKEYS_KEY)).toBeNull();
  });

  it('stores a typed date format only while it is valid, and previews it', async () => {
    const { getByLabelText, getByText } = await openAt('usability');
    const field = getByLabelText('Date format') as HTMLInputElement;
    await fireEvent.input(field, { target: { value: 'YYYY' } });
    expect(settingsStore.values.dateFormat).toBe('YYYY');
    expect(getByText(String(new Date().getFullYear()))).toBeTruthy();
    await fireEvent.input(field, { target: { value: 'HH:mm' } });
    expect(settingsStore.values.dateFormat).toBe('YYYY');
    expect(getByText('not a date format')).toBeTruthy();
    expect(field.value).toBe('HH:mm');
  });

  it('clamps number boxes and keeps the value for an empty one', async () => {
    settingsStore.values = { ...defaultSettings(), showBanner: true };
    const { getByLabelText } = await openAt('usability');
    const cases: [string, string, keyof ReturnType<typeof defaultSettings>, number][] = [
      ['Banner height', '20', 'bannerHeight', 80],
      ['Banner height', '999', 'bannerHeight', 480],
      ['Banner height', '', 'bannerHeight', 480],
      ['Search after', '0', 'searchMinChars', 1],
      ['Search results', '10000', 'searchLimit', 500],
    ];
    for (const [label, text, key, stored] of cases) {
      const box = getByLabelText(label) as HTMLInputElement;
      box.value = text;
      await fireEvent.change(box);
      expect(settingsStore.values[key]).toBe(stored);
      expect(box.value).toBe(String(stored));
    }
  });

  it('stores the Hidden folders lines cleaned', async () => {
    const { getByLabelText } = await openAt('usability');
    const area = getByLabelText('Hidden folders') as HTMLTextAreaElement;
    area.value = 'drafts\n  /abs\nold\\archive\n';
    await fireEvent.change(area);
    expect(settingsStore.values.ignoreFilters).toEqual(['drafts', 'old/archive']);
  });

  it('changes the accent at once', async () => {
    const { container } = await openAt('style');
    await fireEvent.click(container.querySelector('[data-accent="nord"]')!);
    expect(settingsStore.values.accent).toBe('nord');
    expect(container.querySelector('[data-accent="nord"]')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('adds a text snippet and keeps its edits', async () => {
    const { getByText, getAllByLabelText } = await openAt('features');
    await fireEvent.click(getByText('Add snippet'));
    const added = settingsStore.values.textSnippets.at(-1)!;
    expect(added).toMatchObject({ name: 'New snippet', body: '{{selection}}{{cursor}}' });
    expect(added.id).toMatch(/^s[0-9a-z]+$/);
    const names = getAllByLabelText('Name') as HTMLInputElement[];
    names.at(-1)!.value = 'Sign-off';
    await fireEvent.change(names.at(-1)!);
    expect(settingsStore.values.textSnippets.at(-1)!.name).toBe('Sign-off');
  });
});
