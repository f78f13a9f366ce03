// The workspace store: the one reactive state of the open vault and the screen around it. It holds no file
// content and no settings; the workspace actions and the application layout write its fields.
import type { JsonObject, Node, NoteMeta } from '../shell/records';
import { pathCaseFolding, pathKey, relativeTo, slashPath } from '../shell/paths';
import type { CollectionSchema } from '../frontmatter/schema-types';
import type { Conflict, DashSection, DataCollection, NavEntry, Tab } from './types';

/** What the store needs from modules built on top of it. */
export interface WorkspaceHooks {
  /** The title a note's content type gives it, or nothing when it has no type or the rule gives none. */
  typeTitle?: (meta: NoteMeta) => string | null | undefined;
  /** Called with every new, non-empty status text (the notices show it). */
  onStatus?: (text: string) => void;
}

const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;

/** The workspace store. */
export class Workspace {
  // Vault and files
  contentRoot = $state<string | null>(null);
  vaultName = $state('');
  tree = $state<Node[]>([]);
  notesIndex = $state<NoteMeta[]>([]);
  vaultEpoch = $state(0);
  vaultLoading = $state(false);
  hiddenPaths = $state<string[]>([]);
  shownPaths = $state<string[]>([]);
  focusFolder = $state<string | null>(null);
  revealPath = $state<string | null>(null);
  revealNonce = $state(0);

  // Tabs and navigation
  tabs = $state<Tab[]>([]);
  active = $state<string | null>(null);
  navBack = $state<NavEntry[]>([]);
  navFwd = $state<NavEntry[]>([]);

  // Editor
  editorMode = $state<'live' | 'source' | 'reading'>('live');
  sourceMode = $state(false);
  words = $state(0);
  linkSelText = $state('');
  zen = $state(false);
  fullscreen = $state(false);
  status = $state('');
  recovery = $state<JsonObject[]>([]);
  conflicts = $state<Conflict[]>([]);

  // Site project
  project = $state<JsonObject | null>(null);
  siteConfigs = $state<JsonObject | null>(null);
  learnedModel = $state(false);
  contentTypes = $state<JsonObject[]>([]);
  defaultTypeId = $state<string | null>(null);
  dataCollections = $state<DataCollection[]>([]);
  typesRegistry = $state<Record<string, unknown>>({});
  components = $state<JsonObject[]>([]);
  hasMdx = $state(false);
  themeFamily = $state('unknown');
  starlightSidebar = $state<unknown>(null);
  siteDialect = $state<unknown>(null);
  siteDialectDetected = $state<unknown>(null);
  schemasSynced = $state(false);
  schemasStale = $state(false);
  linkFormDetected = $state<'url' | 'vault' | 'relative' | null>(null);
  linkFormSetting = $state<'url' | 'vault' | 'relative' | null>(null);
  siteSetting = $state<unknown>(null);
  buildFormatSetting = $state<unknown>(null);
  redirectsSetting = $state<unknown>(null);
  titleTemplateSetting = $state<unknown>(null);
  mermaidRendererSetting = $state<unknown>(null);
  themeSetting = $state<unknown>(null);
  seoAudit = $state<unknown>(null);
  collectionSchemas = $state.raw<Record<string, CollectionSchema>>({});

  // Dev server
  devStatus = $state<'off' | 'starting' | 'running' | 'failed'>('off');
  devUrl = $state('http://localhost:4321');
  devError = $state('');
  devProgress = $state('');

  // Views, panels and dialogs
  view = $state<'editor' | 'dashboard'>('editor');
  sidebarOpen = $state(true);
  rightOpen = $state(false);
  rightTab = $state<'outline' | 'links' | 'tags' | 'translations' | 'seo' | 'preview'>('outline');
  seoOpen = $state(false);
  dashTypeId = $state('');
  dashSection = $state<DashSection>({ typeId: '', path: '' });
  dashTagFilter = $state<string[]>([]);
  paletteOpen = $state(false);
  cmdPaletteOpen = $state(false);
  searchOpen = $state(false);
  replaceOpen = $state(false);
  replaceQuery = $state('');
  newNoteOpen = $state(false);
  newNoteTypeId = $state<string | null>(null);
  newNoteSection = $state<string | null>(null);
  publishOpen = $state(false);
  publishPull = $state(false);
  linkPickerOpen = $state(false);
  insertImageOpen = $state(false);
  insertImageDest = $state('body');
  componentBuilderOpen = $state(false);
  componentEdit = $state<unknown>(null);
  tagManagerOpen = $state(false);
  settingsOpen = $state(false);
  settingsGroup = $state<string | null>(null);
  settingsSection = $state<string | null>(null);

  #hooks: WorkspaceHooks;

  constructor(hooks: WorkspaceHooks = {}) {
    this.#hooks = hooks;
  }

  /** The index entry of the note at `path`, comparing path keys ("\" or "/"; letter case only where the
   * platform folds it). */
  noteMeta(path: string): NoteMeta | undefined {
    const key = pathKey(path);
    return this.notesIndex.find((note) => pathKey(note.path) === key);
  }

  /** The title of a note for tabs and lists: its content type's title rule, else a non-empty frontmatter
   * `title`, else `fallback` or the last path segment without a Markdown extension. */
  displayTitle(path: string, fallback?: string): string {
    const meta = this.noteMeta(path);
    if (meta) {
      const typed = this.#hooks.typeTitle?.(meta);
      if (typed) return typed;
      const title = meta.frontmatter?.title;
      if (typeof title === 'string' && title.trim() !== '') return title;
    }
    if (fallback) return fallback;
    const last = slashPath(path).split('/').filter(Boolean).pop() ?? '';
    return last.replace(NOTE_EXTENSION, '');
  }

  /** The tab whose path equals `path` exactly, else the one equal after normalising separators (and letter
   * case where the platform folds it). */
  findTab(path: string): Tab | undefined {
    const exact = this.tabs.find((tab) => tab.path === path);
    if (exact) return exact;
    const loose = (p: string) => (pathCaseFolding() ? slashPath(p).toLowerCase() : slashPath(p));
    const key = loose(path);
    return this.tabs.find((tab) => loose(tab.path) === key);
  }

  /** `path` relative to the open vault with "/" separators when it lies within it ("" for the vault itself),
   * else the path with its separators normalised. */
  vaultRelative(path: string): string {
    if (this.contentRoot) {
      const relative = relativeTo(path, this.contentRoot);
      if (relative !== null) return relative;
    }
    return slashPath(path);
  }

  /** Clears the current status after `ms` milliseconds, unless another text replaced it meanwhile. */
  clearStatusAfter(ms: number): void {
    const text = this.status;
    setTimeout(() => {
      if (this.status === text) this.status = '';
    }, ms);
  }

  /** Shows `text` as the status (and as a notice) and clears it after `ms` milliseconds. */
  setStatus(text: string, ms: number): void {
    this.status = text;
    if (text) this.#hooks.onStatus?.(text);
    this.clearStatusAfter(ms);
  }
}

/** The app's workspace store. */
export const workspace = new Workspace();
