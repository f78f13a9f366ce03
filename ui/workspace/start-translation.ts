// Starting a translation: a copy of an entry in another language's folder, its slug moved to that language
// and the keys that must stay unique to one page dropped.
import { commands } from '../lib/commands';
import { currentText } from '../editor';
import { readEntries } from '../frontmatter/entries';
import { writeEntries } from '../frontmatter/writer';
import { frontmatterRange } from '../frontmatter/block';
import { settingsStore } from '../settings/settings.svelte';
import { contentTypeOf, site } from '../frontmatter/site-model.svelte';
import { translationKey, translationSetup, translationTargetPath, type Locale } from '../frontmatter/translations';
import { workspace } from './workspace.svelte';
import { openFile } from './tabs';
import { refreshIndex } from './saving';
import { refreshTree } from './vault';
import { rewriteCopiedNoteLinks } from '../images/copied-links';
import { copyContext } from '../images/save-target';

/** What the copy's frontmatter needs to know. */
export interface CopyRules {
  /** The source entry's language folder and the target's ("" for the top). */
  sourceFolder: string;
  targetFolder: string;
  /** Whether the collection is the documentation theme's, whose slugs always carry the language. */
  docsTheme: boolean;
  /** The frontmatter key that keeps old addresses, or "" for none. */
  redirectField: string;
}

/** `slug` moved from the source language's folder to the target's. */
function movedSlug(slug: string, rules: CopyRules): string {
  const lead = slug.startsWith('/') ? '/' : '';
  let rest = slug.slice(lead.length);
  const source = rules.sourceFolder.toLowerCase();
  if (source !== '' && (rest.toLowerCase() === source || rest.toLowerCase().startsWith(`${source}/`))) {
    rest = rest.slice(source.length).replace(/^\//, '');
  }
  return lead + [rules.targetFolder, rest].filter((part) => part !== '').join('/');
}

const beginsWithFolder = (slug: string, folder: string) => {
  const rest = slug.replace(/^\//, '').toLowerCase();
  const f = folder.toLowerCase();
  return f !== '' && (rest === f || rest.startsWith(`${f}/`));
};

/** The text of a translation's first copy: a one-line `slug` in the source language's folder (any one-line
 * slug of the documentation theme) moves to the target's folder; any other `slug`, `aliases` and the
 * redirect field are dropped. Everything else stays as written. */
export function translatedCopyText(text: string, rules: CopyRules): string {
  const range = frontmatterRange(text);
  if (!range) return text;
  const read = readEntries(range.body);
  if (!read.ok) return text;
  const dropped = new Set(['aliases', rules.redirectField.trim().toLowerCase()].filter(Boolean));
  const entries = read.entries.flatMap((entry) => {
    const key = entry.key.trim().toLowerCase();
    if (dropped.has(key)) return [];
    if (key !== 'slug') return [entry];
    const slug = entry.value;
    const oneLine = typeof slug === 'string' && !/[\r\n]/.test(slug);
    if (oneLine && (rules.docsTheme || beginsWithFolder(slug, rules.sourceFolder))) return [{ ...entry, value: movedSlug(slug, rules) }];
    return [];
  });
  if (entries.length === read.entries.length && entries.every((e, i) => e === read.entries[i])) return text;
  const written = writeEntries(range.body, entries);
  if (!written.ok) return text;
  return `${text.slice(0, range.from)}---\n${written.text}${range.closer}${text.slice(range.to)}`;
}

/** Makes the copy of the entry at `path` for `locale` and opens it. Nothing happens for an entry that has no
 * language in a translated collection; a failure is said on the status line. */
export async function startTranslation(path: string, locale: Locale): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const relPath = workspace.vaultRelative(path);
  const collection = contentTypeOf(relPath);
  const setup = collection ? translationSetup(collection, workspace.vault.notesIndex, site.contentTypes, site.siteLocales) : null;
  const source = collection && setup ? translationKey(relPath, collection, setup) : null;
  const target = collection && setup ? translationTargetPath(relPath, collection, setup, locale.folder) : null;
  if (!collection || !setup || !source || !target) return;
  try {
    const text = currentText(path) ?? await commands.readNote(vault, path);
    const copied = translatedCopyText(text, {
      sourceFolder: source.locale.folder,
      targetFolder: locale.folder,
      docsTheme: !!collection.starlightDocs,
      redirectField: settingsStore.values.redirectField ?? '',
    });
    const links = copyContext();
    const folderOf = (rel: string) => (rel.includes('/') ? rel.slice(0, rel.lastIndexOf('/')) : '');
    const copy = links ? await rewriteCopiedNoteLinks(copied, folderOf(relPath), folderOf(target), links) : copied;
    const targetPath = `${vault.replace(/\/+$/, '')}/${target}`;
    await commands.createNoteFile(vault, targetPath, copy);
    await refreshTree();
    await refreshIndex();
    await openFile(targetPath);
    workspace.setStatus(`Started the ${locale.label} translation from a copy of the original.`, 5000);
  } catch (error) {
    workspace.setStatus(`Could not start the ${locale.label} translation: ${String(error instanceof Error ? error.message : error)}`, 6000);
  }
}
