// The documentation theme's built-in icons, read from the site's installed theme package without running
// it. Their markup only ever reaches the page inside a URI-encoded "data:" image address used as a mask.
import { readObjectLiteral, readStringLiteral } from '../config/literals';

/** Where the theme package keeps its icon table, newest layout last; the first that yields icons wins. */
export const THEME_ICON_FILES = [
  'node_modules/@astrojs/starlight/components-internals/Icons.ts',
  'node_modules/@astrojs/starlight/components/Icons.ts',
  'node_modules/@astrojs/starlight/dist/components-internals/Icons.js',
];

const ICON_NAME = /^[A-Za-z0-9_:-]+$/;

/** The icons of one icon-table file: each property of the object assigned to `BuiltInIcons` whose name is
 * plain and whose value is a quoted text holding markup. */
export function parseThemeIcons(text: string): Map<string, string> {
  const icons = new Map<string, string>();
  const assignment = /\bBuiltInIcons\s*(?::[^=]*)?=\s*/.exec(text);
  if (!assignment) return icons;
  const table = readObjectLiteral(text.slice(assignment.index + assignment[0].length));
  if (!table) return icons;
  for (const [name, value] of table) {
    if (!ICON_NAME.test(name)) continue;
    const markup = readStringLiteral(value);
    if (markup !== null && markup.includes('<')) icons.set(name, markup);
  }
  return icons;
}

let themeIcons = new Map<string, string>();

/** Reads the theme's icons through `read` (a file below the project root, answered as text or null) when
 * the site's theme family is the documentation theme; otherwise there are none. */
export async function loadThemeIcons(themeFamily: string, read: (relPath: string) => Promise<string | null>): Promise<void> {
  themeIcons = new Map();
  if (themeFamily !== 'starlight') return;
  for (const file of THEME_ICON_FILES) {
    const text = await read(file);
    const icons = text ? parseThemeIcons(text) : new Map<string, string>();
    if (icons.size > 0) {
      themeIcons = icons;
      return;
    }
  }
}

/** For a known icon, a CSS image address of its SVG as a URI-encoded data address; null otherwise. */
export function themeIconMask(name: string): string | null {
  const markup = themeIcons.get(name);
  if (markup === undefined) return null;
  const svg = `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24" fill="black">${markup}</svg>`;
  return `url("data:image/svg+xml,${encodeURIComponent(svg)}")`;
}
