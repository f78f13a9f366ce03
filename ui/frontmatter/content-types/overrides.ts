// The user's corrections to learned content types, kept per vault in the web view's storage and applied
// over the types each time the content model loads.
import { pathKey } from '../../lib/paths';
import type { ContentType } from './content-type';

/** The fields a user may correct. */
export const TYPE_OVERRIDE_FIELDS = [
  'linkBasePath', 'keepFoldersInUrl', 'localeField', 'defaultLocale', 'prefixDefaultLocale', 'notPagePrefixes',
  'localeFolders', 'newEntryFields', 'newPageLayout', 'fileOrganization', 'indexFileName', 'titleField',
  'descriptionField', 'keywordField', 'slugField', 'useFilenameAsTitle', 'dateField', 'modifiedField', 'tagsField',
  'imageField', 'altField', 'imageFolder', 'imagePathStyle', 'draftField', 'draftLogic', 'draftValues', 'draftMissing',
] as const satisfies readonly (keyof ContentType)[];

export type TypeOverride = Partial<Pick<ContentType, (typeof TYPE_OVERRIDE_FIELDS)[number]>>;
export type TypeOverrides = Record<string, TypeOverride>;

const FIELDS = new Set<string>(TYPE_OVERRIDE_FIELDS);

/** The storage key of a vault's overrides; the vault path is kept as the platform compares paths. */
export function typeOverridesKey(vault: string): string {
  return `velk.typeOverrides.${pathKey(vault)}`;
}

function onlyOverrideFields(patch: Record<string, unknown>): TypeOverride {
  return Object.fromEntries(Object.entries(patch).filter(([key]) => FIELDS.has(key))) as TypeOverride;
}

/** The stored overrides of a vault; anything that is not an object of objects reads as none. */
export function readTypeOverrides(storage: Storage | null, vault: string): TypeOverrides {
  let stored: unknown;
  try {
    stored = JSON.parse(storage?.getItem(typeOverridesKey(vault)) ?? 'null');
  } catch {
    return {};
  }
  if (!stored || typeof stored !== 'object' || Array.isArray(stored)) return {};
  const overrides: TypeOverrides = {};
  for (const [id, patch] of Object.entries(stored as Record<string, unknown>)) {
    if (patch && typeof patch === 'object' && !Array.isArray(patch)) overrides[id] = onlyOverrideFields(patch as Record<string, unknown>);
  }
  return overrides;
}

/** Merges `patch` into a vault's stored overrides of type `id` (only the fields a user may correct). */
export function storeTypeOverride(storage: Storage | null, vault: string, id: string, patch: Record<string, unknown>): void {
  if (!storage) return;
  const overrides = readTypeOverrides(storage, vault);
  overrides[id] = { ...overrides[id], ...onlyOverrideFields(patch) };
  try {
    // A field taken away (draft words given up) is kept as null, so it stays away when the types load again.
    storage.setItem(typeOverridesKey(vault), JSON.stringify(overrides, (_key, value) => (value === undefined ? null : value)));
  } catch {
    // A full storage keeps the correction for this session only.
  }
}

/** `type` with a patch applied (a null field removed); a non-blank address prefix makes it routed, a blank
 * one leaves its entries without pages. */
export function patchType(type: ContentType, patch: Partial<ContentType>): ContentType {
  const next: Record<string, unknown> = { ...type, ...patch };
  for (const [key, value] of Object.entries(patch)) if (value === null || value === undefined) delete next[key];
  if (typeof patch.linkBasePath === 'string') next.routed = patch.linkBasePath.trim() !== '';
  return next as unknown as ContentType;
}

/** The types with their overrides applied. */
export function applyTypeOverrides(types: readonly ContentType[], overrides: TypeOverrides): ContentType[] {
  return types.map((type) => (overrides[type.id] ? patchType(type, overrides[type.id]) : type));
}
