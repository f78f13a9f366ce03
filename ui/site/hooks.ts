// What the dev-server controls, the git store and the Publish dialog ask of the project model and the theme
// update, which register their actions here once they are built: the site's processes must not depend on the
// screens that learn the site.
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';

/** A note as the check sees it: the notes index's entry. */
export interface BuildNote {
  path: string;
  relPath: string;
  frontmatter?: Record<string, unknown> | null;
  modifiedMs?: number;
}

/** A collection as the check needs it. */
export interface BuildCollection {
  id: string;
  /** The collection's name in the content configuration; its generated schema is found by it. */
  astroName: string;
  /** The site makes its entries' ids itself, so ids cannot collide. */
  generatesIds?: boolean;
  /** Fields the site fills in itself: a missing one is no problem. */
  siteFilled?: string[];
}

/** What the check asks of the content model; the workspace supplies it, tests fake it. */
export interface BuildCheckModel {
  collectionOf(note: BuildNote): BuildCollection | null;
  isContentEntry(note: BuildNote, collection: BuildCollection): boolean;
  entryId(note: BuildNote, collection: BuildCollection): string | null;
  notesOf(collection: BuildCollection): BuildNote[];
  schemaOf(collection: BuildCollection): CollectionSchema | null;
  /** The ids a reference value names that the referenced collection lacks. */
  danglingReferences(field: SchemaField, value: unknown, cache: Map<string, unknown>): string[];
  imageExists(note: BuildNote, value: string): boolean | Promise<boolean>;
  readNote(path: string): Promise<string>;
}

/** A collection as far as its addresses go. */
export interface RoutedCollection {
  linkBasePath: string;
  routed: boolean;
  customId?: boolean;
  starlightDocs?: boolean;
}

/** The site paths of the routed notes (each as its content type gives it) and the site's collections. */
export interface RoutedPages {
  routes: readonly string[];
  collections: readonly RoutedCollection[];
}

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
