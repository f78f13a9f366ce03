// The workspace store: the one reactive state of the open vault and the screen around it, built from small
// typed parts. It holds no file content and no settings; the workspace actions and the application layout
// write its fields. Lists that are only ever replaced whole are raw state.
import type { ComponentInfo, Node, NoteMeta, ProjectInfo, SiteConfigPaths } from '../lib/records';
import type { SiteDialect } from '../markdown/dialect/detect';
import { pathCaseFolding, pathKey, relativeTo, slashPath } from '../lib/paths';
import type { SeoAudit } from '../seo/entry-audit';
import { appState, DEFAULT_DEV_URL } from '../site/app-state';
import type { Conflict, EditorMode, NavEntry, RecoveryOffer, RightTab, Tab } from './types';

/** What the store needs from modules built on top of it. */
export interface WorkspaceHooks {
  /** The title a note's content type gives it, or nothing when it has no type or the rule gives none. */
  typeTitle?: (meta: NoteMeta) => string | null | undefined;
  /** Called with every new, non-empty status text (the notices show it). */
  onStatus?: (text: string) => void;
}

const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;

/** The open vault and its files. */
export class VaultState {
  contentRoot = $state<string | null>(null);
  vaultName = $state('');
  /** The vault's own listing: the content root's entries, whatever the file tree shows. */
  tree = $state.raw<Node[]>([]);
  /** The project root's listing while the file tree shows the site's files, else null. */
  projectTree = $state.raw<Node[] | null>(null);
  notesIndex = $state.raw<NoteMeta[]>([]);
  vaultEpoch = $state(0);
  /** From the start of an opening until the vault's tree is there. */
  vaultLoading = $state(false);
  /** From the tree of a freshly opened vault until its notes index and site model are in. */
  indexLoading = $state(false);
  hiddenPaths = $state.raw<string[]>([]);
  shownPaths = $state.raw<string[]>([]);
  focusFolder = $state<string | null>(null);
  revealPath = $state<string | null>(null);
  revealNonce = $state(0);
}

/** Open tabs and the navigation history. */
export class TabsState {
  /** Tabs are changed in place (their `dirty` mark follows every edit), so the list is deep state. */
  list = $state<Tab[]>([]);
  active = $state<string | null>(null);
  navBack = $state.raw<NavEntry[]>([]);
  navFwd = $state.raw<NavEntry[]>([]);
}

/** What the editor shows and what waits for the user's decision. */
export class EditorState {
  editorMode = $state<EditorMode>('live');
  sourceMode = $state(false);
  words = $state(0);
  linkSelText = $state('');
  recovery = $state.raw<RecoveryOffer[]>([]);
  conflicts = $state.raw<Conflict[]>([]);
}

/** Views, panels and dialogs the layout opens. */
export class PanelsState {
  view = $state<'editor' | 'dashboard'>('editor');
  /** The collection the dashboard shows ("" until one is chosen). */
  dashTypeId = $state('');
  /** The collection shown on the dashboard and the section browsed in it ("" at the top or without sections). */
  dashSection = $state.raw<{ typeId: string; path: string }>({ typeId: '', path: '' });
  /** The component builder of MDX entries, and the occurrence it edits (null for a new insertion). */
  componentBuilderOpen = $state(false);
  componentEdit = $state.raw<unknown>(null);
  /** The tags the dashboard is filtered by (empty: no filter). */
  dashTagFilter = $state.raw<string[]>([]);
  sidebarOpen = $state(true);
  rightOpen = $state(false);
  rightTab = $state<RightTab>('outline');
  /** Whether the SEO view of the right panel was opened. */
  seoOpen = $state(false);
  zen = $state(false);
  fullscreen = $state(false);
  paletteOpen = $state(false);
  cmdPaletteOpen = $state(false);
  /** The new-entry dialog, and the collection and section it opens with. */
  newNoteOpen = $state(false);
  newNoteTypeId = $state<string | null>(null);
  newNoteSection = $state<string | null>(null);
  searchOpen = $state(false);
  replaceOpen = $state(false);
  replaceQuery = $state('');
  linkPickerOpen = $state(false);
  settingsOpen = $state(false);
  settingsGroup = $state<string | null>(null);
  settingsSection = $state<string | null>(null);
  publishOpen = $state(false);
  publishPull = $state(false);
  /** The insert-image dialog, and where it puts the image. */
  insertImageOpen = $state(false);
  insertImageDest = $state<'body' | 'field'>('body');
}

/** The Astro site behind the open vault. */
export class SiteState {
  /** What `detect_project` found for the open vault, or null. */
  project = $state.raw<ProjectInfo | null>(null);
  /** The site, Astro and content configuration files found for the project, or null. */
  siteConfigs = $state.raw<SiteConfigPaths | null>(null);
  /** The components found in the project (for MDX), empty until scanned. */
  components = $state.raw<ComponentInfo[]>([]);
  /** The theme family project learning reported ("starlight", …), or null. */
  themeFamily = $state<string | null>(null);
  /** The site's Markdown dialect as detected, and with the user's corrections; null without a configuration. */
  siteDialectDetected = $state.raw<SiteDialect | null>(null);
  siteDialect = $state.raw<SiteDialect | null>(null);
}

/** The site's dev server as far as the interface knows. */
export class DevServerState {
  devStatus = $state<'off' | 'starting' | 'running' | 'failed'>('off');
  devUrl = $state(DEFAULT_DEV_URL);
  devError = $state('');
  devProgress = $state('');
}

/** The workspace store. */
export class Workspace {
  readonly vault = new VaultState();
  readonly tabs = new TabsState();
  readonly editor = new EditorState();
  readonly panels = new PanelsState();
  readonly site = new SiteState();
  readonly dev = new DevServerState();
  /** The one-line status message of the status bar. */
  status = $state('');
  /** The SEO audit of the active entry, or null. */
  seoAudit = $state.raw<SeoAudit | null>(null);

  #hooks: WorkspaceHooks;

  constructor(hooks: WorkspaceHooks = {}) {
    this.#hooks = hooks;
  }

  /** Lets a module built on top of the store fill in a hook after the store exists. */
  setHooks(hooks: WorkspaceHooks): void {
    this.#hooks = { ...this.#hooks, ...hooks };
  }

  /** The index entry of the note at `path`, comparing path keys ("\" or "/"; letter case only where the
   * platform folds it). */
  noteMeta(path: string): NoteMeta | undefined {
    const index = this.vault.notesIndex;
    // Looked up by key, made once per index: screens ask for every note's title, and a scan each would make
    // that quadratic on a large site.
    if (this.#byKey?.index !== index) {
      const notes = new Map<string, NoteMeta>();
      for (const note of index) {
        const key = pathKey(note.path);
        if (!notes.has(key)) notes.set(key, note);
      }
      this.#byKey = { index, notes };
    }
    return this.#byKey.notes.get(pathKey(path));
  }

  #byKey: { index: NoteMeta[]; notes: Map<string, NoteMeta> } | null = null;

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
    const tabs = this.tabs.list;
    const exact = tabs.find((tab) => tab.path === path);
    if (exact) return exact;
    const loose = (p: string) => (pathCaseFolding() ? slashPath(p).toLowerCase() : slashPath(p));
    const key = loose(path);
    return tabs.find((tab) => loose(tab.path) === key);
  }

  /** `path` relative to the open vault with "/" separators when it lies within it ("" for the vault itself),
   * else the path with its separators normalised. */
  vaultRelative(path: string): string {
    const root = this.vault.contentRoot;
    if (root) {
      const relative = relativeTo(path, root);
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

// The site's models read the store's parts through their own view of the app.
Object.assign(appState, {
  vault: workspace.vault,
  site: workspace.site,
  dev: workspace.dev,
  tabs: workspace.tabs,
  setStatus: (text: string, ms: number) => workspace.setStatus(text, ms),
  noteMeta: (path: string) => workspace.noteMeta(path),
  vaultRelative: (path: string) => workspace.vaultRelative(path),
} satisfies typeof appState);

/** The store's helpers, bound to the app's store. */
export const noteMeta = (path: string) => workspace.noteMeta(path);
export const displayTitle = (path: string, fallback?: string) => workspace.displayTitle(path, fallback);
export const findTab = (path: string) => workspace.findTab(path);
export const vaultRelative = (path: string) => workspace.vaultRelative(path);
