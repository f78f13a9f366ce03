import { describe, expect, it } from 'vitest';
import { typesFromFolders, type ContentType } from '../frontmatter/content-types';
import type { LocaleSetup } from '../frontmatter/translations';
import { noteLocale, spellsInEnglish } from './spell-locale';

const base = typesFromFolders(['docs'])[0];
const note = (relPath: string, frontmatter: Record<string, unknown> = {}) => ({ relPath, frontmatter, modifiedMs: 0 });
const docs = [note('docs/en/guide.md'), note('docs/pt-br/guide.md'), note('docs/de/guide.md'), note('docs/en/start.md')];
const starlight: LocaleSetup = {
  locales: [{ folder: 'en', label: 'English' }, { folder: 'pt-br', label: 'Português do Brasil' }, { folder: 'de', label: 'Deutsch' }],
  defaultFolder: 'en',
};
const rootStarlight: LocaleSetup = { locales: [{ folder: '', label: 'English' }, { folder: 'fr', label: 'Français' }], defaultFolder: '' };

describe('the language of a note', () => {
  it.each<[string, string, Partial<ContentType> | null, LocaleSetup | null, Record<string, unknown>, string | null]>([
    ['a note of no type', 'notes/a.md', null, null, {}, null],
    ['a collection the site does not translate', 'docs/guide.md', {}, null, {}, null],
    ['the locale field of the learned routing', 'docs/guide.md', { localeField: 'lang' }, null, { lang: 'pt-BR' }, 'pt-BR'],
    ['a learned locale folder', 'docs/fr/guide.md', { localeFolders: ['en', 'fr'], defaultLocale: 'en' }, null, {}, 'fr'],
    ['the learned default locale outside the locale folders', 'docs/guide.md', { localeFolders: ['en', 'fr'], defaultLocale: 'fr' }, null, {}, 'fr'],
    ['a locale folder of the site\'s configuration', 'docs/pt-br/guide.md', {}, starlight, {}, 'pt-br'],
    ['the default locale folder', 'docs/en/guide.md', {}, starlight, {}, 'en'],
    ['folders named like languages', 'docs/de/guide.md', {}, null, {}, 'de'],
    ['the unnamed top language of a translated site', 'docs/guide.md', {}, rootStarlight, {}, null],
    ['another language beside an unnamed top one', 'docs/fr/guide.md', {}, rootStarlight, {}, 'fr'],
  ])('%s', (_name, relPath, typeOver, siteLocales, frontmatter, expected) => {
    const type = typeOver ? { ...base, ...typeOver } : null;
    const notes = [...docs, note('docs/fr/guide.md'), note(relPath, frontmatter)];
    expect(noteLocale(note(relPath, frontmatter), type, notes, type ? [type] : [], siteLocales)).toBe(expected);
  });
});

describe('whether the English dictionary reads a note', () => {
  it.each<[string | null, boolean]>([
    [null, true],
    ['en', true],
    ['en-GB', true],
    ['EN_us', true],
    ['English', true],
    ['pt-br', false],
    ['pt-BR', false],
    ['zh-cn', false],
    ['de', false],
    ['ens', false],
  ])('%s: %s', (locale, checked) => {
    expect(spellsInEnglish(locale)).toBe(checked);
  });
});
