// Which notes the spell checker reads: its dictionary is English, so a note the site says is in another
// language gets no underlines. A note's language comes from the learned i18n routing (the content type's
// locale field and locale folders, else its default locale) or from the locale folder it sits in.
import type { ContentType, TypedNote } from '../frontmatter/content-types';
import { contentTypeOf, site } from '../frontmatter/site-model.svelte';
import { translationKey, translationSetup, type LocaleNote, type LocaleSetup } from '../frontmatter/translations';
import { editorHost } from './host';

const LANGUAGE_TAG = /^[a-z]{2,3}(?:[-_][a-z0-9]{2,8})*$/i;
const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

/** The language the entry at `note.relPath` is written in, as the site declares it; null when it says
 * nothing (no content type, no locales, or the top folder of a collection whose top language is unnamed). */
export function noteLocale(
  note: TypedNote,
  type: ContentType | null,
  notes: readonly LocaleNote[],
  types: readonly ContentType[],
  siteLocales: LocaleSetup | null,
): string | null {
  if (!type) return null;
  const field = type.localeField ? note.frontmatter?.[type.localeField] : undefined;
  if (typeof field === 'string' && field.trim() !== '') return field.trim();
  const folder = type.folder.replace(/^\/+|\/+$/g, '');
  const below = folder === '' ? note.relPath : note.relPath.slice(folder.length + 1);
  const first = below.includes('/') ? below.slice(0, below.indexOf('/')) : null;
  const routed = first === null ? undefined : type.localeFolders?.find((l) => same(l, first));
  if (routed) return routed;
  const setup = translationSetup(type, notes, types, siteLocales);
  const own = setup ? translationKey(note.relPath, type, setup) : null;
  if (own && own.locale.folder !== '') return own.locale.folder;
  return type.defaultLocale ?? null;
}

/** Whether an English dictionary suits a note in `locale`: English, or a language the site does not name
 * (none, or not a language tag). */
export function spellsInEnglish(locale: string | null): boolean {
  return locale === null || !LANGUAGE_TAG.test(locale) || /^en(?:[-_]|$)/i.test(locale);
}

let answers: { notes: unknown; types: unknown; locales: unknown; byPath: Map<string, boolean> } | null = null;

/** Whether the spell checker reads the note at `path` (absolute), by the open site's model; remembered until
 * the notes index, the content types or the site's locales change. */
export function checksSpelling(path: string): boolean {
  const notes = editorHost.vault.notesIndex;
  const types = site.contentTypes;
  const locales = site.siteLocales;
  if (!answers || answers.notes !== notes || answers.types !== types || answers.locales !== locales) {
    answers = { notes, types, locales, byPath: new Map() };
  }
  let answer = answers.byPath.get(path);
  if (answer === undefined) {
    const relPath = editorHost.vaultRelative(path);
    const frontmatter = notes.find((n) => n.path === path)?.frontmatter ?? {};
    answer = spellsInEnglish(noteLocale({ relPath, frontmatter }, contentTypeOf(relPath), notes, types, locales));
    answers.byPath.set(path, answer);
  }
  return answer;
}
