// The app's command registry and its keyboard handling, under one import.
import { browserStorage } from '../../settings/prefs';
import { workspace } from '../../workspace';
import { dialogs } from '../notices';
import { appCommands } from './app-commands';
import { createHotkeyHandler, stopCompositionEnter } from './hotkeys';
import { CommandRegistry, type Command } from './registry.svelte';

export { type Command, paletteOrder, filterPalette, HOTKEYS_KEY, RECENT_COMMANDS_KEY } from './registry.svelte';
export { shortcutLabel, shortcutKeys, shortcutFromEvent, reservedBy, platform } from './shortcut';

/** The app's registry. */
export const registry = new CommandRegistry(browserStorage);

export const registerCommand = (command: Command): void => registry.registerCommand(command);
export const runCommand = (id: string): boolean => registry.runCommand(id);
export const setHotkey = (id: string, shortcut: string | null): void => registry.setHotkey(id, shortcut);
export const effectiveHotkey = (command: Command | string): string | undefined => registry.effectiveHotkey(command);
export const commandForShortcut = (text: string): Command | undefined => registry.commandForShortcut(text);
/** "{label} ({shortcut})" when the command has a shortcut, else the label; every button tooltip uses it. */
export const withShortcut = (label: string, id: string): string => registry.withShortcut(label, id);

/** (Re)builds the registry from the app's commands. */
export function buildCommands(): void {
  registry.setCommands(appCommands());
}

buildCommands();

/** Whether a dialog that takes the keyboard is open. */
export function modalOpen(): boolean {
  const p = workspace.panels;
  if (p.paletteOpen || p.cmdPaletteOpen || p.searchOpen || p.replaceOpen || p.linkPickerOpen || p.settingsOpen) return true;
  if (workspace.editor.conflicts.length > 0 || dialogs.prompt !== null || dialogs.confirm !== null) return true;
  // Dialogs of screens that keep their own state mark themselves.
  return typeof document !== 'undefined' && document.querySelector('[aria-modal="true"]') !== null;
}

/** The window's keydown handler. */
export const handleHotkey = createHotkeyHandler({
  registry,
  modalOpen,
  quickOpenShown: () => workspace.panels.paletteOpen,
  closeQuickOpen: () => (workspace.panels.paletteOpen = false),
});

/** Listens to the window's key presses; answers the function that stops listening. */
export function installHotkeys(target: Window = window): () => void {
  target.addEventListener('keydown', stopCompositionEnter, true);
  target.addEventListener('keydown', handleHotkey);
  return () => {
    target.removeEventListener('keydown', stopCompositionEnter, true);
    target.removeEventListener('keydown', handleHotkey);
  };
}
