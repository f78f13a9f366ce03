// The pages a link can lead to, made once per notes index: each note's title, name, page address and the
// destination a link to it gets in the site's link form.
import { entryTypeOf, entryTypes } from '../workspace/entry-types';
import { siteRoute } from '../workspace/project-actions';
import { siteChoices } from '../workspace/site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';
import type { NoteMeta } from '../shell/records';
import type { LinkTarget } from '../editor/link-completion';
import { routeForm } from '../site/routes';
import { isBrokenSiteLink, knownPageUrls, type KnownPageUrls } from '../site/known-pages';
import { linkDestination, type LinkForm } from './link-forms';

/** The link form the site's links are written in: the site's choice, else the detected one, else "url". */
export function siteLinkForm(detected: LinkForm | null = null): LinkForm {
  return siteChoices.choices.linkForm ?? detected ?? 'url';
}

/** A note's page address: its content type's when the site's types are known (none for an unrouted type),
 * else the one its place in the content folder gives. */
export function noteUrl(path: string): string {
  if (entryTypes().length > 0 && !entryTypeOf(path)?.routed) return '';
  return routeForm(siteRoute(path));
}

/** The name a link target is searched by: the file's stem, or for an index note its folder's name. */
export function targetName(relPath: string): string {
  const segments = relPath.replace(/\\/g, '/').split('/').filter(Boolean);
  const stem = (segments.at(-1) ?? '').replace(/\.(md|mdx|markdown)$/i, '');
  return stem.toLowerCase() === 'index' && segments.length > 1 ? segments[segments.length - 2] : stem;
}

let cache: { index: NoteMeta[]; form: LinkForm; from: string; targets: LinkTarget[] } | null = null;

/** The link targets for a link written in the note whose folder is `fromFolder`. */
export function linkTargets(fromFolder: string): LinkTarget[] {
  const index = workspace.vault.notesIndex;
  const form = siteLinkForm();
  if (cache && cache.index === index && cache.form === form && cache.from === fromFolder) return cache.targets;
  const targets = index.map((note) => {
    const url = noteUrl(note.path);
    return {
      name: targetName(note.relPath),
      title: workspace.displayTitle(note.path),
      relPath: note.relPath,
      url,
      dest: linkDestination(form, { relPath: note.relPath, url }, fromFolder),
    };
  });
  cache = { index, form, from: fromFolder, targets };
  return targets;
}

let known: { index: NoteMeta[]; pages: KnownPageUrls } | null = null;

/** The broken-site-link test over the site's known pages, made once per notes index; null while the index is
 * empty. */
export function brokenSiteLink(): ((href: string) => boolean) | null {
  const index = workspace.vault.notesIndex;
  if (index.length === 0) return null;
  if (!known || known.index !== index) known = { index, pages: knownPageUrls() };
  const pages = known.pages;
  return (href) => isBrokenSiteLink(href, pages);
}
