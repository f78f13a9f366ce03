// Renaming entries by slug and folders by name: the refusals, the busy retry, links rewritten across the
// site, the old address kept as a redirect, and everything open following the move.
import { commands } from '../lib/commands';
import { confirm, prompt } from '../shell/notices';
import { isWithin, slashPath } from '../lib/paths';
import type { BulkRewrite } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import * as editor from '../editor';
import { workspace } from './workspace.svelte';
import { isBinaryKind } from './types';
import { renameFailureText, withBusyRetry } from './busy-retry';
import { entryTypeHooks, entryTypeOf, entryTypes, type EntryType } from '../frontmatter/entry-types';
import { mirrorFrontmatter } from './buffer-mirror';
import { movePaths } from './move-paths';
import { reloadRewritten } from './outside-changes';
import { refreshIndex, saveAllDirty, savePath } from './saving';
import { refreshTree } from './vault';
import { siteChoices } from '../site/site-choices.svelte';
import { plural } from './summaries';
import { displayRoute } from '../site/routes';

const NOTE_EXTENSION = /\.(md|mdx|markdown)$/i;
const segments = (path: string) => slashPath(path).split('/').filter(Boolean);
const baseName = (path: string) => segments(path).pop() ?? path;
const parentOf = (path: string) => slashPath(path).replace(/\/+$/, '').replace(/\/[^/]*$/, '');
const stemOf = (path: string) => baseName(path).replace(NOTE_EXTENSION, '');

/** Whether the entry is an index file named by its folder (`indexName` or "index", any letter case). */
function isFolderNote(path: string, indexName = 'index'): boolean {
  const stem = stemOf(path).toLowerCase();
  return NOTE_EXTENSION.test(baseName(path)) && (stem === 'index' || stem === indexName.toLowerCase());
}

/** Why the entry's slug cannot be renamed here, or nothing. */
export function slugRenameRefusal(path: string): string | undefined {
  const type = entryTypeOf(path);
  const indexName = type?.indexFileName || 'index';
  if (!isFolderNote(path, indexName)) return undefined;
  const folder = parentOf(path);
  if (type && workspace.vaultRelative(folder).toLowerCase() === type.folder.replace(/^\/+|\/+$/g, '').toLowerCase()) {
    return "This is the collection's own index page, named by the collection's folder. Add a slug field to change its URL.";
  }
  const others = workspace.vault.notesIndex.filter((note) => isWithin(note.path, folder) && !isWithin(note.path, path)).length;
  if (others === 0) return undefined;
  return `This page is named by its folder, which holds ${others} other ${plural(others, 'page', 'pages')} that would move with it. Rename the folder from the file tree if that is what you want.`;
}

/** The slug a rename starts from: the folder's name for a folder note, else the file name without its
 * Markdown extension. */
export function currentSlug(path: string, name: string): string {
  if (isFolderNote(path, entryTypeOf(path)?.indexFileName)) return baseName(parentOf(path));
  return (baseName(path) || name).replace(NOTE_EXTENSION, '');
}

/** Asks for a new slug and renames the entry. */
export async function promptRenameNote(path: string, name: string): Promise<void> {
  const refusal = slugRenameRefusal(path);
  if (refusal) {
    workspace.setStatus(refusal, 7000);
    return;
  }
  const slug = currentSlug(path, name);
  const answer = await prompt('Rename slug', { value: slug, okLabel: 'Rename' });
  if (answer && answer !== slug) await renameNoteBySlug(path, answer);
}

/** Renames the active entry. */
export async function renameActiveSlug(slug: string): Promise<boolean> {
  const active = workspace.tabs.active;
  return active ? renameNoteBySlug(active, slug) : false;
}

/** The paths and the count a link rewrite reports, whatever form its answer takes. */
export function rewrittenPaths(result: unknown): { paths: string[]; count: number } {
  const strings = (v: unknown) => (Array.isArray(v) ? v.filter((p): p is string => typeof p === 'string') : []);
  if (Array.isArray(result)) return { paths: strings(result), count: result.length };
  if (typeof result === 'number') return { paths: [], count: result };
  if (result && typeof result === 'object') {
    const r = result as Partial<BulkRewrite> & { paths?: unknown; files?: unknown; count?: unknown };
    const paths = strings(r.paths ?? r.changed ?? r.files);
    return { paths, count: typeof r.count === 'number' ? r.count : paths.length };
  }
  return { paths: [], count: 0 };
}

/** A redirect list after a move from `oldAddress` to `newAddress`: the new address leaves, the old one is
 * added once. A single text counts as a list of one. */
export function redirectList(existing: unknown, oldAddress: string, newAddress: string): string[] {
  const list = Array.isArray(existing)
    ? existing.filter((v): v is string => typeof v === 'string')
    : typeof existing === 'string' && existing.trim() !== '' ? [existing] : [];
  const kept = list.filter((address) => address !== newAddress);
  return kept.includes(oldAddress) ? kept : [...kept, oldAddress];
}

/** The frontmatter field that keeps an entry's old addresses, or null when its site keeps none. */
export function redirectFieldFor(path: string, type: EntryType | null = entryTypeOf(path)): string | null {
  const field = settingsStore.values.redirectField?.trim();
  if (!field || !type) return null;
  const choice = siteChoices.choices.redirects;
  if (choice !== undefined) return choice ? field : null;
  if (entryTypeHooks.schemaHas?.(type, field)) return field;
  const hasField = workspace.vault.notesIndex.some((note) => entryTypeOf(note.path)?.id === type.id && field in (note.frontmatter ?? {}));
  return hasField ? field : null;
}

const addressOf = (path: string) => entryTypeHooks.addressOf?.(path) ?? '';

/** Renames an entry by slug; answers whether it was renamed (or already had that slug). */
export async function renameNoteBySlug(path: string, newSlug: string): Promise<boolean> {
  const vault = workspace.vault.contentRoot;
  const slug = newSlug.trim();
  if (!vault || slug === '') return false;
  const refusal = slugRenameRefusal(path);
  if (refusal) {
    workspace.setStatus(refusal, 7000);
    return false;
  }
  const type = entryTypeOf(path);
  const redirectField = redirectFieldFor(path, type);
  const oldAddress = addressOf(path);
  await saveAllDirty();
  let newPath: string;
  try {
    newPath = await withBusyRetry(() => commands.renameNote(vault, path, slug));
  } catch (error) {
    workspace.setStatus(`Rename failed: ${renameFailureText(error)}`, 7000);
    return false;
  }
  if (slashPath(newPath) === slashPath(path)) return true;
  // An index page moves with its folder.
  const folderMoved = isFolderNote(path) && parentOf(newPath) !== parentOf(path);
  if (folderMoved) movePaths(parentOf(path), parentOf(newPath));
  else movePaths(path, newPath);

  let linkText = '';
  // Links by site address follow the page's address, in the form the site serves it.
  const movedAddress = oldAddress && type?.routed ? addressOf(newPath) : '';
  const address = movedAddress ? { from: displayRoute(oldAddress), to: displayRoute(movedAddress) } : null;
  try {
    const result = await commands.rewriteLinks(vault, workspace.vaultRelative(path), workspace.vaultRelative(newPath), address);
    const { paths, count } = rewrittenPaths(result);
    if (count > 0) {
      reloadRewritten(paths);
      linkText = `Updated links in ${count} ${plural(count, 'file', 'files')}`;
    }
  } catch {
    // The rename stands; links that still point at the old name show up as broken links.
  }
  await refreshTree().catch(() => {});
  await refreshIndex();
  const active = workspace.tabs.active;
  if (active && slashPath(active) === slashPath(newPath)) editor.showDocument(active);

  if (!redirectField) {
    if (oldAddress && type?.routed) {
      const lead = linkText ? `${linkText}. ` : 'Renamed. ';
      workspace.setStatus(`${lead}This site keeps no redirects, so the old address will stop working.`, 6000);
    } else if (linkText) workspace.setStatus(linkText, 4000);
    return true;
  }
  if (linkText) workspace.setStatus(linkText, 4000);
  const newAddress = addressOf(newPath);
  if (oldAddress && newAddress && oldAddress !== newAddress) {
    const existing = workspace.noteMeta(newPath)?.frontmatter?.[redirectField];
    const list = redirectList(existing, oldAddress, newAddress);
    try {
      await commands.updateFrontmatterValue(vault, newPath, redirectField, list);
      await mirrorFrontmatter(newPath, redirectField, list);
      workspace.setStatus(`Redirect saved: ${oldAddress}`, 4000);
    } catch (error) {
      workspace.setStatus(`Rename failed: ${renameFailureText(error)}`, 7000);
    }
  }
  return true;
}

/** The names of the content types the content configuration loads from `folder` or below it. */
function typesLoadingFrom(folder: string): string[] {
  const rel = workspace.vaultRelative(folder).toLowerCase();
  return entryTypes()
    .filter((type) => {
      const typeFolder = type.folder.replace(/^\/+|\/+$/g, '').toLowerCase();
      return (typeFolder === rel || typeFolder.startsWith(`${rel}/`)) && (entryTypeHooks.loadsFromConfig?.(type) ?? true);
    })
    .map((type) => type.name);
}

const joinNames = (names: string[]) =>
  names.length <= 1 ? (names[0] ?? '') : `${names.slice(0, -1).join(', ')} and ${names.at(-1)}`;

/** Asks for a new folder name and renames the folder, warning first when the site loads pages from it. */
export async function renameFolder(path: string, currentName: string): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const names = typesLoadingFrom(path);
  if (names.length > 0) {
    const verb = names.length === 1 ? 'loads its pages' : 'load their pages';
    const sure = await confirm(
      `${joinNames(names)} ${verb} from this folder, which content.config.ts names. Renamed, those pages drop off your site until the config names the new folder. Rename it anyway?`,
      { title: 'Rename folder', okLabel: 'Rename anyway', danger: true },
    );
    if (!sure) return;
  }
  const answer = await prompt('Rename folder', { value: currentName, okLabel: 'Rename' });
  if (!answer || answer === currentName) return;
  for (const tab of workspace.tabs.list) {
    if (!isWithin(tab.path, path) || isBinaryKind(tab.kind)) continue;
    editor.cancelAutosave(tab.path);
    if (editor.isDocumentDirty(tab.path)) await savePath(tab.path, true);
  }
  let newPath: string;
  try {
    newPath = await withBusyRetry(() => commands.renameFolder(vault, path, answer));
  } catch (error) {
    workspace.setStatus(`Could not rename: ${renameFailureText(error)}`, 5000);
    return;
  }
  movePaths(path, newPath);
  await refreshTree().catch(() => {});
  await refreshIndex();
  workspace.setStatus(`Renamed to ${baseName(newPath)}`, 5000);
}
