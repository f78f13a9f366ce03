// Shortcut texts: how a key press is written ("Ctrl+Shift+S"), how it is shown, and which shortcuts the
// desktop keeps for itself.

/** The system the interface runs on, as far as keys are concerned. */
export type Platform = 'mac' | 'linux' | 'windows';

/** The platform by the web view's user agent. */
export function detectPlatform(agent = typeof navigator === 'undefined' ? '' : navigator.userAgent): Platform {
  if (/Macintosh|Mac OS X/.test(agent)) return 'mac';
  if (/Windows/.test(agent)) return 'windows';
  return 'linux';
}

/** The platform shortcuts are encoded for; tests may change it. */
let current: Platform = detectPlatform();

export function platform(): Platform {
  return current;
}

export function setPlatform(value: Platform): void {
  current = value;
}

/** The punctuation keys, named by their physical key so that Shift does not change the name. */
const PUNCTUATION: Record<string, string> = {
  Comma: ',', Period: '.', Slash: '/', Semicolon: ';', Quote: "'", BracketLeft: '[', BracketRight: ']',
  Backslash: '\\', Minus: '-', Equal: '=', Backquote: '`',
};

const MODIFIER_KEYS = new Set(['Control', 'Shift', 'Alt', 'AltGraph', 'Meta', 'OS', 'Super', 'Hyper']);

/** What a key press is made of. */
export type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>;

/** The shortcut text of a key press (modifiers in the order main modifier, second modifier, Alt, Shift, then
 * the key), or null for a lone modifier key. */
export function shortcutFromEvent(event: KeyPress, on: Platform = current): string | null {
  const { key, code } = event;
  if (!key || MODIFIER_KEYS.has(key)) return null;
  const parts: string[] = [];
  if (on === 'mac') {
    if (event.metaKey) parts.push('Ctrl');
    if (event.ctrlKey) parts.push('Control');
  } else if (on === 'linux') {
    if (event.ctrlKey) parts.push('Ctrl');
    if (event.metaKey) parts.push('Super');
  } else if (event.ctrlKey || event.metaKey) {
    parts.push('Ctrl');
  }
  if (event.altKey) parts.push('Alt');
  if (event.shiftKey) parts.push('Shift');
  parts.push(keyName(event, on));
  return parts.join('+');
}

function keyName({ key, code, altKey }: KeyPress, on: Platform): string {
  if (PUNCTUATION[code]) return PUNCTUATION[code];
  // Option changes the character a key types on macOS; the physical key keeps the shortcut stable.
  if (on === 'mac' && altKey) {
    if (/^Key[A-Z]$/.test(code)) return code.slice(3);
    if (/^Digit[0-9]$/.test(code)) return code.slice(5);
    if (code === 'Space') return 'Space';
  }
  if (key === ' ') return 'Space';
  if ([...key].length === 1) return key.toUpperCase();
  return key;
}

/** A shortcut text split into its modifiers and its key ("Ctrl++" has the key "+"). */
export function splitShortcut(text: string): { modifiers: string[]; key: string } {
  if (text === '+' || text.endsWith('++')) {
    const modifiers = text.slice(0, -1).split('+').filter(Boolean);
    return { modifiers, key: '+' };
  }
  const parts = text.split('+');
  return { modifiers: parts.slice(0, -1), key: parts[parts.length - 1] ?? '' };
}

const MAC_MODIFIER_GLYPHS: [string, string][] = [['Control', '⌃'], ['Alt', '⌥'], ['Shift', '⇧'], ['Ctrl', '⌘']];
const MAC_KEY_GLYPHS: Record<string, string> = {
  ArrowLeft: '←', ArrowRight: '→', ArrowUp: '↑', ArrowDown: '↓', Enter: '↩', Backspace: '⌫', Delete: '⌦',
  Escape: '⎋', Tab: '⇥', PageUp: '⇞', PageDown: '⇟',
};

/** How a shortcut is shown: macOS glyphs without separators there, the text itself elsewhere. */
export function shortcutLabel(text: string, on: Platform = current): string {
  if (on !== 'mac') return text;
  const { modifiers, key } = splitShortcut(text);
  const glyphs = MAC_MODIFIER_GLYPHS.filter(([name]) => modifiers.includes(name)).map(([, glyph]) => glyph);
  return glyphs.join('') + (MAC_KEY_GLYPHS[key] ?? key);
}

/** The keys of a shortcut as they are drawn one by one (palette rows, hints). */
export function shortcutKeys(text: string, on: Platform = current): string[] {
  if (on === 'mac') return [...shortcutLabel(text, on)];
  const { modifiers, key } = splitShortcut(text);
  return [...modifiers, key];
}

const MAC_RESERVED: Record<string, string> = {
  'Ctrl+H': 'hides the app',
  'Ctrl+Alt+H': 'hides other apps',
  'Ctrl+M': 'minimizes the window',
  'Ctrl+Q': 'quits the app',
  'Ctrl+`': 'switches between windows',
  'Ctrl+Shift+`': 'switches between windows',
  'Ctrl+Tab': 'switches apps',
  'Ctrl+Shift+Tab': 'switches apps',
  'Ctrl+Space': 'opens Spotlight',
  'Ctrl+Alt+Space': 'opens a Finder search',
  'Control+Space': 'switches the input source',
  'Ctrl+Control+Space': 'opens the character viewer',
  'Ctrl+Control+Q': 'locks the screen',
  'Ctrl+Alt+D': 'shows and hides the Dock',
  'Ctrl+Alt+Escape': 'opens Force Quit',
};

const LINUX_RESERVED: Record<string, string> = {
  'Ctrl+Alt+T': 'opens a terminal on Ubuntu, KDE and Xfce',
  'Ctrl+Alt+Delete': 'logs out on GNOME and KDE',
  'Ctrl+Alt+L': 'locks the screen on KDE, Cinnamon and Xfce',
  'Ctrl+Alt+Escape': 'closes a window by force on KDE and Xfce',
  'Ctrl+Alt+Tab': 'moves between system controls on GNOME',
  'Ctrl+Alt+ArrowLeft': 'switches workspaces on GNOME and Xfce',
  'Ctrl+Alt+ArrowRight': 'switches workspaces on GNOME and Xfce',
  'Ctrl+Alt+ArrowUp': 'switches workspaces on Xfce and older GNOME',
  'Ctrl+Alt+ArrowDown': 'switches workspaces on Xfce and older GNOME',
  'Ctrl+Alt+Shift+ArrowLeft': 'moves the window to another workspace on GNOME',
  'Ctrl+Alt+Shift+ArrowRight': 'moves the window to another workspace on GNOME',
  'Alt+Tab': 'switches windows on Linux desktops',
  'Alt+Shift+Tab': 'switches windows on Linux desktops',
  'Alt+F2': 'opens the run prompt on GNOME and KDE',
  'Alt+F4': 'closes the window on Linux desktops',
  'Alt+Space': 'opens the window menu on GNOME and the launcher on KDE',
};

/** What the system uses a shortcut for, for the hotkey editor's warning; null when it is free. */
export function reservedBy(text: string, on: Platform = current): string | null {
  if (on === 'mac') {
    const use = MAC_RESERVED[text];
    return use ? `${use} on macOS` : null;
  }
  if (on === 'linux') {
    if (splitShortcut(text).modifiers.includes('Super')) return 'belongs to the desktop on Linux';
    return LINUX_RESERVED[text] ?? null;
  }
  return null;
}
