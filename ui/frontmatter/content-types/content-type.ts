// The content type record: how one collection of the site is stored, which fields play which roles, and how
// its entries become addresses and new files.

export type ImagePathStyle = 'auto' | 'markdown' | 'alias' | 'plain' | 'dot';

/** One collection of the site as the interface describes it; empty text fields mean "not used". */
export interface ContentType {
  id: string;
  name: string;
  collection?: string;
  folder: string;
  pattern?: string[];
  fileOrganization: 'file' | 'folder';
  indexFileName: string;
  linkBasePath: string;
  routed: boolean;
  enabled: boolean;
  titleField: string;
  dateField: string;
  descriptionField: string;
  keywordField?: string;
  tagsField: string;
  draftField: string;
  imageField: string;
  altField?: string;
  slugField?: string;
  orderField?: string;
  categoryField?: string;
  modifiedField?: string;
  localeField?: string;
  useFilenameAsTitle?: boolean;
  hasDraftStatus: boolean;
  draftLogic: 'true-draft' | 'false-draft';
  draftValues?: { draft: string; published: string; missing?: 'draft' | 'published' };
  draftMissing?: 'draft' | 'published';
  imageFolder?: string;
  imagePathStyle: ImagePathStyle;
  extension: 'md' | 'mdx';
  template: string;
  customId?: boolean;
  pageFiles?: boolean;
  starlightDocs?: boolean;
  keepFoldersInUrl?: boolean;
  localeFolders?: string[];
  defaultLocale?: string;
  prefixDefaultLocale?: boolean;
  notPagePrefixes?: string[];
  newEntryFields?: string[];
  startingValues?: Record<string, string>;
  unwrittenFields?: string[];
  referenceStarts?: Record<string, unknown>;
  slugEchoes?: string[];
  entriesFrom?: { folder?: string; loader?: string };
  /** The layout new page files get (a user's correction). */
  newPageLayout?: string;
}

/** The notes a type is about: their vault-relative path and frontmatter. */
export interface TypedNote {
  relPath: string;
  name?: string;
  frontmatter: Record<string, unknown>;
}

/** Field names that hold an entry's image. */
export const IMAGE_FIELDS = [
  'image', 'imageSrc', 'coverImage', 'heroImage', 'cardImage', 'featuredImage', 'featured_image', 'feature_image',
  'cover_image', 'ogImage', 'cover', 'banner', 'thumbnail', 'hero', 'socialImage', 'poster', 'img',
];
export const DESCRIPTION_FIELDS = ['description', 'summary', 'excerpt', 'desc', 'metaDescription', 'meta_description'];
export const KEYWORD_FIELDS = ['targetKeyword', 'target_keyword', 'keyword', 'keywords', 'focusKeyword', 'focus_keyword', 'seoKeyword'];
export const FILL_DATE_FIELDS = ['pubDatetime', 'publishDate', 'published', 'pubDate', 'date'];
/** Words that say an alt field is about an image rather than naming its subject. */
export const IMAGE_WORDS = ['image', 'images', 'img', 'src', 'url', 'file', 'path', 'photo', 'picture', 'pic'];
