import { describe, expect, it } from 'vitest';
import { defaultSettings } from './defaults';
import { applyAppearance, editorFontFamily } from './appearance';

describe('applying the appearance', () => {
  it('sets the palette, sizes and classes on the root element', () => {
    const root = document.createElement('div');
    const settings = { ...defaultSettings(), scheme: 'light' as const, fontSize: 17, readableLineLength: false };
    applyAppearance(settings, root);
    expect(root.style.getPropertyValue('--bg-1')).toBe('#fafafa');
    expect(root.style.getPropertyValue('--link')).toBe('#1d4f91');
    expect(root.style.getPropertyValue('--selection')).toBe('rgba(43, 43, 43, 0.2)');
    expect(root.style.getPropertyValue('--editor-font-size')).toBe('17px');
    expect(root.style.getPropertyValue('--editor-measure')).toBe('44rem');
    expect(root.classList.contains('vk-light')).toBe(true);
    expect(root.classList.contains('vk-full-width')).toBe(true);

    applyAppearance({ ...settings, scheme: 'dark', accent: 'nord' }, root);
    expect(root.classList.contains('vk-light')).toBe(false);
    expect(root.style.getPropertyValue('--link')).toBe(root.style.getPropertyValue('--accent'));
  });

  it.each([
    ['custom', 'My "Font" \\x', '"My Font x", '],
    ['custom', '   ', "'Segoe UI'"],
    ['serif', '', 'Georgia'],
    ['mono', '', "'Cascadia Code', 'JetBrains Mono'"],
    ['ui', 'ignored', "'Segoe UI', -apple-system, BlinkMacSystemFont, 'Inter'"],
  ] as const)('editor font %s with %j starts with %s', (editorFont, customFontFamily, start) => {
    expect(editorFontFamily({ editorFont, customFontFamily }).startsWith(start)).toBe(true);
  });
});
