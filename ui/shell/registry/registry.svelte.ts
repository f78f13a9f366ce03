// The command registry: every keyboard shortcut, palette entry and button tooltip goes through it.
import { shortcutLabel } from './shortcut';

/** One command of the registry. */
export interface Command {
  id: string;
  /** Shown in the palette. */
  name: string;
  /** The default shortcut. */
  hotkey?: string;
  /** Further shortcuts that also run it. */
  aliases?: string[];
  /** A command whose condition is false is neither shown nor run. */
  when?: () => boolean;
  /** False hides it from the palette. */
  palette?: boolean;
  run: () => unknown;
}

/** Local-storage keys of the registry. */
export const HOTKEYS_KEY = 'velk.hotkeys';
export const RECENT_COMMANDS_KEY = 'velk.recentCommands';
const RECENT_LIMIT = 5;

function readJson(storage: Storage | null, key: string): unknown {
  try {
    const text = storage?.getItem(key);
    return text == null ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

function writeJson(storage: Storage | null, key: string, value: unknown): void {
  try {
    storage?.setItem(key, JSON.stringify(value));
  } catch {
    // A full or blocked storage costs only the remembered choice.
  }
}

/** The registry: the commands in registry order (which decides between two commands bound to one shortcut),
 * the user's shortcut overrides and the recently run commands. */
export class CommandRegistry {
  #commands = $state.raw<Command[]>([]);
  /** Bumped on every override change so tooltips and lists that show shortcuts follow. */
  #revision = $state(0);
  #storage: () => Storage | null;
  #listeners = new Set<() => void>();

  constructor(storage: () => Storage | null) {
    this.#storage = storage;
  }

  /** Every registered command, in registry order. */
  get commands(): readonly Command[] {
    return this.#commands;
  }

  /** Replaces the whole list (the registry is rebuilt when what it is built from changes). */
  setCommands(list: Command[]): void {
    this.#commands = list;
  }

  /** Adds a command at the end of the registry, or replaces the one with its id in place. */
  registerCommand(command: Command): void {
    const at = this.#commands.findIndex((c) => c.id === command.id);
    this.#commands = at < 0 ? [...this.#commands, command] : this.#commands.map((c, i) => (i === at ? command : c));
  }

  find(id: string): Command | undefined {
    return this.#commands.find((c) => c.id === id);
  }

  /** Whether a command's condition holds (a condition that throws counts as false). */
  visible(command: Command): boolean {
    if (!command.when) return true;
    try {
      return command.when() !== false;
    } catch {
      return false;
    }
  }

  /** The user's overrides, read from storage every time so that a change in another window counts too; anything
   * that is not an object of strings reads as empty. */
  overrides(): Record<string, string> {
    void this.#revision;
    const stored = readJson(this.#storage(), HOTKEYS_KEY);
    if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return {};
    if (!Object.values(stored).every((v) => typeof v === 'string')) return {};
    return stored as Record<string, string>;
  }

  /** Stores or removes the override of `id`, then tells the listeners. */
  setHotkey(id: string, shortcut: string | null): void {
    const next = { ...this.overrides() };
    if (shortcut === null) delete next[id];
    else next[id] = shortcut;
    writeJson(this.#storage(), HOTKEYS_KEY, next);
    this.#revision++;
    for (const listener of this.#listeners) listener();
  }

  /** Calls `listener` after every override change; returns the function that stops it. */
  onHotkeysChanged(listener: () => void): () => void {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  }

  /** The override, else the default shortcut. */
  effectiveHotkey(command: Command | string): string | undefined {
    const found = typeof command === 'string' ? this.find(command) : command;
    if (!found) return undefined;
    return this.overrides()[found.id] ?? found.hotkey;
  }

  /** Among the visible commands: the first whose override is `text`, then the first without override whose
   * default is `text`, then the first whose aliases hold it. */
  commandForShortcut(text: string): Command | undefined {
    const overrides = this.overrides();
    const visible = this.#commands.filter((c) => this.visible(c));
    return (
      visible.find((c) => overrides[c.id] === text) ??
      visible.find((c) => overrides[c.id] === undefined && c.hotkey === text) ??
      visible.find((c) => c.aliases?.includes(text))
    );
  }

  /** Runs a visible command and records it as recent; answers whether it ran. */
  runCommand(id: string): boolean {
    const command = this.find(id);
    if (!command || !this.visible(command)) return false;
    if (command.palette !== false) this.#remember(id);
    const fail = (error: unknown) => console.error(`Command ${id} failed:`, error);
    try {
      const result = command.run();
      if (result instanceof Promise) result.catch(fail);
    } catch (error) {
      fail(error);
    }
    return true;
  }

  /** The recent command ids, most recent first; ids of commands hidden from the palette are dropped. */
  recentIds(): string[] {
    const stored = readJson(this.#storage(), RECENT_COMMANDS_KEY);
    if (!Array.isArray(stored)) return [];
    const hidden = new Set(this.#commands.filter((c) => c.palette === false).map((c) => c.id));
    return stored.filter((id): id is string => typeof id === 'string' && !hidden.has(id)).slice(0, RECENT_LIMIT);
  }

  #remember(id: string): void {
    const next = [id, ...this.recentIds().filter((other) => other !== id)].slice(0, RECENT_LIMIT);
    writeJson(this.#storage(), RECENT_COMMANDS_KEY, next);
  }

  /** "{label} ({shortcut})" when the command has a shortcut, else the label. */
  withShortcut(label: string, id: string): string {
    const shortcut = this.effectiveHotkey(id);
    return shortcut ? `${label} (${shortcutLabel(shortcut)})` : label;
  }
}

/** The palette's list: the visible palette commands, recent ones first (most recent first), then the rest by name. */
export function paletteOrder(registry: CommandRegistry): { commands: Command[]; recent: number } {
  const shown = registry.commands.filter((c) => c.palette !== false && registry.visible(c));
  const byId = new Map(shown.map((c) => [c.id, c]));
  const recent = registry.recentIds().flatMap((id) => byId.get(id) ?? []);
  const recentSet = new Set(recent);
  const rest = shown.filter((c) => !recentSet.has(c)).sort((a, b) => a.name.localeCompare(b.name));
  return { commands: [...recent, ...rest], recent: recent.length };
}

/** Filters the palette's list by a query: names containing it, those that begin with it or have it after a
 * space first, each group in palette order. */
export function filterPalette(commands: Command[], query: string): Command[] {
  const q = query.trim().toLowerCase();
  if (!q) return commands;
  const first: Command[] = [];
  const then: Command[] = [];
  for (const command of commands) {
    const name = command.name.toLowerCase();
    if (!name.includes(q)) continue;
    (name.startsWith(q) || name.includes(` ${q}`) ? first : then).push(command);
  }
  return [...first, ...then];
}
