// The file an image or media reference of a note names, found the way the site finds it: a tsconfig path
// alias first, then the media source candidates tested one after another with the core's existence test
// (which also refuses a file whose real path leaves the project), the first that exists winning. Previews of
// frontmatter images (the properties panel, the dashboard's cards) then look for an image of that name
// anywhere in the vault.
import { cleanMediaSource, imagesByName, mediaCandidates, vaultImageFiles } from '../site/media-candidates';
import { site } from '../frontmatter/site-model.svelte';
import { applyAlias } from '../frontmatter/tsconfig-aliases';
import { commands } from '../lib/commands';
import { editorHost } from './host';

/** The files `src`, written in the note at `notePath`, may name, best first: the folder a tsconfig path alias
 * maps it to, then the media source candidates. Empty without an open vault and for a web address. */
export function sourceCandidates(notePath: string, src: string): string[] {
  const vault = editorHost.vault.contentRoot;
  if (!vault || /^https?:/i.test(src.trim())) return [];
  const project = site.projectRoot;
  const found = mediaCandidates({ src, noteAbsPath: notePath, vault, projectRoot: project });
  const aliased = project ? applyAlias(cleanMediaSource(src), site.pathAliases) : null;
  return aliased === null ? found : [`${project!.replace(/\/+$/, '')}/${aliased}`, ...found];
}

/** Whether `src` names its place itself (an alias, a site path, or a path relative to the note) rather than
 * a file name the candidates look for in several folders. */
export function namesItsPlace(src: string): boolean {
  const clean = cleanMediaSource(src);
  return /^(?:\/|\.\.?\/)/.test(clean) || (!!site.projectRoot && applyAlias(clean, site.pathAliases) !== null);
}

/** The first of `paths` that `accept` takes and that exists, tested in order; null when none does. A failed
 * test counts as absent. */
export async function firstExisting(paths: readonly string[], accept: (path: string) => boolean = () => true): Promise<string | null> {
  for (const path of paths) {
    if (accept(path) && (await commands.pathExists(path).catch(() => false))) return path;
  }
  return null;
}

/** The vault image a bare reference names wherever it is kept, nearest the note first (taken from the vault
 * tree, walked once per tree); null when there is none. */
export function imageFileByName(notePath: string, src: string): string | null {
  const vault = editorHost.vault.contentRoot;
  if (!vault) return null;
  return imagesByName(src, notePath, vault, vaultImageFiles(editorHost.vault.tree, vault))[0] ?? null;
}

/** The file the reference `src` of the note at `notePath` names: the first candidate that exists, or null. */
export function findMediaFile(notePath: string, src: string): Promise<string | null> {
  return firstExisting(sourceCandidates(notePath, src));
}
