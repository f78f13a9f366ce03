// One link scan of the open vault shared by saving, renaming and the SEO audit: kept until the next save or
// vault switch, or until the site's page addresses change, with at most one scan in flight.
import { untrack } from 'svelte';
import { commands } from '../lib/commands';
import { pathCaseFolding, slashPath } from '../lib/paths';
import type { LinkRef } from '../lib/records';
import { siteAddressTable } from './known-pages';

let cache: { vault: string; key: string; links: LinkRef[] } | null = null;
let inFlight: { vault: string; key: string; scan: Promise<LinkRef[]> } | null = null;

/** The vault's links, those by site address resolved through the site's page addresses: the cached scan, else
 * the one in flight, else a new scan that becomes the cache. A failed scan is not kept and its error is thrown.
 * Reading the addresses is not tracked, so a caller in an effect reruns only on what it tracks itself. */
export function vaultLinks(vault: string, force = false): Promise<LinkRef[]> {
  const routes = untrack(siteAddressTable);
  const key = JSON.stringify(routes);
  if (!force && cache?.vault === vault && cache.key === key) return Promise.resolve(cache.links);
  if (inFlight?.vault === vault && inFlight.key === key) return inFlight.scan;
  const scan = commands.scanLinks(vault, routes).then(
    (links) => {
      if (inFlight?.scan === scan) inFlight = null;
      cache = { vault, key, links };
      return links;
    },
    (error) => {
      if (inFlight?.scan === scan) inFlight = null;
      throw error;
    },
  );
  inFlight = { vault, key, scan };
  return scan;
}

/** The cached links of `vault`, or nothing. */
export function cachedLinks(vault: string): LinkRef[] | undefined {
  return cache?.vault === vault ? cache.links : undefined;
}

/** Forgets the cached scan (after a save, on a vault switch). */
export function forgetLinks(): void {
  cache = null;
}

/** A vault-relative path as links are compared: separators normalised where "\\" is one, no leading "./",
 * and letter case folded only where the file system folds it. */
export function linkPathKey(path: string): string {
  const key = slashPath(path).replace(/^\.\//, '');
  return pathCaseFolding() ? key.toLowerCase() : key;
}

/** The resolved links from a note. */
export const linksFrom = (links: readonly LinkRef[], sourceRel: string) =>
  links.filter((l) => l.resolved && linkPathKey(l.sourceRel) === linkPathKey(sourceRel));

/** The broken links from a note. */
export const brokenLinksFrom = (links: readonly LinkRef[], sourceRel: string) =>
  links.filter((l) => !l.resolved && linkPathKey(l.sourceRel) === linkPathKey(sourceRel));

/** The resolved links to a note. */
export const linksTo = (links: readonly LinkRef[], targetRel: string) =>
  links.filter((l) => l.resolved && linkPathKey(l.targetRel) === linkPathKey(targetRel));
