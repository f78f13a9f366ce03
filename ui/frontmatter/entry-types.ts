// What the file actions need to know about the site's content types. The content-type store fills these hooks
// in once the site's model is learned; until then every entry is untyped.

/** The parts of a content type the file actions read. */
export interface EntryType {
  id: string;
  name: string;
  /** The collection's folder, vault-relative. */
  folder: string;
  fileOrganization: 'file' | 'folder';
  indexFileName: string;
  routed: boolean;
  draftField: string;
  tagsField: string;
  dateField: string;
  hasDraftStatus: boolean;
  /** The field holding the entry's cover image, and the one holding its alt text. */
  imageField?: string;
  altField?: string;
}

export interface EntryTypeHooks {
  /** The content types of the open site. */
  types?: () => readonly EntryType[];
  /** The content type of the entry at `path`, or null. */
  typeOf?: (path: string) => EntryType | null;
  /** The entry's site address, or "" when it has none. */
  addressOf?: (path: string) => string;
  /** The frontmatter value that marks an entry of `type` a draft, or published. */
  draftValue?: (type: EntryType, draft: boolean) => unknown;
  /** Whether the entry at `path` is a draft. */
  isDraft?: (path: string) => boolean;
  /** Whether the schema of `type` names `field`. */
  schemaHas?: (type: EntryType, field: string) => boolean;
  /** Whether the site's content configuration loads `type`'s entries from its folder. */
  loadsFromConfig?: (type: EntryType) => boolean;
}

export const entryTypeHooks: EntryTypeHooks = {};

export const entryTypes = (): readonly EntryType[] => entryTypeHooks.types?.() ?? [];
export const entryTypeOf = (path: string): EntryType | null => entryTypeHooks.typeOf?.(path) ?? null;
