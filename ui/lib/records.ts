// Records the core's commands answer with. Records owned by screens not built yet are typed as plain JSON
// objects here and narrowed where they are used.

/** Any JSON object the core answers with. */
export type JsonObject = { [key: string]: unknown };

/** One entry of the vault tree (`list_vault`); folders carry `children`, files a `kind`. */
export interface Node {
  name: string;
  path: string;
  isDir: boolean;
  kind?: 'markdown' | 'image' | 'audio' | 'video' | 'pdf' | 'text' | 'other';
  modifiedMs: number;
  createdMs: number;
  children?: Node[];
}

/** One note of the notes index (`scan_notes`). */
export interface NoteMeta {
  path: string;
  relPath: string;
  folder: string;
  name: string;
  modifiedMs: number;
  frontmatter: JsonObject;
}

/** One note with its whole text (`read_notes`), a leading byte-order mark included. */
/** An entry's text as the editor opens it, with the stamp of the bytes it came from. */
export interface EntryText {
  text: string;
  stamp: string;
}

export interface NoteText {
  path: string;
  relPath: string;
  text: string;
}

/** What `trash_path` did. */
export interface TrashResult {
  outcome: 'trashed' | 'missing' | 'denied' | 'locked' | 'failed';
  detail: string;
}

/** One misfiled index file and where it belongs. */
export interface FolderNoteRepair {
  folder: string;
  from: string;
  to: string;
}

/** A per-site settings file as read: its data, or why it could not be read. */
export interface VelkJson {
  data: JsonObject;
  problem: string | null;
}

/** One link found in a note. */
export interface LinkRef {
  sourceRel: string;
  targetRel: string;
  kind: 'markdown' | 'wikilink' | 'embed';
  line: number;
  raw: string;
  resolved: boolean;
}

/** Absolute paths of the notes a bulk rewrite changed, and of those it could not read. */
export interface BulkRewrite {
  changed: string[];
  skipped: string[];
}

/** A tag and how often it occurs. */
export interface TagCount {
  tag: string;
  count: number;
}

/** One full-text search hit; `line` 0 is a hit on the file name. */
export interface SearchHit {
  path: string;
  relPath: string;
  line: number;
  snippet: string;
  titleHit: boolean;
}

/** One CSS snippet of the vault. */
export interface CssSnippet {
  name: string;
  path: string;
  css: string;
  enabled: boolean;
}

/** A generated collection schema: the collection, its JSON schema text, and whether it is older than the content configuration. */
export interface AstroCollectionSchema {
  name: string;
  json: string;
  stale: boolean;
}

/** What `search_stock_images` is asked for. */
export interface StockQuery {
  provider: string;
  query: string;
  page: number;
  orientation: string;
  apiKey: string;
  proxy: string;
}

export type StockImage = JsonObject;
/** Where the site's dev server stands, as one status call sees it. */
export interface DevServerStatus {
  state: 'starting' | 'ready' | 'stalled' | 'exited' | 'stopped';
  port: number | null;
  exitCode: number | null;
  quietSecs: number;
  measured: boolean;
  lastLine: string | null;
}

/** One changed path of the site's repository, relative to its top folder. */
export interface GitChange {
  path: string;
  status: 'added' | 'renamed' | 'deleted' | 'modified' | 'untracked';
  origPath?: string;
  outside: boolean;
}

/** The repository's branch, its counts against the upstream as git last saw them, and its changes. */
export interface GitStatus {
  branch: string;
  ahead: number;
  behind: number;
  changes: GitChange[];
}

/** What a pull did, in one outcome word and one sentence. */
export interface PullReport {
  outcome: string;
  ok: boolean;
  message: string;
  files: string[];
  pulled: number;
  rebased: number;
  carried: boolean;
  changed: string[];
  branch: string;
  upstream: string;
  log: string;
}

/** A setting of the site's own git configuration that makes git run a program, and what it names. */
export interface RepositoryProgram {
  key: string;
  value: string;
}

/** What the site's repository would have git run when publishing or pulling, and the answer kept for it. */
export interface RepositoryPrograms {
  repository: string;
  /** Nothing to ask about when empty. */
  programs: RepositoryProgram[];
  /** The answer remembered for exactly these programs; null when not asked yet. */
  answer: boolean | null;
  /** The question naming each setting and its command. */
  question: string;
  /** Why nothing runs once the answer is no, and what to do. */
  refusal: string;
}

/** The current branch against its upstream. */
export interface RemoteStatus {
  branch: string;
  upstream: string;
  ahead: number;
  behind: number;
  fetched: boolean;
}

/** The facts of the Astro project around the open vault. */
export interface ProjectInfo {
  root: string;
  hasAstro: boolean;
  packageManager: string;
  packageManagerSource: string;
  trailingSlash: string;
  base: string;
  site: string;
  buildFormat: string;
  siteTitle: string;
  titlePrefix: string;
  titleSuffix: string;
  titleTemplate: string;
}
export type LearnProjectReport = JsonObject;
export type ComponentInfo = JsonObject;
/** The project's configuration files, as absolute paths, and whether the site configuration marks settings. */
export interface SiteConfigPaths {
  siteConfig: string | null;
  astroConfig: string | null;
  contentConfig: string | null;
  hasConfigMarkers: boolean;
}
export type ConfigField = JsonObject;
export type RouteProbe = JsonObject;
/** The theme a site is built on, as `theme_detect` found it. */
export interface Theme {
  id: string;
  name: string;
  source: { kind: 'host'; host: string; product: string } | { kind: 'github'; repo: string };
  version: string;
  /** "choice", "manifest", "update script" or "package name". */
  foundBy: string;
}
/** The theme's newest release beside the site's version. */
export interface Latest {
  current: string;
  latest: string;
  newer: boolean;
}
/** A marked setting or block (its key as "[NAME]") that could not be carried into a new release. */
export interface NotCarried {
  key: string;
  /** "gone", "kind" or "overlap". */
  reason: string;
}
/** What a prepared theme update would change, its lists in plan order. */
export interface Preview {
  theme: string;
  from: string;
  to: string;
  hasBase: boolean;
  added: string[];
  updated: string[];
  merged: string[];
  carried: string[];
  replaced: string[];
  removed: string[];
  kept: string[];
  settings: { carried: string[]; notCarried: NotCarried[]; blocks: string[] };
  depsKept: string[];
  uncommitted: string[];
}
/** A theme update written into the site: the commit it goes back to and the paths it touched or created. */
export interface Applied {
  before: string;
  touched: string[];
  added: string[];
  theme: string;
  to: string;
}
/** The final lists of a committed theme update. */
export interface Finished {
  touched: string[];
  added: string[];
}

/** A release newer than the running one, from the update feed. */
export interface UpdateOffer {
  version: string;
  notes: string;
  date: string | null;
}

/** The pages of the product's web site the interface opens, as the build set them. */
export interface AppLinks {
  download: string;
  docs: string;
  changelog: string;
}

/** The payload of the watcher's "vault-changed" event. */
export interface VaultChange {
  renames: { from: string; to: string }[];
  changed: string[];
  removed: string[];
  bulk?: boolean;
}
