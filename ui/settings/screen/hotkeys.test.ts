import { beforeEach, describe, expect, it } from 'vitest';
import { CommandRegistry, type Command } from '../../shell/registry/registry.svelte';
import { setPlatform, type KeyPress } from '../../shell/registry/shortcut';
import { filterHotkeys, hotkeyRows, recordHotkey, restoreDefaultHotkeys } from './hotkeys';

const run = () => {};
const COMMANDS: Command[] = [
  { id: 'save', name: 'Save now', hotkey: 'Ctrl+S', run },
  { id: 'publish', name: 'Publish', hotkey: 'Ctrl+Shift+S', run },
  { id: 'rename', name: 'Rename entry', hotkey: 'F2', run },
  { id: 'next-tab', name: 'Next tab', hotkey: 'Ctrl+Tab', aliases: ['Ctrl+PageDown', 'Ctrl+Shift+]'], run },
  { id: 'reading', name: 'Toggle reading view', run },
];

let registry: CommandRegistry;
beforeEach(() => {
  setPlatform('linux');
  localStorage.clear();
  registry = new CommandRegistry(() => localStorage);
  registry.setCommands(COMMANDS);
});

const press = (key: string, mods: Partial<KeyPress> = {}, code = ''): KeyPress =>
  ({ key, code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods });
const row = (id: string) => hotkeyRows(registry).find((r) => r.command.id === id)!;

describe('recording a hotkey', () => {
  it.each<[string, KeyPress, string]>([
    ['Escape cancels', press('Escape'), 'cancel'],
    ['a lone modifier is ignored', press('Shift', { shiftKey: true }), 'ignore'],
    ['a plain letter needs a modifier', press('k', {}, 'KeyK'), 'needs-modifier'],
    ['Enter alone needs a modifier', press('Enter'), 'needs-modifier'],
    ['a function key alone is taken', press('F5'), 'set'],
    ['Shift with a letter is taken', press('K', { shiftKey: true }, 'KeyK'), 'set'],
  ])('%s', (_name, event, kind) => {
    expect(recordHotkey(registry, 'reading', event).kind).toBe(kind);
  });

  it.each<[KeyPress, string]>([
    [press('t', { ctrlKey: true, altKey: true }, 'KeyT'), 'Ctrl+Alt+T opens a terminal on Ubuntu, KDE and Xfce, so it stays with the system.'],
    [press('F4', { altKey: true }), 'Alt+F4 closes the window on Linux desktops, so it stays with the system.'],
    [press('k', { metaKey: true }, 'KeyK'), 'Super+K belongs to the desktop on Linux, so it stays with the system.'],
  ])('refuses a key the desktop keeps (%#)', (event, message) => {
    expect(recordHotkey(registry, 'reading', event)).toEqual({ kind: 'refused', message });
    expect(registry.overrides()).toEqual({});
  });

  it('stores a key another command has, names it, and marks the other row', () => {
    const result = recordHotkey(registry, 'reading', press('s', { ctrlKey: true }, 'KeyS'));
    expect(result).toEqual({ kind: 'set', shortcut: 'Ctrl+S', message: 'Also assigned to "Save now". This newer binding wins.' });
    expect(registry.overrides()).toEqual({ reading: 'Ctrl+S' });
    expect(row('save').overriddenBy?.name).toBe('Toggle reading view');
    expect(row('save').binding).toBe('Ctrl+S');
    expect(row('reading').overriddenBy).toBeUndefined();
    expect(registry.commandForShortcut('Ctrl+S')?.id).toBe('reading');
  });

  it('removes the override when the key is the command default', () => {
    recordHotkey(registry, 'save', press('j', { ctrlKey: true }, 'KeyJ'));
    expect(row('save')).toMatchObject({ binding: 'Ctrl+J', overridden: true });
    recordHotkey(registry, 'save', press('s', { ctrlKey: true }, 'KeyS'));
    expect(registry.overrides()).toEqual({});
    expect(row('save')).toMatchObject({ binding: 'Ctrl+S', overridden: false });
  });

  it('restores every default at once', () => {
    registry.setHotkey('save', 'Ctrl+J');
    registry.setHotkey('reading', 'F6');
    restoreDefaultHotkeys(registry);
    expect(registry.overrides()).toEqual({});
  });
});

describe('searching hotkeys', () => {
  it.each([
    ['save', ['save']],
    ['ctrl+shift', ['publish']],
    ['f2', ['rename']],
    ['tab next', ['next-tab']],
    ['zzz', []],
    ['  ', ['save', 'publish', 'rename', 'next-tab', 'reading']],
  ])('%j keeps %j', (query, ids) => {
    expect(filterHotkeys(hotkeyRows(registry), query).map((r) => r.command.id)).toEqual(ids);
  });

  it('finds a command by its own binding, not its default', () => {
    registry.setHotkey('reading', 'Ctrl+Alt+R');
    expect(filterHotkeys(hotkeyRows(registry), 'ctrl+alt+r').map((r) => r.command.id)).toEqual(['reading']);
  });
});
