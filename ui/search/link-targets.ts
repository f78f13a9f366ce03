// The pages a link can lead to, made once per notes index: each note's title, name, page address and the
// destination a link to it gets in the site's link form.
import { entryTypeOf, entryTypes } from '../frontmatter/entry-types';
import { siteRoute } from '../workspace/project-actions';
import { siteChoices } from '../site/site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';
import type { NoteMeta } from '../lib/records';
import type { LinkTarget } from '../editor/link-completion';
import { routeForm } from '../site/routes';
import { isBrokenSiteLink, knownPageUrls, normalisePageUrl, type KnownPageUrls } from '../site/known-pages';
import { commands } from '../lib/commands';
import { linkDestination, type LinkForm } from './link-forms';
import { detectLinkFormOf } from './link-form-detect';

/** The link form found in the site's recent notes, for the vault it was found in. */
let detected: { vault: string; form: LinkForm | null } | null = null;

/** The link form the site's recent notes use, or null without an open vault or without links to notes. The
 * answer is kept unless the vault changed while the notes were read. */
export async function detectLinkForm(): Promise<LinkForm | null> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return null;
  const urls = knownPageUrls().urls;
  const form = await detectLinkFormOf(workspace.vault.notesIndex, (path) => commands.readNote(vault, path), (href) => urls.has(normalisePageUrl(href)));
  if (workspace.vault.contentRoot === vault) detected = { vault, form };
  return form;
}

/** The link form detected for the open vault, if any. */
export function linkFormDetected(): LinkForm | null {
  return detected && detected.vault === workspace.vault.contentRoot ? detected.form : null;
}

/** The link form the site's links are written in: the site's choice, else the detected one, else "url". */
export function siteLinkForm(found: LinkForm | null = linkFormDetected()): LinkForm {
  return siteChoices.choices.linkForm ?? found ?? 'url';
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
