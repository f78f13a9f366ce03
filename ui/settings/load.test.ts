import { describe, expect, it } from 'vitest';
import { defaultSettings, type Settings } from './defaults';
import { applyStoredSettings, parseStoredSettings } from './load';

function load(stored: Record<string, unknown>, start: Partial<Settings> = {}) {
  const target = { ...defaultSettings(), ...start };
  const migrated = applyStoredSettings(target, { settingsVersion: 2, ...stored });
  return { target, migrated };
}

describe('loading stored settings', () => {
  it.each<[string, Record<string, unknown>, Partial<Settings>]>([
    ['strict number above range is clamped', { fontSize: 30 }, { fontSize: 22 }],
    ['strict number that is text becomes the lower bound', { fontSize: 'big' }, { fontSize: 12 }],
    ['strict number that is null becomes the lower bound', { sidebarWidth: null }, { sidebarWidth: 180 }],
    ['strict number below range is clamped', { autosaveMs: 10 }, { autosaveMs: 300 }],
    ['loose number that is text keeps the current value', { zenTopPadding: 'big' }, { zenTopPadding: 0 }],
    ['loose number is clamped', { typewriterFade: 0.9, searchLimit: 5 }, { typewriterFade: 0.7, searchLimit: 20 }],
    ['an infinite loose number goes to the nearer bound', { bannerHeight: Infinity, zenTopPadding: -Infinity }, { bannerHeight: 480, zenTopPadding: 0 }],
    ['an infinite image size is clamped', { imageMaxWidth: Infinity, imageQuality: Infinity }, { imageMaxWidth: 8000, imageQuality: 100 }],
    ['an infinite strict number becomes the lower bound', { fontSize: Infinity }, { fontSize: 12 }],
    ['a loose number that is not a number keeps the current value', { bannerHeight: Number.NaN }, { bannerHeight: 180 }],
    ['image width 0 or less means no limit', { imageMaxWidth: -5 }, { imageMaxWidth: 0 }],
    ['small image width is raised to 640', { imageMaxWidth: 100 }, { imageMaxWidth: 640 }],
    ['image width is rounded', { imageMaxWidth: 2400.6 }, { imageMaxWidth: 2401 }],
    ['image quality is rounded and clamped', { imageQuality: 30.2 }, { imageQuality: 50 }],
    ['unknown palette id is ignored', { accent: 'neon' }, { accent: 'manuscript' }],
    ['known palette id loads', { accent: 'rosepine' }, { accent: 'rosepine' }],
    ['unknown choice is ignored', { scheme: 'sepia', explorerSort: 'size' }, { scheme: 'system', explorerSort: 'name-asc' }],
    ['a string where a bool belongs is ignored', { spellcheck: 'no' }, { spellcheck: true }],
    ['bracketed date token does not count', { dateFormat: '[YYYY]' }, { dateFormat: 'YYYY-MM-DD' }],
    ['dotted day, month and year are kept', { dateFormat: 'DD.MM.YYYY' }, { dateFormat: 'DD.MM.YYYY' }],
    ['blank date format is ignored', { dateFormat: '  ' }, { dateFormat: 'YYYY-MM-DD' }],
    ['ignore filters drop blank and rooted entries', { ignoreFilters: ['drafts', '/abs', ' ', 3, 'a/b'] }, { ignoreFilters: ['drafts', 'a/b'] }],
    ['hidden tools keep non-empty strings', { hiddenExplorerTools: ['', 'sort', null] }, { hiddenExplorerTools: ['sort'] }],
    ['css snippets keep only booleans', { cssSnippets: { a: true, b: 'yes', c: false } }, { cssSnippets: { a: true, c: false } }],
    ['a custom font is cut to 120 characters', { customFontFamily: 'x'.repeat(130) }, { customFontFamily: 'x'.repeat(120) }],
    ['attachment mode falls back to folder when a folder is set', { attachmentFolder: 'assets', attachmentMode: 'nope' }, { attachmentFolder: 'assets', attachmentMode: 'folder' }],
    ['absent attachment mode falls back to folder too', { attachmentFolder: 'assets' }, { attachmentMode: 'folder' }],
    ['a valid attachment mode wins over the folder', { attachmentFolder: 'assets', attachmentMode: 'beside' }, { attachmentMode: 'beside' }],
    ['a blank folder keeps the current mode', { attachmentFolder: '  ', attachmentMode: 'x' }, { attachmentMode: 'auto' }],
  ])('%s', (_, stored, expected) => {
    expect(load(stored).target).toMatchObject(expected);
  });

  it('never loads siteShowAdvanced, which lasts one run', () => {
    expect(load({ siteShowAdvanced: true }).target.siteShowAdvanced).toBe(false);
  });

  it('keeps what is already there for keys that fail their test', () => {
    expect(load({ fontSize: 'big', zenTopPadding: 'x', scheme: 1 }, { zenTopPadding: 40, scheme: 'dark' }).target)
      .toMatchObject({ fontSize: 12, zenTopPadding: 40, scheme: 'dark' });
  });

  it('drops text snippets with empty or repeated ids and unknown members', () => {
    const { target } = load({
      textSnippets: [
        { id: 'a', name: 'A', body: '1', extra: true },
        { id: '', name: 'B', body: '2' },
        { id: 'a', name: 'A again', body: '3' },
        { id: 'c', name: 'C' },
        'text',
        { id: 'd', name: 'D', body: '4' },
      ],
    });
    expect(target.textSnippets).toEqual([{ id: 'a', name: 'A', body: '1' }, { id: 'd', name: 'D', body: '4' }]);
  });

  it.each<[string, Record<string, unknown>, boolean, number, boolean]>([
    ['no version: migrated, spell checking back on', { spellcheck: false, settingsVersion: undefined }, true, 2, true],
    ['version 1: migrated', { spellcheck: false, settingsVersion: 1 }, true, 2, true],
    ['version 2: loaded as stored', { spellcheck: false, settingsVersion: 2 }, false, 2, false],
    ['version 3: kept, not migrated', { spellcheck: false, settingsVersion: 3 }, false, 3, false],
  ])('%s', (_, stored, migrated, version, spellcheck) => {
    const target = defaultSettings();
    const record = { ...stored };
    if (record.settingsVersion === undefined) delete record.settingsVersion;
    expect(applyStoredSettings(target, record)).toBe(migrated);
    expect(target.settingsVersion).toBe(version);
    expect(target.spellcheck).toBe(spellcheck);
  });

  it.each([['not json'], ['[1,2]'], ['null'], [42]])('stored %s is not settings', (stored) => {
    expect(parseStoredSettings(stored)).toBeNull();
  });

  it('reads JSON text and parsed objects alike', () => {
    expect(parseStoredSettings('{"fontSize":16}')).toEqual({ fontSize: 16 });
    expect(parseStoredSettings({ fontSize: 16 })).toEqual({ fontSize: 16 });
  });
});
