// What the dev-server controls and the git store ask of the project model, which registers its actions here
// once it is built: the site's processes must not depend on the screens that learn the site.
export interface SiteHooks {
  /** Learns the open project's content model again. */
  loadContentModel?: () => Promise<unknown>;
  /** Rebuilds the entry ids of the data collections. */
  refreshReferenceIds?: () => Promise<unknown>;
  /** Forgets the learned slash modes and probed routes of the dev server. */
  clearRouteMemory?: () => void;
}

export const siteHooks: SiteHooks = {};
