// The one window-wide keyboard listener: every key press that is a shortcut runs its command through the
// registry, with the rules for open dialogs and text fields.
import type { CommandRegistry } from './registry.svelte';
import { platform, shortcutFromEvent, splitShortcut } from './shortcut';

/** Commands that still run while a dialog is open. */
const MODAL_SAFE = new Set(['fullscreen', 'toggle-theme']);

/** Commands that never run from a text field: they would act on the editor, not on the field. */
const NOT_FROM_FIELDS = new Set([
  'insert-link', 'link-as', 'insert-image', 'insert-image-field', 'toggle-task', 'insert-component', 'zen-mode',
  'nav-back', 'nav-forward', 'reload-note',
]);

/** What the handler needs to know about the window. */
export interface HotkeyContext {
  registry: CommandRegistry;
  /** Whether a dialog that takes the keyboard is open. */
  modalOpen: () => boolean;
  /** Whether quick open is shown, and how to close it. */
  quickOpenShown: () => boolean;
  closeQuickOpen: () => void;
}

/** Whether `target` is in the editor's text (whose own keys the editor handles). The fields of a panel drawn
 * inside the editor, such as the properties panel, are text fields of their own. */
export function inEditor(target: EventTarget | null): boolean {
  return target instanceof Element && target.closest('.cm-editor') !== null && target.closest('.cm-editor [contenteditable="false"]') === null;
}

/** Whether `target` is a text field other than the editor. */
export function inTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement) || inEditor(target)) return false;
  const tag = target.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || target.isContentEditable;
}

/** Builds the keydown handler of the window. */
export function createHotkeyHandler(context: HotkeyContext): (event: KeyboardEvent) => void {
  return (event) => {
    if (event.key === 'Escape' && context.quickOpenShown()) {
      context.closeQuickOpen();
      return;
    }
    const alreadyHandled = event.defaultPrevented;
    // The web view's own find bar would cover the app's find.
    const mainModifier = platform() === 'mac' ? event.metaKey && !event.ctrlKey : event.ctrlKey;
    if (mainModifier && !event.altKey && event.key.toLowerCase() === 'f') event.preventDefault();
    if (alreadyHandled) return;

    const shortcut = shortcutFromEvent(event);
    if (!shortcut) return;
    const command = context.registry.commandForShortcut(shortcut);
    if (!command) return;
    if (context.modalOpen() && !MODAL_SAFE.has(command.id)) return;
    if (inTextField(event.target)) {
      const modifiers = splitShortcut(shortcut).modifiers;
      const chorded = modifiers.some((m) => m === 'Ctrl' || m === 'Control' || m === 'Alt');
      if (!chorded || NOT_FROM_FIELDS.has(command.id)) return;
    }
    if (context.registry.runCommand(command.id)) event.preventDefault();
  };
}

/** Stops an Enter that confirms an input-method composition before any other handler sees it, except in the
 * editor, which knows compositions itself. Installed in the capture phase. */
export function stopCompositionEnter(event: KeyboardEvent): void {
  if (event.key !== 'Enter' || !(event.isComposing || event.keyCode === 229)) return;
  if (inEditor(event.target)) return;
  event.stopImmediatePropagation();
}
