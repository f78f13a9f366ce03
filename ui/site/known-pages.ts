// The pages the site is known to have, and whether a site-absolute link points at a page that is not there.
// Only links directly under a routed collection's prefix are ever judged: anything else may be served by a
// page file, an endpoint or a listing the interface does not know.
import { displayRoute } from './routes';
import { siteHooks, type RoutedCollection, type RoutedPages } from './hooks';

export type { RoutedCollection, RoutedPages };

/** The normalised page URLs of routed notes and the prefixes ("/blog/") of the collections they belong to. */
export interface KnownPageUrls {
  urls: Set<string>;
  prefixes: string[];
}

/** A URL as link checks compare it: query and fragment cut, runs of "/" collapsed, trailing "/" removed ("/"
 * when nothing is left), lower-cased. */
export function normalisePageUrl(href: string): string {
  const path = href.split(/[?#]/, 1)[0].replace(/\/{2,}/g, '/').replace(/\/+$/, '');
  return (path === '' ? '/' : path).toLowerCase();
}

/** The known pages of these routes and collections, each route in the site's route form. Collections that make
 * their own ids or are documentation collections give no prefix: their addresses follow no one-segment rule. */
export function pageUrlsOf(pages: RoutedPages): KnownPageUrls {
  const urls = new Set<string>();
  for (const route of pages.routes) if (route) urls.add(normalisePageUrl(displayRoute(route)));
  const prefixes: string[] = [];
  for (const collection of pages.collections) {
    if (!collection.routed || collection.customId || collection.starlightDocs) continue;
    if (normalisePageUrl(collection.linkBasePath || '/') === '/') continue;
    const withSlash = `${normalisePageUrl(displayRoute(collection.linkBasePath))}/`;
    if (!prefixes.includes(withSlash)) prefixes.push(withSlash);
  }
  return { urls, prefixes };
}

/** The known pages of the open site; none until the content model gives its routed notes. */
export function knownPageUrls(): KnownPageUrls {
  const pages = siteHooks.routedPages?.();
  return pages ? pageUrlsOf(pages) : { urls: new Set(), prefixes: [] };
}

/** The open site's page addresses, each in the site's route form, to the vault-relative path of the entry
 * served there; empty until the content model gives its routed notes. */
export function siteAddressTable(): Record<string, string> {
  const table: Record<string, string> = {};
  for (const { route, relPath } of siteHooks.routedEntries?.() ?? []) table[displayRoute(route)] = relPath;
  return table;
}

const FILE_EXTENSION = /\.[a-z0-9]{1,5}$/i;

/** Whether a link's `href` names a page the site does not have: a site-absolute path (not "//host") that is
 * no known page, has no file extension, and lies one segment below a collection prefix, that segment not all
 * digits (a listing's page number). Links outside every prefix are never reported. */
export function isBrokenSiteLink(href: string, known: KnownPageUrls): boolean {
  if (!href.startsWith('/') || href.startsWith('//')) return false;
  const url = normalisePageUrl(href);
  if (known.urls.has(url) || FILE_EXTENSION.test(url)) return false;
  return known.prefixes.some((prefix) => {
    if (!url.startsWith(prefix)) return false;
    const rest = url.slice(prefix.length);
    return rest !== '' && !rest.includes('/') && !/^\d+$/.test(rest);
  });
}
