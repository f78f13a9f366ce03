// The Content section's small rules: what a refused entry says, placeholders, and the words of detected forms.
import type { ProjectInfo } from '../../shell/records';
import { validSiteAddress } from '../../workspace/site-choices.svelte';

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
