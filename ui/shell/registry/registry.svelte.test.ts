import { beforeEach, describe, expect, it, vi } from 'vitest';
import { CommandRegistry, filterPalette, HOTKEYS_KEY, paletteOrder, RECENT_COMMANDS_KEY, type Command } from './registry.svelte';
import { createHotkeyHandler } from './hotkeys';
import { setPlatform } from './shortcut';

const command = (id: string, extra: Partial<Command> = {}): Command => ({ id, name: id, run: vi.fn(), ...extra });

function registryWith(commands: Command[]) {
  const registry = new CommandRegistry(() => localStorage);
  registry.setCommands(commands);
  return registry;
}

beforeEach(() => {
  localStorage.clear();
  setPlatform('linux');
});

describe('resolving a shortcut', () => {
  it('prefers an override, then a default without override, then an alias, each in registry order', () => {
    const registry = registryWith([
      command('a', { hotkey: 'Ctrl+J' }),
      command('b', { hotkey: 'Ctrl+K', aliases: ['Ctrl+L'] }),
      command('c', { hotkey: 'Ctrl+L' }),
      command('d', { aliases: ['Ctrl+J', 'Ctrl+M'] }),
      command('e', { hotkey: 'Ctrl+M' }),
      command('f', { hotkey: 'Ctrl+M' }),
    ]);
    expect(registry.commandForShortcut('Ctrl+J')?.id).toBe('a');
    // A default beats an alias wherever they stand.
    expect(registry.commandForShortcut('Ctrl+L')?.id).toBe('c');
    // Two defaults: the first in registry order.
    expect(registry.commandForShortcut('Ctrl+M')?.id).toBe('e');

    registry.setHotkey('f', 'Ctrl+J');
    expect(registry.commandForShortcut('Ctrl+J')?.id).toBe('f');
    // "a" keeps its default: an override of another command does not hide it.
    registry.setHotkey('f', 'Ctrl+M');
    expect(registry.commandForShortcut('Ctrl+M')?.id).toBe('f');
    expect(registry.commandForShortcut('Ctrl+Q')).toBeUndefined();
  });

  it('moves a command to its override: Ctrl+J saves and Ctrl+S no longer does', () => {
    const registry = registryWith([command('save', { hotkey: 'Ctrl+S' })]);
    registry.setHotkey('save', 'Ctrl+J');
    expect(registry.commandForShortcut('Ctrl+J')?.id).toBe('save');
    expect(registry.commandForShortcut('Ctrl+S')).toBeUndefined();
    expect(JSON.parse(localStorage.getItem(HOTKEYS_KEY)!)).toEqual({ save: 'Ctrl+J' });
    registry.setHotkey('save', null);
    expect(registry.commandForShortcut('Ctrl+S')?.id).toBe('save');
  });

  it('skips commands whose condition is false', () => {
    let on = false;
    const registry = registryWith([command('a', { hotkey: 'Ctrl+J', when: () => on }), command('b', { aliases: ['Ctrl+J'] })]);
    expect(registry.commandForShortcut('Ctrl+J')?.id).toBe('b');
    on = true;
    expect(registry.commandForShortcut('Ctrl+J')?.id).toBe('a');
  });

  it.each([['[1,2]'], ['{"save":3}'], ['"Ctrl+J"'], ['not json']])('reads stored overrides %s as none', (stored) => {
    localStorage.setItem(HOTKEYS_KEY, stored);
    const registry = registryWith([command('save', { hotkey: 'Ctrl+S' })]);
    expect(registry.overrides()).toEqual({});
    expect(registry.effectiveHotkey('save')).toBe('Ctrl+S');
  });

  it('tells listeners about override changes and writes tooltips with the shortcut', () => {
    const registry = registryWith([command('save', { hotkey: 'Ctrl+S' }), command('plain')]);
    const heard = vi.fn();
    registry.onHotkeysChanged(heard);
    expect(registry.withShortcut('Save now', 'save')).toBe('Save now (Ctrl+S)');
    expect(registry.withShortcut('Plain', 'plain')).toBe('Plain');
    registry.setHotkey('plain', 'F9');
    expect(heard).toHaveBeenCalledTimes(1);
    expect(registry.withShortcut('Plain', 'plain')).toBe('Plain (F9)');
    setPlatform('mac');
    expect(registry.withShortcut('Save now', 'save')).toBe('Save now (⌘S)');
  });
});

describe('running commands and the recent list', () => {
  it('runs only visible commands and keeps the five most recent palette commands', () => {
    const registry = registryWith([
      command('settings'), command('publish'), command('hidden', { palette: false }), command('off', { when: () => false }),
    ]);
    expect(registry.runCommand('settings')).toBe(true);
    registry.runCommand('settings');
    registry.runCommand('settings');
    registry.runCommand('publish');
    expect(registry.runCommand('hidden')).toBe(true);
    expect(registry.runCommand('off')).toBe(false);
    expect(registry.runCommand('missing')).toBe(false);
    expect(registry.find('off')!.run).not.toHaveBeenCalled();
    expect(registry.recentIds()).toEqual(['publish', 'settings']);

    const { commands, recent } = paletteOrder(registry);
    expect(commands.map((c) => c.id)).toEqual(['publish', 'settings']);
    expect(recent).toBe(2);
  });

  it('drops hidden ids and caps the stored list when reading it', () => {
    localStorage.setItem(RECENT_COMMANDS_KEY, JSON.stringify(['hidden', 'a', 7, 'b', 'c', 'd', 'e', 'f']));
    const registry = registryWith([command('hidden', { palette: false })]);
    expect(registry.recentIds()).toEqual(['a', 'b', 'c', 'd', 'e']);
  });

  it('survives a command that throws', () => {
    const registry = registryWith([command('bad', { run: () => { throw new Error('no'); } })]);
    const log = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(registry.runCommand('bad')).toBe(true);
    expect(log).toHaveBeenCalled();
    log.mockRestore();
  });
});

describe('the palette list', () => {
  const names = ['Toggle zen mode', 'Save now', 'Open settings', 'Toggle left sidebar', 'New window', 'Close tab'];
  const commands = names.map((name, i) => command(`c${i}`, { name }));

  it('orders by name after the recent ones', () => {
    const registry = registryWith(commands);
    registry.runCommand('c4');
    expect(paletteOrder(registry).commands.map((c) => c.name)).toEqual([
      'New window', 'Close tab', 'Open settings', 'Save now', 'Toggle left sidebar', 'Toggle zen mode',
    ]);
  });

  it.each([
    ['', names.length],
    ['  SAVE ', ['Save now']],
    // Word starts come first, then other matches, each in the order given.
    ['t', ['Toggle zen mode', 'Toggle left sidebar', 'Close tab', 'Open settings']],
    ['ab', ['Close tab']],
    ['xyz', []],
  ] as const)('filters by %j', (query, expected) => {
    const result = filterPalette(commands, query).map((c) => c.name);
    if (typeof expected === 'number') expect(result).toHaveLength(expected);
    else expect(result).toEqual(expected);
  });
});

describe('the keyboard handler', () => {
  let modal = false;
  let quickOpen = false;
  const save = vi.fn();
  const fullscreen = vi.fn();
  const link = vi.fn();
  const publish = vi.fn();
  const back = vi.fn();
  const registry = registryWith([]);
  const handle = createHotkeyHandler({
    registry,
    modalOpen: () => modal,
    quickOpenShown: () => quickOpen,
    closeQuickOpen: () => (quickOpen = false),
  });

  beforeEach(() => {
    modal = false;
    quickOpen = false;
    for (const f of [save, fullscreen, link, publish, back]) f.mockClear();
    registry.setCommands([
      command('publish', { hotkey: 'Ctrl+Shift+S', run: publish }),
      command('insert-link', { hotkey: 'Ctrl+K', run: link }),
      command('save', { hotkey: 'Ctrl+S', run: save }),
      command('nav-back', { hotkey: 'Alt+ArrowLeft', run: back }),
      command('fullscreen', { hotkey: 'F11', run: fullscreen }),
      command('plain', { hotkey: 'F2', run: vi.fn() }),
    ]);
    document.body.innerHTML =
      '<input id="field"><div class="cm-editor"><div class="cm-content" contenteditable="true">' +
      '<div contenteditable="false"><input id="widget-field"></div></div></div><div id="plain"></div>';
  });

  function pressOn(target: string, init: KeyboardEventInit) {
    const event = new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...init });
    const element = document.querySelector<HTMLElement>(target)!;
    element.addEventListener('keydown', handle, { once: true });
    element.dispatchEvent(event);
    return event;
  }

  it('runs a shortcut and prevents the key', () => {
    const event = pressOn('#plain', { key: 's', code: 'KeyS', ctrlKey: true });
    expect(save).toHaveBeenCalledOnce();
    expect(event.defaultPrevented).toBe(true);
  });

  it('with a dialog open runs only full screen and the theme toggle', () => {
    modal = true;
    const event = pressOn('#plain', { key: 's', code: 'KeyS', ctrlKey: true });
    expect(save).not.toHaveBeenCalled();
    expect(event.defaultPrevented).toBe(false);
    pressOn('#plain', { key: 'F11', code: 'F11' });
    expect(fullscreen).toHaveBeenCalledOnce();
  });

  it('from a text field runs chorded shortcuts except those meant for the editor', () => {
    pressOn('#field', { key: 'k', code: 'KeyK', ctrlKey: true });
    expect(link).not.toHaveBeenCalled();
    pressOn('#field', { key: 'S', code: 'KeyS', ctrlKey: true, shiftKey: true });
    expect(publish).toHaveBeenCalledOnce();
    pressOn('#field', { key: 'ArrowLeft', code: 'ArrowLeft', altKey: true });
    expect(back).not.toHaveBeenCalled();
    pressOn('#field', { key: 'F11', code: 'F11' });
    expect(fullscreen).not.toHaveBeenCalled();
    // The editor is not a text field in this sense.
    pressOn('.cm-content', { key: 'k', code: 'KeyK', ctrlKey: true });
    expect(link).toHaveBeenCalledOnce();
  });

  it('treats a field drawn inside the editor as a text field, not as the editor', () => {
    pressOn('#widget-field', { key: 'k', code: 'KeyK', ctrlKey: true });
    expect(link).not.toHaveBeenCalled();
    const event = pressOn('#widget-field', { key: 's', code: 'KeyS', ctrlKey: true });
    expect(save).toHaveBeenCalledOnce();
    expect(event.defaultPrevented).toBe(true);
  });

  it('leaves a key that something else handled, but always keeps the web view find away', () => {
    const element = document.querySelector('#plain')!;
    element.addEventListener('keydown', (e) => e.preventDefault(), { once: true });
    pressOn('#plain', { key: 's', code: 'KeyS', ctrlKey: true });
    expect(save).not.toHaveBeenCalled();
    const find = pressOn('#plain', { key: 'f', code: 'KeyF', ctrlKey: true });
    expect(find.defaultPrevented).toBe(true);
  });

  it('closes quick open on Escape', () => {
    quickOpen = true;
    pressOn('#plain', { key: 'Escape', code: 'Escape' });
    expect(quickOpen).toBe(false);
  });
});
