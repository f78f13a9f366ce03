// The Content section's small rules: what a refused entry says, placeholders, and the words of detected forms.
import type { ProjectInfo } from '../../lib/records';
import { validSiteAddress } from '../../site/site-choices.svelte';

export const PROVIDER_NAMES = { unsplash: 'Unsplash', pexels: 'Pexels', pixabay: 'Pixabay' } as const;

/** The status for a live site address that cannot be kept, or null when it can (a blank one removes it). */
export function siteAddressRefusal(text: string): string | null {
  if (text.trim() === '' || validSiteAddress(text) !== null) return null;
  return `${text.trim()} is not a web address.`;
}

/** The status for a page title template that cannot be kept, or null (a blank one removes it). */
export function titleTemplateRefusal(text: string): string | null {
  return text.trim() !== '' && !text.includes('%s') ? 'Put %s where the page title goes.' : null;
}

/** The page title field's placeholder: the project's own template, else its prefix and suffix around "%s",
 * else "%s | " and the site's title, else "%s". */
export function titlePlaceholder(project: Pick<ProjectInfo, 'titleTemplate' | 'titlePrefix' | 'titleSuffix' | 'siteTitle'>): string {
  if (project.titleTemplate?.includes('%s')) return project.titleTemplate;
  if (project.titlePrefix || project.titleSuffix) return `${project.titlePrefix ?? ''}%s${project.titleSuffix ?? ''}`;
  if (project.siteTitle) return `%s | ${project.siteTitle}`;
  return '%s';
}

/** The words of a detected link form; "page address" when none was detected. */
export function linkFormWords(form: string | null): string {
  if (form === 'vault') return 'path from the content folder';
  if (form === 'relative') return 'path from the page';
  return 'page address';
}

/** The words of the project's build format; "directory" when it is unknown. */
export function buildFormatWords(format: string | null | undefined): string {
  return format === 'file' || format === 'preserve' ? format : 'directory';
}

/** The last `segments` parts of a path. */
export function shortPath(path: string, segments: number): string {
  return path.split('/').filter(Boolean).slice(-segments).join('/');
}

/** A comma list as stored: the text split at ",", each part trimmed, empty parts dropped. */
export function commaList(text: string): string[] {
  return text.split(',').map((part) => part.trim()).filter(Boolean);
}

/** A collection's folder as its card names it: the folder and "/", or "vault root". */
export function folderWords(folder: string): string {
  return folder === '' ? 'vault root' : `${folder}/`;
}

/** Where a collection's entries come from when a loader, not its folder, brings them: " · loads from" and the
 * folder, or " · loaded by" the loader (code for an inline one) ", not files"; empty for files in its folder. */
export function loaderWords(from: { folder?: string; loader?: string } | undefined): string {
  if (from?.folder) return ` · loads from ${from.folder}`;
  if (from?.loader) return ` · loaded by ${from.loader === 'inline' ? 'code' : `${from.loader}()`}, not files`;
  return '';
}

/** A data collection's line: "Data" and where its entries live (a file loader's path, or a glob loader's base
 * with its patterns). */
export function dataLoaderWords(loader: { kind: 'file'; path: string } | { kind: 'glob'; base: string; patterns: string[] }): string {
  const where = loader.kind === 'file' ? loader.path : [loader.base, loader.patterns.join(', ')].filter(Boolean).join('/');
  return `Data \u00a0·\u00a0 ${where}`;
}

/** The parts of a content type the draft rows read and write. */
export interface DraftRules {
  draftLogic: 'true-draft' | 'false-draft';
  draftValues?: { draft: string; published: string; missing?: 'draft' | 'published' };
  draftMissing?: 'draft' | 'published';
}

/** The entry "A draft has" shows: "text" when drafts are words, else the draft logic. */
export const draftChoice = (type: DraftRules): 'text' | 'true-draft' | 'false-draft' => (type.draftValues ? 'text' : type.draftLogic);

/** The change choosing an entry of "A draft has" makes: the type's words (or draft, published, and a page
 * without the field published), or no words and that logic. */
export function draftChoicePatch(type: DraftRules, choice: string): Partial<DraftRules> {
  if (choice === 'text') return { draftValues: type.draftValues ?? { draft: 'draft', published: 'published', missing: 'published' } };
  return { draftValues: undefined, draftLogic: choice === 'false-draft' ? 'false-draft' : 'true-draft' };
}

/** What a page without the draft field is. */
export const missingChoice = (type: DraftRules): 'draft' | 'published' =>
  (type.draftValues ? type.draftValues.missing : type.draftMissing) ?? 'published';

/** The change setting what a page without the draft field is. */
export function missingPatch(type: DraftRules, missing: 'draft' | 'published'): Partial<DraftRules> {
  return type.draftValues ? { draftValues: { ...type.draftValues, missing } } : { draftMissing: missing };
}

/** The change a typed draft or published word makes, or null for a blank one. */
export function draftWordPatch(type: DraftRules, which: 'draft' | 'published', text: string): Partial<DraftRules> | null {
  const word = text.trim();
  if (word === '' || !type.draftValues) return null;
  return { draftValues: { ...type.draftValues, [which]: word } };
}

/** A per-folder choice of the site, the folder compared ignoring letter case. */
export function folderChoice<T>(choices: Record<string, T> | undefined, folder: string): T | undefined {
  const key = Object.keys(choices ?? {}).find((name) => name.toLowerCase() === folder.toLowerCase());
  return key === undefined ? undefined : choices![key];
}
