// Choices that belong to one site rather than to the user: its content and components folders, where new
// images go, which fields play the title, date, draft and description roles, its package manager and the
// collection that opens first. Kept in the preferences under `projectSettings`, one record per site keyed by
// the content root's path key (letter case kept where the file system keeps it).
import { pathKey } from '../lib/paths';

export type FieldRole = 'title' | 'date' | 'draft' | 'description';
export const FIELD_ROLES: readonly FieldRole[] = ['title', 'date', 'draft', 'description'];
export const PACKAGE_MANAGERS = ['pnpm', 'npm', 'yarn', 'bun'] as const;
export type PackageManager = (typeof PACKAGE_MANAGERS)[number];

/** The folders and field roles a site or one of its collections may set. */
export interface FolderSettings {
  contentDir?: string;
  mdxComponentsDir?: string;
  assetsDir?: string;
  fields?: Partial<Record<FieldRole, string>>;
}

/** One site's record. */
export interface ProjectSettings extends FolderSettings {
  version: number;
  packageManager?: PackageManager;
  openCollection?: string;
  collections?: Record<string, FolderSettings>;
}

/** The values in force for a collection, each from the collection's record, else the site's, else the
 * default. */
export interface EffectiveSettings {
  contentDir: string;
  mdxComponentsDir: string;
  assetsDir: string;
  fields: Record<FieldRole, string>;
}

export const DEFAULT_SETTINGS: EffectiveSettings = {
  contentDir: 'src/content',
  mdxComponentsDir: 'src/components',
  assetsDir: '',
  fields: { title: '', date: '', draft: '', description: '' },
};

/** A relative folder: trimmed, "\" as "/", leading and trailing "/" removed; null when empty or when a
 * segment is "." or "..". */
export function relativeFolder(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const folder = value.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  if (folder === '' || folder.split('/').some((s) => s === '.' || s === '..' || s === '')) return null;
  return folder;
}

/** An assets folder: a relative folder, or one starting "./" (relative to each note's folder). */
export function assetsFolder(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const trimmed = value.trim().replace(/\\/g, '/');
  if (trimmed.startsWith('./')) {
    const rest = relativeFolder(trimmed.slice(2));
    return rest === null ? null : `./${rest}`;
  }
  return relativeFolder(trimmed);
}

const FIELD_NAME = /^[A-Za-z_][A-Za-z0-9_-]*$/;

/** A field name: a letter or "_", then letters, digits, "_" or "-". */
export function fieldName(value: unknown): string | null {
  return typeof value === 'string' && FIELD_NAME.test(value.trim()) ? value.trim() : null;
}

function normaliseFields(value: unknown): Partial<Record<FieldRole, string>> | undefined {
  if (typeof value !== 'object' || value === null) return undefined;
  const fields: Partial<Record<FieldRole, string>> = {};
  for (const role of FIELD_ROLES) {
    const name = fieldName((value as Record<string, unknown>)[role]);
    if (name) fields[role] = name;
  }
  return Object.keys(fields).length > 0 ? fields : undefined;
}

function normaliseFolders(raw: Record<string, unknown>): FolderSettings {
  const out: FolderSettings = {};
  const content = relativeFolder(raw.contentDir);
  if (content) out.contentDir = content;
  const components = relativeFolder(raw.mdxComponentsDir);
  if (components) out.mdxComponentsDir = components;
  const assets = assetsFolder(raw.assetsDir);
  if (assets) out.assetsDir = assets;
  const fields = normaliseFields(raw.fields);
  if (fields) out.fields = fields;
  return out;
}

/** A record with every value that breaks a rule dropped; null when nothing but `version` is left. */
export function normaliseProjectSettings(value: unknown): ProjectSettings | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const raw = value as Record<string, unknown>;
  const out: ProjectSettings = { version: typeof raw.version === 'number' ? raw.version : 1, ...normaliseFolders(raw) };
  if (PACKAGE_MANAGERS.includes(raw.packageManager as PackageManager)) out.packageManager = raw.packageManager as PackageManager;
  if (typeof raw.openCollection === 'string' && raw.openCollection.trim() !== '') out.openCollection = raw.openCollection.trim();
  if (typeof raw.collections === 'object' && raw.collections !== null && !Array.isArray(raw.collections)) {
    const collections: Record<string, FolderSettings> = {};
    for (const [name, sub] of Object.entries(raw.collections as Record<string, unknown>)) {
      if (typeof sub !== 'object' || sub === null || name.trim() === '') continue;
      const folders = normaliseFolders(sub as Record<string, unknown>);
      if (Object.keys(folders).length > 0) collections[name.trim().toLowerCase()] = folders;
    }
    if (Object.keys(collections).length > 0) out.collections = collections;
  }
  return Object.keys(out).length > 1 ? out : null;
}

/** The site key of a content root. */
export function siteKey(vault: string): string {
  return pathKey(vault);
}

/** Merges changes into a record: a change to an empty text, null or undefined removes the key; `fields`
 * merge role by role. */
function merged(record: FolderSettings, changes: Partial<ProjectSettings>): Record<string, unknown> {
  const next: Record<string, unknown> = { ...(record as Record<string, unknown>) };
  for (const [key, value] of Object.entries(changes)) {
    if (key === 'fields' && value && typeof value === 'object') {
      const fields: Record<string, unknown> = { ...(record.fields ?? {}) };
      for (const [role, name] of Object.entries(value)) {
        if (name === null || name === undefined || name === '') delete fields[role];
        else fields[role] = name;
      }
      next.fields = fields;
    } else if (value === null || value === undefined || value === '') delete next[key];
    else next[key] = value;
  }
  return next;
}

/** The preferences calls the settings need. */
export interface SettingsPrefs {
  getPref<T = unknown>(key: string): T | undefined;
  patchPrefs(patch: Record<string, unknown>): Promise<void>;
}

/** The per-site settings of the open site, read from and written to the preferences. */
export class ProjectSettingsStore {
  #prefs: SettingsPrefs;
  #all: Record<string, ProjectSettings> = {};
  #key = '';

  constructor(prefs: SettingsPrefs) {
    this.#prefs = prefs;
  }

  /** Reads every site's record, normalised; records with nothing but a version are left out. */
  load(): void {
    const stored = this.#prefs.getPref<Record<string, unknown>>('projectSettings');
    this.#all = {};
    if (typeof stored !== 'object' || stored === null) return;
    for (const [key, value] of Object.entries(stored)) {
      const record = normaliseProjectSettings(value);
      if (record) this.#all[key] = record;
    }
  }

  /** Chooses the record of the vault being opened (none for null). */
  setCurrentProject(vault: string | null): void {
    this.#key = vault ? siteKey(vault) : '';
  }

  /** The open site's record (an empty one when it has none). */
  projectSettingsFor(): ProjectSettings {
    return this.#all[this.#key] ?? { version: 1 };
  }

  async #store(record: ProjectSettings | null): Promise<void> {
    if (!this.#key) return;
    if (record) this.#all[this.#key] = record;
    else delete this.#all[this.#key];
    await this.#prefs.patchPrefs({ projectSettings: { ...this.#all } });
  }

  /** Merges changes into the open site's record and writes the preferences. */
  updateProjectSettings(changes: Partial<ProjectSettings>): Promise<void> {
    return this.#store(normaliseProjectSettings(merged(this.projectSettingsFor(), changes)));
  }

  /** The same for one collection's sub-record; an emptied sub-record is removed. */
  updateCollectionSettings(name: string, changes: Partial<FolderSettings>): Promise<void> {
    const record = this.projectSettingsFor();
    const lower = name.trim().toLowerCase();
    const collections = { ...(record.collections ?? {}) };
    collections[lower] = merged(collections[lower] ?? {}, changes) as FolderSettings;
    return this.#store(normaliseProjectSettings({ ...record, collections }));
  }

  /** The values in force for a collection (or for the site without one). */
  effectiveSettings(collection?: string | null): EffectiveSettings {
    const site = this.projectSettingsFor();
    const own = collection ? site.collections?.[collection.toLowerCase()] : undefined;
    const pick = <K extends 'contentDir' | 'mdxComponentsDir' | 'assetsDir'>(key: K) =>
      own?.[key] ?? site[key] ?? DEFAULT_SETTINGS[key];
    const fields = { ...DEFAULT_SETTINGS.fields };
    for (const role of FIELD_ROLES) fields[role] = own?.fields?.[role] ?? site.fields?.[role] ?? '';
    return { contentDir: pick('contentDir'), mdxComponentsDir: pick('mdxComponentsDir'), assetsDir: pick('assetsDir'), fields };
  }
}
