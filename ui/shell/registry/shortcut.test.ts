import { describe, expect, it } from 'vitest';
import { reservedBy, shortcutFromEvent, shortcutKeys, shortcutLabel, type KeyPress, type Platform } from './shortcut';

const press = (key: string, code: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key, code, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false, ...mods,
});

describe('shortcut text of a key press', () => {
  const cases: [Platform, KeyPress, string | null][] = [
    ['linux', press('s', 'KeyS', { ctrlKey: true }), 'Ctrl+S'],
    ['linux', press('S', 'KeyS', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+S'],
    ['linux', press('z', 'KeyZ', { ctrlKey: true, altKey: true }), 'Ctrl+Alt+Z'],
    ['linux', press('z', 'KeyZ', { ctrlKey: true, altKey: true, shiftKey: true, metaKey: true }), 'Ctrl+Super+Alt+Shift+Z'],
    ['linux', press('e', 'KeyE', { metaKey: true }), 'Super+E'],
    // Punctuation goes by its physical key, so Shift does not turn "," into "<".
    ['linux', press('<', 'Comma', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+,'],
    ['linux', press('"', 'Quote', { ctrlKey: true, shiftKey: true }), "Ctrl+Shift+'"],
    ['linux', press('?', 'Slash', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+/'],
    ['linux', press('~', 'Backquote', { ctrlKey: true }), 'Ctrl+`'],
    ['linux', press(' ', 'Space', { altKey: true }), 'Alt+Space'],
    ['linux', press('ArrowLeft', 'ArrowLeft', { altKey: true }), 'Alt+ArrowLeft'],
    ['linux', press('F2', 'F2'), 'F2'],
    ['linux', press('Tab', 'Tab', { ctrlKey: true, shiftKey: true }), 'Ctrl+Shift+Tab'],
    ['linux', press('Control', 'ControlLeft', { ctrlKey: true }), null],
    ['linux', press('Shift', 'ShiftRight', { shiftKey: true }), null],
    ['linux', press('Meta', 'MetaLeft', { metaKey: true }), null],
    // macOS: Command is "Ctrl", Control is "Control" after it; Option keeps the letter of the key.
    ['mac', press('s', 'KeyS', { metaKey: true }), 'Ctrl+S'],
    ['mac', press('f', 'KeyF', { metaKey: true, ctrlKey: true }), 'Ctrl+Control+F'],
    ['mac', press('ƒ', 'KeyF', { metaKey: true, altKey: true }), 'Ctrl+Alt+F'],
    ['mac', press('¡', 'Digit1', { altKey: true }), 'Alt+1'],
    ['mac', press('Tab', 'Tab', { ctrlKey: true }), 'Control+Tab'],
    // Windows: either key is "Ctrl".
    ['windows', press('s', 'KeyS', { metaKey: true }), 'Ctrl+S'],
  ];
  it.each(cases)('%s %o is %s', (on, event, text) => {
    expect(shortcutFromEvent(event, on)).toBe(text);
  });
});

describe('shortcut labels', () => {
  it.each([
    ['Ctrl+Shift+S', 'linux', 'Ctrl+Shift+S'],
    ['Ctrl+Shift+S', 'mac', '⇧⌘S'],
    ['Ctrl+Control+F', 'mac', '⌃⌘F'],
    ['Ctrl+Alt+ArrowLeft', 'mac', '⌥⌘←'],
    ['Control+Shift+Tab', 'mac', '⌃⇧⇥'],
    ['Ctrl+Enter', 'mac', '⌘↩'],
    ['Ctrl++', 'mac', '⌘+'],
  ] as const)('%s on %s reads %s', (text, on, label) => {
    expect(shortcutLabel(text, on)).toBe(label);
  });

  it('splits a shortcut into the keys drawn one by one', () => {
    expect(shortcutKeys('Ctrl+Shift+,', 'linux')).toEqual(['Ctrl', 'Shift', ',']);
    expect(shortcutKeys('Ctrl++', 'linux')).toEqual(['Ctrl', '+']);
    expect(shortcutKeys('Ctrl+Shift+S', 'mac')).toEqual(['⇧', '⌘', 'S']);
  });
});

describe('reserved shortcuts', () => {
  it.each([
    ['Ctrl+Alt+T', 'linux', 'opens a terminal on Ubuntu, KDE and Xfce'],
    ['Ctrl+Alt+ArrowUp', 'linux', 'switches workspaces on Xfce and older GNOME'],
    ['Ctrl+Alt+Shift+ArrowRight', 'linux', 'moves the window to another workspace on GNOME'],
    ['Alt+Shift+Tab', 'linux', 'switches windows on Linux desktops'],
    ['Alt+F4', 'linux', 'closes the window on Linux desktops'],
    ['Super+E', 'linux', 'belongs to the desktop on Linux'],
    ['Ctrl+Super+Shift+K', 'linux', 'belongs to the desktop on Linux'],
    ['Ctrl+S', 'linux', null],
    ['Ctrl+M', 'linux', null],
    ['Ctrl+M', 'mac', 'minimizes the window on macOS'],
    ['Ctrl+Shift+`', 'mac', 'switches between windows on macOS'],
    ['Alt+F4', 'mac', null],
    ['Alt+F4', 'windows', null],
  ] as const)('%s on %s', (text, on, use) => {
    expect(reservedBy(text, on)).toBe(use);
  });
});
