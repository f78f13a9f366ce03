// The properties panel's context in the app: answers about a note drawn from the workspace store, the site
// model, the settings and the preferences.
import { parseDocument } from 'yaml';
import { commands } from '../lib/commands';
import { prompt } from '../shell/notices';
import type { Node, NoteMeta } from '../lib/records';
import { prefs } from '../settings/prefs';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from './workspace.svelte';
import { widgetFor } from '../frontmatter/checks';
import { checkFieldValue } from '../frontmatter/checks';
import {
  dateForText, entriesOf, entryAddress, entryId, fileSlug, joinPath, relativePath, type ContentType,
} from '../frontmatter/content-types';
import type { SchemaField } from '../frontmatter/schema-types';
import { contentTypeOf, projectSettings, saveTypesRegistry, schemaOfType, site } from '../frontmatter/site-model.svelte';
import type { PanelContext, SlugInfo } from '../frontmatter/properties/context';
import { dataCollectionIds, hasCustomIds } from '../frontmatter/content-types/data-collections';
import { applyAlias } from '../frontmatter/tsconfig-aliases';
import { saveFieldImage } from '../frontmatter/properties/field-images';
import { readImage } from './cover-cache';
import {
  FIXED_TYPES, assignedType, fixedType, heuristicType, isDateLikeKey, registryType, valueType, withRegistryType, type PropertyType,
} from '../frontmatter/properties/types';

const IMAGE_EXTENSION = /\.(png|jpe?g|gif|webp|avif|svg)$/i;
const PREVIEW_CACHE = 32;

/** Types a value showed when it did not fit its key's type, until the interface reloads. */
const remembered = new Map<string, PropertyType>();
/** Thumbnails by address, oldest first. */
const previews = new Map<string, Promise<string | 'missing' | null>>();

function isoDateOnly(value: unknown): boolean {
  return typeof value === 'string' && /^\d{4}-\d{2}-\d{2}/.test(value);
}

function imagePaths(nodes: readonly Node[], out: string[] = []): string[] {
  for (const node of nodes) {
    if (node.isDir) imagePaths(node.children ?? [], out);
    else if (node.kind === 'image' || IMAGE_EXTENSION.test(node.name)) out.push(workspace.vaultRelative(node.path));
  }
  return out;
}

function dirOf(path: string): string {
  const at = path.lastIndexOf('/');
  return at < 0 ? '' : path.slice(0, at);
}

/** The ids a reference field may name, or null when the field is no plain reference or its collection's ids
 * cannot be told (custom ids, an unknown collection). */
export function referenceIds(field: SchemaField | null): Set<string> | null {
  const ref = field?.reference;
  if (!field || !ref || field.union) return null;
  const target = site.contentTypes.find((t) => (t.collection ?? t.id).toLowerCase() === ref.toLowerCase());
  const data = target ? [] : dataCollectionIds(ref);
  if (target ? target.customId : data.length === 0 || hasCustomIds(ref)) return null;
  return new Set(target ? entriesOf(workspace.vault.notesIndex, target, site.contentTypes).map((n) => entryId(n, target)) : data);
}

/** The items of a reference value (one id or a list) that are not among `ids`. */
export function danglingIds(value: unknown, ids: ReadonlySet<string> | null): string[] {
  if (!ids) return [];
  const given = (Array.isArray(value) ? value : [value]).filter((v): v is string | number => typeof v === 'string' || typeof v === 'number');
  return given.map(String).filter((id) => id !== '' && !ids.has(id));
}

/** The panel's context for the note at `at` (an absolute path, or a holder of one that follows renames). */
export function appContext(at: string | { path: string }): PanelContext {
  const notePath = () => (typeof at === 'string' ? at : at.path);
  const relPath = () => workspace.vaultRelative(notePath());
  const meta = (): NoteMeta | undefined => workspace.noteMeta(notePath());
  const type = (): ContentType | null => contentTypeOf(relPath());
  const schema = () => schemaOfType(type());
  const field = (key: string): SchemaField | null => schema()?.fields[key.toLowerCase()] ?? null;
  const notes = () => workspace.vault.notesIndex;

  const ctx: PanelContext = {
    getType(key) {
      return assignedType(key, site.typesRegistry, field(key));
    },
    setType(key, chosen) {
      const vault = workspace.vault.contentRoot;
      if (!vault || fixedType(key)) return;
      void saveTypesRegistry(vault, withRegistryType(site.typesRegistry, key, chosen));
    },
    heuristicTypeForKey(key) {
      return remembered.get(key.toLowerCase()) ?? heuristicType(key, field(key));
    },
    rememberType(key, chosen) {
      remembered.set(key.toLowerCase(), chosen);
    },
    schemaFieldForKey: field,
    knownKeys() {
      const found = new Map<string, PropertyType>();
      const add = (key: string, chosen: PropertyType) => {
        if (![...found.keys()].some((k) => k.toLowerCase() === key.toLowerCase())) found.set(key, chosen);
      };
      for (const [key, chosen] of Object.entries(FIXED_TYPES)) add(key, chosen);
      for (const [key, chosen] of Object.entries(site.typesRegistry)) add(key, chosen);
      for (const f of Object.values(schema()?.fields ?? {})) add(f.name, widgetFor(f) ?? 'text');
      for (const note of notes()) {
        for (const [key, value] of Object.entries(note.frontmatter ?? {})) {
          add(key, registryType(site.typesRegistry, key) ?? (isDateLikeKey(key) && isoDateOnly(value) ? 'date' : valueType(value)));
        }
      }
      return [...found].map(([key, t]) => ({ key, type: t })).sort((a, b) => a.key.localeCompare(b.key));
    },
    knownValues(key) {
      const f = field(key);
      if (f?.enumValues?.length) return [...f.enumValues];
      const ref = f?.reference;
      if (ref) {
        const target = site.contentTypes.find((t) => (t.collection ?? t.id).toLowerCase() === ref.toLowerCase());
        if (target && !target.customId) return entriesOf(notes(), target, site.contentTypes).map((n) => entryId(n, target)).sort();
        if (!target && !hasCustomIds(ref)) return [...dataCollectionIds(ref)].sort();
      }
      if (f?.kind === 'image' || (f?.kind === 'array' && f.itemKind === 'image')) {
        const here = dirOf(relPath());
        return imagePaths(workspace.vault.tree)
          .map((p) => relativePath(here, p))
          .sort((a, b) => a.split('../').length - b.split('../').length || a.localeCompare(b))
          .slice(0, 200);
      }
      const values = new Map<string, string>();
      const lower = key.toLowerCase();
      for (const note of notes()) {
        for (const [k, value] of Object.entries(note.frontmatter ?? {})) {
          if (k.toLowerCase() !== lower) continue;
          for (const item of Array.isArray(value) ? value : [value]) {
            if (typeof item === 'string' && item.trim() !== '' && !values.has(item.toLowerCase())) values.set(item.toLowerCase(), item);
          }
        }
      }
      return [...values.values()].sort((a, b) => a.localeCompare(b));
    },
    knownTags() {
      const tags = new Set<string>();
      for (const note of notes()) {
        const value = note.frontmatter?.tags;
        for (const tag of Array.isArray(value) ? value : typeof value === 'string' ? [value] : []) {
          if (typeof tag === 'string' && tag.trim() !== '') tags.add(tag.trim().replace(/^#/, ''));
        }
      }
      return [...tags].sort((a, b) => a.localeCompare(b));
    },
    danglingReferences(key, value) {
      return danglingIds(value, referenceIds(field(key)));
    },
    valueProblem(key, value) {
      const s = schema();
      const f = field(key);
      if (!s || !f || !s.synced || s.stale) return null;
      return checkFieldValue(f, value);
    },
    pickedDate(key, text) {
      const yaml = dateForText(field(key), text);
      const node = parseDocument(yaml).contents;
      return { text: yaml.replace(/^"|"$/g, ''), written: node ?? yaml };
    },
    emptyDateHasTime(key) {
      const f = field(key);
      if (f?.kind === 'datetime' && f.dateText) return true;
      return /[Hhms]/.test(settingsStore.values.dateFormat.replace(/\[[^\]]*\]/g, ''));
    },
    fieldIcons() {
      const icons = prefs.getPref<Record<string, string>>('fieldIcons');
      return typeof icons === 'object' && icons !== null ? icons : {};
    },
    setFieldIcon(key, icon) {
      const icons = { ...ctx.fieldIcons() };
      if (icon) icons[key.toLowerCase()] = icon;
      else delete icons[key.toLowerCase()];
      void prefs.patchPrefs({ fieldIcons: icons });
    },
    imageFieldPreview: (_key, value) => preview(notePath(), value),
    isCoverField(key) {
      const t = type();
      return !!t && t.imageField.toLowerCase() === key.toLowerCase();
    },
    imageObjectKeys(key, value) {
      const t = type();
      if (t?.imageField.includes('.') && t.imageField.split('.')[0].toLowerCase() === key.toLowerCase()) {
        const alt = t.altField?.includes('.') ? t.altField.split('.').slice(1).join('.') : undefined;
        return { key: t.imageField.split('.').slice(1).join('.'), alt };
      }
      if (t?.starlightDocs && key.toLowerCase() === 'hero') return { key: 'image.file', alt: 'image.alt' };
      const samples = [value, ...notes().filter((n) => t && contentTypeOf(n.relPath)?.id === t.id).map((n) => n.frontmatter?.[key])];
      for (const sample of samples) {
        if (typeof sample !== 'object' || sample === null || Array.isArray(sample)) continue;
        const map = sample as Record<string, unknown>;
        const sub = ['src', 'url', 'image', 'file', 'path'].find((k) => typeof map[k] === 'string');
        if (sub) return { key: sub, alt: Object.keys(map).find((k) => /alt/i.test(k)) };
      }
      const required = field(key)?.requiredKeys;
      return required?.length ? { key: required[0] } : null;
    },
    saveFieldImage(key, file) {
      const vault = workspace.vault.contentRoot;
      const note = meta();
      if (!vault || !note) return Promise.resolve(null);
      const t = type();
      const references = (t ? entriesOf(notes(), t, site.contentTypes) : notes()).filter((n) => n.path !== note.path);
      return saveFieldImage(
        {
          vault,
          projectRoot: site.projectRoot,
          note: { relPath: relPath(), frontmatter: note.frontmatter ?? {} },
          type: t,
          references,
          schemaFields: Object.values(schema()?.fields ?? {}),
          aliases: site.pathAliases,
          askAltText: settingsStore.values.askAltText,
          assetsDir: projectSettings.effectiveSettings(t?.collection ?? t?.id).assetsDir,
          prompt: (title, options) => prompt(title, options),
          write: (root, relDir, name, bytes) => commands.writeBinaryFile(root, relDir, name, bytes),
          setStatus: (text, ms) => workspace.setStatus(text, ms),
        },
        key,
        file,
      );
    },
    getSlugInfo(frontmatter): SlugInfo | null {
      const t = type();
      if (!t || !t.routed) return null;
      const rel = relPath();
      const slugField = t.slugField || 'slug';
      const value = frontmatter[slugField];
      const note = { relPath: rel, frontmatter };
      if (typeof value === 'string' || typeof value === 'number') {
        return { slug: String(value), address: entryAddress(note, t), field: slugField };
      }
      const index = fileSlug(rel.split('/').pop() ?? '', t.indexFileName);
      if (index.toLowerCase() === t.indexFileName.toLowerCase() && dirOf(rel).toLowerCase() === t.folder.toLowerCase()) return null;
      return { slug: fileSlug(rel, t.indexFileName), address: entryAddress(note, t), field: null };
    },
    async renameSlug(slug) {
      // Loaded on use: the workspace actions reach the editor, which holds this panel.
      const { renameNoteBySlug } = await import('./rename');
      const before = workspace.status;
      if (await renameNoteBySlug(notePath(), slug)) return null;
      return workspace.status !== before ? workspace.status : '';
    },
    openUrl(url) {
      void commands.openUrl(url).catch(() => {});
    },
  };
  return ctx;
}

async function loadPreview(notePath: string, value: string): Promise<string | 'missing' | null> {
  const blob = await readImage(notePath, value);
  return blob instanceof Blob ? URL.createObjectURL(blob) : blob;
}

/** A small preview of a field's image, cached for the last 32 addresses (one read per address at a time). */
function preview(notePath: string, value: unknown): Promise<string | 'missing' | null> {
  if (typeof value !== 'string' || value.trim() === '') return Promise.resolve(null);
  const key = `${dirOf(notePath)}\n${value}`;
  const cached = previews.get(key);
  if (cached) return cached;
  const loading = loadPreview(notePath, value);
  previews.set(key, loading);
  while (previews.size > PREVIEW_CACHE) {
    const [oldest, old] = previews.entries().next().value as [string, Promise<string | 'missing' | null>];
    previews.delete(oldest);
    void old.then((url) => {
      if (url && url !== 'missing') URL.revokeObjectURL(url);
    });
  }
  return loading;
}
