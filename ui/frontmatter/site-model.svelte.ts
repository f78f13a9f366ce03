// What the interface knows of the open site for frontmatter: its project root, content types, collection
// schemas and the property types chosen per key (`.velk/types.json`). Loaded when a vault opens.
import { commands } from '../lib/commands';
import { relativeTo } from '../lib/paths';
import type { Node, ProjectInfo } from '../lib/records';
import { browserStorage, prefs } from '../settings/prefs';
import { ProjectSettingsStore } from '../site/project-settings';
import { entryTypeHooks, type EntryType } from './entry-types';
import { appState } from '../site/app-state';
import { siteHooks } from '../site/hooks';
import {
  applyTypeOverrides, draftValue, entryAddress, fillRoles, patchType, readTypeOverrides, storeTypeOverride, isDraft, learnContentTypes, loadThemeIcons, typeOf, typesFromFolders,
  type ContentType, type LearnReport, type TypedNote,
} from './content-types';
import { useContentConfig } from '../site/data-site.svelte';
import { buildCheckModelOver } from '../site/build-model';
import { buildSchemas, schemaFor } from './schemas';
import { tsconfigAliases, type PathAlias } from './tsconfig-aliases';
import type { CollectionSchema } from './schema-types';
import { registryFromFile, type PropertyType } from './properties/types';
import { loadSiteLocales, type LocaleSetup } from './translations';
import { readStarlightSidebar, type ImportedModule, type StarlightSidebar } from './config';

export const TYPES_FILE = '.velk/types.json';
const CONTENT_CONFIGS = ['src/content.config.ts', 'src/content.config.mjs', 'src/content.config.js', 'src/content/config.ts', 'src/content/config.mjs', 'src/content/config.js'];

/** The open site as frontmatter sees it. */
export class SiteModel {
  projectRoot = $state<string | null>(null);
  contentTypes = $state.raw<ContentType[]>([]);
  defaultTypeId = $state<string | null>(null);
  collectionSchemas = $state.raw<Record<string, CollectionSchema>>({});
  schemasSynced = $state(false);
  schemasStale = $state(false);
  typesRegistry = $state.raw<Record<string, PropertyType>>({});
  /** The project's tsconfig path aliases. */
  pathAliases = $state.raw<PathAlias[]>([]);
  /** The languages the site's Astro configuration declares, or null. */
  siteLocales = $state.raw<LocaleSetup | null>(null);
  /** The Starlight sidebar the site's Astro configuration declares, or null. */
  starlightSidebar = $state.raw<StarlightSidebar | null>(null);
  /** Bumped whenever schemas, types or chosen types change, so panels redraw. */
  generation = $state(0);
}

export const site = new SiteModel();
export const projectSettings = new ProjectSettingsStore(prefs);

/** Listeners told when the model changed (the editor redraws its panels). */
const listeners = new Set<() => void>();
export function onSiteModelChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
function changed(): void {
  site.generation += 1;
  for (const listener of listeners) listener();
}

/** The content type of a vault-relative path. */
export function contentTypeOf(relPath: string): ContentType | null {
  return typeOf({ relPath }, site.contentTypes.filter((t) => t.enabled));
}

/** The schema of a content type's collection. */
export function schemaOfType(type: ContentType | null): CollectionSchema | null {
  if (!type) return null;
  return schemaFor(site.collectionSchemas, type.collection ?? type.id);
}

/** Reads `.velk/types.json` of the vault; a problem is answered for the status line. */
export async function loadTypesRegistry(vault: string): Promise<string | null> {
  try {
    const read = await commands.readVelkJson(vault, TYPES_FILE);
    site.typesRegistry = registryFromFile(read.data);
    return read.problem ?? null;
  } catch (error) {
    site.typesRegistry = {};
    return String(error);
  } finally {
    changed();
  }
}

/** Writes the chosen types; failures are ignored (the choice still holds while the interface runs). */
export async function saveTypesRegistry(vault: string, registry: Record<string, PropertyType>): Promise<void> {
  site.typesRegistry = registry;
  changed();
  try {
    await commands.writeVelkJson(vault, TYPES_FILE, { types: Object.keys(registry).length > 0 ? registry : null });
  } catch {
    // The registry stays in memory; the next change writes it again.
  }
}

async function readText(vault: string, path: string, projectRoot: string): Promise<string | null> {
  try {
    return new TextDecoder().decode(await commands.readFileBytes(vault, path, projectRoot));
  } catch {
    return null;
  }
}

async function loadSchemas(vault: string, projectRoot: string | null): Promise<void> {
  if (!projectRoot) {
    site.collectionSchemas = {};
    site.schemasSynced = false;
    site.schemasStale = false;
    return;
  }
  try {
    let source: string | null = null;
    for (const path of CONTENT_CONFIGS) {
      source = await readText(vault, `${projectRoot}/${path}`, projectRoot);
      if (source !== null) break;
    }
    const built = buildSchemas(await commands.readAstroSchemas(projectRoot), source);
    site.collectionSchemas = built.schemas;
    site.schemasSynced = built.synced;
    site.schemasStale = built.stale;
  } catch {
    site.collectionSchemas = {};
    site.schemasSynced = false;
    site.schemasStale = false;
  }
}

/** Loads the site model for a freshly opened vault: project root, per-site settings, chosen types, schemas
 * and the folder-based content types. Answers a registry problem for the status line, or null. */
export async function loadSiteModel(vault: string, tree: readonly Node[], notes: { relPath: string; frontmatter: Record<string, unknown> }[]): Promise<string | null> {
  if (!prefs.prefsLoaded()) await prefs.loadPrefs();
  projectSettings.load();
  projectSettings.setCurrentProject(vault);
  let info: ProjectInfo | null = null;
  try {
    info = await commands.detectProject(vault);
  } catch {
    info = null;
  }
  const root = typeof info?.root === 'string' && info.hasAstro !== false ? info.root : null;
  site.projectRoot = root && relativeTo(vault, root) !== null ? root : null;
  const projectRoot = site.projectRoot;
  site.pathAliases = projectRoot ? await tsconfigAliases(projectRoot, (path) => readText(vault, path, projectRoot)) : [];
  const problem = await loadTypesRegistry(vault);
  await learnModel(vault, tree, notes);
  return problem;
}

/** Reads the schemas, data collections and content types of the open site; false when learning gave nothing
 * and the types come from the vault's folders. */
async function learnModel(vault: string, tree: readonly Node[], notes: { relPath: string; frontmatter: Record<string, unknown> }[]): Promise<boolean> {
  await loadSchemas(vault, site.projectRoot);
  await useContentConfig(null, vault, site.projectRoot);
  site.siteLocales = null;
  site.starlightSidebar = null;
  appState.site.themeFamily = null;
  const learned = site.projectRoot ? await learnedTypes(vault, site.projectRoot, notes) : null;
  if (!site.projectRoot) void siteHooks.projectLearned?.(null, vault, null);
  if (learned) {
    site.contentTypes = fillRoles(learned.types, notes);
    site.defaultTypeId = learned.defaultTypeId;
  } else {
    const folders = tree.filter((node) => node.isDir).map((node) => node.name);
    site.contentTypes = fillRoles(typesFromFolders(folders), notes);
    site.defaultTypeId = site.contentTypes.find((t) => t.id.toLowerCase() === 'posts')?.id ?? site.contentTypes[0]?.id ?? null;
  }
  site.contentTypes = applyTypeOverrides(site.contentTypes, readTypeOverrides(browserStorage(), vault));
  const opening = projectSettings.projectSettingsFor().openCollection;
  if (opening && site.contentTypes.some((t) => t.id === opening && t.enabled)) site.defaultTypeId = opening;
  changed();
  return learned !== null;
}

// Re-learning the project (the project actions).
siteHooks.loadContentModel = async () => {
  const vault = appState.vault.contentRoot;
  if (!vault) return false;
  return learnModel(vault, appState.vault.tree, appState.vault.notesIndex);
};
// The build check reads the open site through this model. A view showing its result runs it again when the
// generation moves (schemas, types or reference ids changed) as well as when its entries change.
siteHooks.buildCheckModel = () => {
  const vault = appState.vault.contentRoot ?? '';
  return buildCheckModelOver({
    types: site.contentTypes, notes: appState.vault.notesIndex, schemas: site.collectionSchemas, vault,
    projectRoot: site.projectRoot, aliases: site.pathAliases,
    pathExists: (path) => commands.pathExists(path), readNote: (path) => commands.readNote(vault, path),
  });
};
// After the data editor saves (or a pull changes data files) the reference marks are drawn again.
const refreshIds = siteHooks.refreshReferenceIds;
siteHooks.refreshReferenceIds = async () => {
  await refreshIds?.();
  changed();
};

/** The types learned from the project, with the theme's icons read; null when learning fails (the
 * folder-based types are used then). */
async function learnedTypes(vault: string, projectRoot: string, notes: { relPath: string; frontmatter: Record<string, unknown> }[]) {
  let report: LearnReport | null = null;
  try {
    report = (await commands.learnProject(vault, projectRoot)) as LearnReport;
  } catch {
    // Learning failed: the folder-based types are used, and the site's dialect is forgotten.
  }
  // The dialect is read on its own time: the content model does not wait for it.
  void siteHooks.projectLearned?.(report && typeof report === 'object' ? report : null, vault, projectRoot);
  if (!report || typeof report !== 'object') return null;
  const contentRoot = relativeTo(vault, projectRoot) ?? 'src/content';
  const learned = learnContentTypes(report, notes, contentRoot);
  await useContentConfig(typeof report.contentConfigSource === 'string' ? report.contentConfigSource : null, vault, projectRoot);
  appState.site.themeFamily = learned.themeFamily;
  await loadThemeIcons(learned.themeFamily, (rel) => readText(vault, `${projectRoot}/${rel}`, projectRoot));
  site.siteLocales = await loadSiteLocales(report.astroConfigSource, report.astroConfigPath, vault, projectRoot);
  site.starlightSidebar = typeof report.astroConfigSource === 'string'
    ? readStarlightSidebar(report.astroConfigSource, importedModule(report.sidebarModule)) : null;
  return learned.types.length > 0 ? learned : null;
}

/** A module project learning handed on, when it has the shape of one. */
function importedModule(value: unknown): ImportedModule | null {
  const module = value as Partial<ImportedModule> | null | undefined;
  return module && typeof module.name === 'string' && typeof module.source === 'string' ? { name: module.name, source: module.source } : null;
}

/** Corrects a content type of the open vault: the live type changes at once, and the correction is kept for
 * the vault and applied whenever the content model loads again. */
export function setTypeOverride(id: string, patch: Partial<ContentType>): void {
  const vault = appState.vault.contentRoot;
  if (!vault || !site.contentTypes.some((t) => t.id === id)) return;
  site.contentTypes = site.contentTypes.map((t) => (t.id === id ? patchType(t, patch) : t));
  storeTypeOverride(browserStorage(), vault, id, patch);
  changed();
}

/** Changes a content type from the Settings screen; kept the same way as `setTypeOverride`. */
export const updateContentType = setTypeOverride;

/** Replaces the content types (after learning) and redraws. */
export function setContentTypes(types: ContentType[], defaultTypeId: string | null): void {
  site.contentTypes = types;
  site.defaultTypeId = defaultTypeId;
  changed();
}

// The file actions (creating, renaming, drafts, trash) see the site's content types through these hooks.
function noteAt(path: string): TypedNote {
  const relPath = appState.vaultRelative(path);
  return { relPath, name: relPath.split('/').pop(), frontmatter: appState.noteMeta(path)?.frontmatter ?? {} };
}
const typeById = (type: EntryType): ContentType | null => site.contentTypes.find((t) => t.id === type.id) ?? null;

entryTypeHooks.types = () => site.contentTypes.filter((t) => t.enabled);
entryTypeHooks.typeOf = (path) => contentTypeOf(appState.vaultRelative(path));
entryTypeHooks.addressOf = (path) => {
  const type = entryTypeHooks.typeOf!(path) as ContentType | null;
  return type ? entryAddress(noteAt(path), type) : '';
};
entryTypeHooks.draftValue = (type, draft) => {
  const known = typeById(type);
  return known ? draftValue(known, draft) : draft;
};
entryTypeHooks.isDraft = (path) => {
  const type = entryTypeHooks.typeOf!(path) as ContentType | null;
  return type ? isDraft(noteAt(path), type) : (noteAt(path).name ?? '').startsWith('_');
};
entryTypeHooks.schemaHas = (type, field) => {
  const schema = schemaOfType(typeById(type));
  return !!schema && field.toLowerCase() in schema.fields;
};
// The link checks judge site links against the pages the routed entries make and their collections' prefixes;
// the link index resolves links by address to those entries.
siteHooks.routedEntries = () => {
  const entries: { route: string; relPath: string }[] = [];
  for (const note of appState.vault.notesIndex) {
    const type = contentTypeOf(note.relPath);
    if (!type?.routed) continue;
    const route = entryAddress({ relPath: note.relPath, name: note.name, frontmatter: note.frontmatter ?? {} }, type);
    if (route) entries.push({ route, relPath: note.relPath });
  }
  return entries;
};
siteHooks.routedPages = () => {
  const routes = siteHooks.routedEntries!().map((entry) => entry.route);
  const collections = site.contentTypes.filter((t) => t.enabled)
    .map((t) => ({ linkBasePath: t.linkBasePath, routed: t.routed, customId: t.customId, starlightDocs: t.starlightDocs }));
  return { routes, collections };
};
// A learned collection whose entries come from elsewhere (a folder outside the content root, a custom loader)
// is not loaded from its folder; folder-based types are taken as loaded.
entryTypeHooks.loadsFromConfig = (type) => !typeById(type)?.entriesFrom;
