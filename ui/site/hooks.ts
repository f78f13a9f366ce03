// What the dev-server controls, the git store and the Publish dialog ask of the project model and the theme
// update, which register their actions here once they are built: the site's processes must not depend on the
// screens that learn the site.
import type { BuildCheckModel } from './build-check';
import type { RoutedPages } from './known-pages';

export interface SiteHooks {
  /** Learns the open project's content model again. */
  loadContentModel?: () => Promise<unknown>;
  /** Rebuilds the entry ids of the data collections. */
  refreshReferenceIds?: () => Promise<unknown>;
  /** Forgets the learned slash modes and probed routes of the dev server. */
  clearRouteMemory?: () => void;
  /** The site paths of the routed notes and the site's collections, from the content model. */
  routedPages?: () => RoutedPages;
  /** Each routed note's site path (as its content type gives it) with the note's vault-relative path. */
  routedEntries?: () => { route: string; relPath: string }[];
  /** The content model as the build check reads it. */
  buildCheckModel?: () => BuildCheckModel;
  /** Drops the undo of the last theme update once a publish has sent it out. */
  forgetThemeUndo?: () => void;
  /** Told what project learning reported (null when the project could not be learned). */
  projectLearned?: (report: { astroConfigSource?: string | null; astroConfigPath?: string | null; themeFamily?: string | null } | null,
    vault: string, projectRoot: string | null) => Promise<void>;
}

export const siteHooks: SiteHooks = {};
