// The active entry as the right panel's panes see it: its vault-relative path and its translations.
import { contentTypeOf, site } from '../frontmatter/site-model.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { translationRows, translationSetup, type LocaleSetup, type TranslationRow } from '../frontmatter/translations';
import type { NoteMeta } from '../lib/records';

/** The active entry's collection setup and translation rows; read inside a reactive context, it follows the
 * active entry, the notes index, the content types and the site's locales. */
export function activeTranslations(): { setup: LocaleSetup | null; rows: TranslationRow<NoteMeta>[] } {
  const active = workspace.tabs.active;
  if (!active) return { setup: null, rows: [] };
  const relPath = workspace.vaultRelative(active);
  const collection = contentTypeOf(relPath);
  if (!collection) return { setup: null, rows: [] };
  const notes = workspace.vault.notesIndex;
  const setup = translationSetup(collection, notes, site.contentTypes, site.siteLocales);
  return { setup, rows: setup ? translationRows(relPath, collection, notes, site.contentTypes, site.siteLocales) : [] };
}
