// The Hotkeys section's model: each command's binding as the registry resolves it, and what a key press
// does while a binding is being recorded.
import type { Command, CommandRegistry } from '../../shell/registry/registry.svelte';
import { reservedBy, shortcutFromEvent, shortcutLabel, type KeyPress } from '../../shell/registry/shortcut';

/** One row of the section. */
export interface HotkeyRow {
  command: Command;
  /** The binding in effect, if any. */
  binding: string | undefined;
  /** True when the user's own binding replaces the default. */
  overridden: boolean;
  /** The command that takes this row's key instead, when another does. */
  overriddenBy: Command | undefined;
}

/** The command a shortcut runs among all commands, whatever their conditions: the first whose own binding it
 * is, else the first whose default it is and who has no binding of its own. */
function owner(commands: readonly Command[], overrides: Record<string, string>, shortcut: string): Command | undefined {
  return (
    commands.find((c) => overrides[c.id] === shortcut) ??
    commands.find((c) => overrides[c.id] === undefined && c.hotkey === shortcut)
  );
}

/** Every command of the registry, in registry order, with its binding. */
export function hotkeyRows(registry: CommandRegistry): HotkeyRow[] {
  const overrides = registry.overrides();
  const commands = registry.commands;
  return commands.map((command) => {
    const binding = overrides[command.id] ?? command.hotkey;
    const taker = binding ? owner(commands, overrides, binding) : undefined;
    return {
      command,
      binding,
      overridden: overrides[command.id] !== undefined,
      overriddenBy: taker && taker !== command ? taker : undefined,
    };
  });
}

/** The rows whose name and binding (as text and as shown) hold every term of `query`. */
export function filterHotkeys(rows: HotkeyRow[], query: string): HotkeyRow[] {
  const terms = query.toLowerCase().split(/\s+/).filter(Boolean);
  if (terms.length === 0) return rows;
  return rows.filter((row) => {
    const text = `${row.command.name} ${row.binding ?? ''} ${row.binding ? shortcutLabel(row.binding) : ''}`.toLowerCase();
    return terms.every((term) => text.includes(term));
  });
}

/** What a key press does while a binding is recorded. */
export type Recorded =
  | { kind: 'cancel' }
  | { kind: 'ignore' }
  | { kind: 'needs-modifier' }
  | { kind: 'refused'; message: string }
  | { kind: 'set'; shortcut: string; message: string | null };

/** Records `event` as the binding of `id`: Escape cancels, a lone modifier is ignored, a key needs a modifier
 * unless it is a function key, and a key the desktop keeps is refused. Otherwise the binding is stored (or,
 * when it is the command's default, the override is removed). */
export function recordHotkey(registry: CommandRegistry, id: string, event: KeyPress): Recorded {
  if (event.key === 'Escape') return { kind: 'cancel' };
  const shortcut = shortcutFromEvent(event);
  if (shortcut === null) return { kind: 'ignore' };
  const modified = event.ctrlKey || event.metaKey || event.altKey || event.shiftKey;
  if (!modified && !/^F\d{1,2}$/.test(shortcut)) return { kind: 'needs-modifier' };
  const use = reservedBy(shortcut);
  if (use) return { kind: 'refused', message: `${shortcutLabel(shortcut)} ${use}, so it stays with the system.` };

  const command = registry.find(id);
  const other = hotkeyRows(registry).find((row) => row.command.id !== id && row.binding === shortcut);
  registry.setHotkey(id, command?.hotkey === shortcut ? null : shortcut);
  return {
    kind: 'set',
    shortcut,
    message: other ? `Also assigned to "${other.command.name}". This newer binding wins.` : null,
  };
}

/** Removes every binding of the user's own. */
export function restoreDefaultHotkeys(registry: CommandRegistry): void {
  for (const id of Object.keys(registry.overrides())) registry.setHotkey(id, null);
}
