import { describe, expect, it } from 'vitest';
import installed from '../../../tests/astro/fixtures/node_modules/@astrojs/starlight/components/Icons.ts?raw';
import { loadThemeIcons, parseThemeIcons, themeIconMask } from './theme-icons';

const SOURCE_LAYOUT = `import type { X } from 'y';
export const BuiltInIcons = {
	'up-caret': '<path d="M17 13.41 12.71 9.17a1 1 0 0 0-1.42 0L7.05 13.41"/>',
	rocket: '<path d="M12 2"/><circle cx="4" cy="4" r="1"/>',
	'not-an-icon': 'plain text',
	'bad name!': '<path/>',
};
export type Icons = typeof BuiltInIcons;`;

const BUILT_LAYOUT = `const BuiltInIcons = {
  "up-caret": "<path d=\\"M17 13.41 12.71 9.17\\"/>",
  "seti:astro": "<path d=\\"M1 1\\" fill=\\"currentColor\\"/>"
};
export { BuiltInIcons };`;

describe('theme icons', () => {
  it.each([
    ['the source layout with single-quoted values', SOURCE_LAYOUT, { 'up-caret': '<path d="M17 13.41 12.71 9.17a1 1 0 0 0-1.42 0L7.05 13.41"/>', rocket: '<path d="M12 2"/><circle cx="4" cy="4" r="1"/>' }],
    ['the built layout with double-quoted escaped values', BUILT_LAYOUT, { 'up-caret': '<path d="M17 13.41 12.71 9.17"/>', 'seti:astro': '<path d="M1 1" fill="currentColor"/>' }],
    ['a file without the table', 'export const Other = {}', {}],
  ])('reads %s', (_, text, expected) => {
    expect(Object.fromEntries(parseThemeIcons(text))).toEqual(expected);
  });

  it('tries the built file when the source files are missing, and masks with encoded markup only', async () => {
    const asked: string[] = [];
    await loadThemeIcons('starlight', async (path) => {
      asked.push(path);
      return path.endsWith('.js') ? BUILT_LAYOUT : null;
    });
    expect(asked).toHaveLength(3);
    const mask = themeIconMask('up-caret')!;
    expect(mask.startsWith('url("data:image/svg+xml,%3Csvg')).toBe(true);
    expect(mask).not.toMatch(/[<>]/);
    expect(decodeURIComponent(mask.slice(24, -2))).toContain('viewBox="0 0 24 24"');
    expect(themeIconMask('missing')).toBeNull();
  });

  it("reads the icon table of the theme package a site installs", async () => {
    await loadThemeIcons('starlight', async (path) => (path === 'node_modules/@astrojs/starlight/components/Icons.ts' ? installed : null));
    for (const name of ['up-caret', 'rocket', 'github']) expect(themeIconMask(name), name).toMatch(/^url\("data:image\/svg\+xml,%3Csvg/);
    // Spread-in tables and type declarations after the table are no icons.
    expect(themeIconMask('BuiltInIcons')).toBeNull();
  });

  it('has no icons for another theme family', async () => {
    await loadThemeIcons('custom', async () => SOURCE_LAYOUT);
    expect(themeIconMask('rocket')).toBeNull();
  });
});
