// New entries and folders from the interface.
import {
  entriesOf, entryCategory, entryOrder, fileTitleForTitle, newEntry, removeTemplateKey, schemaTemplate, slugForTitle,
  usesTitleFileNames,
  type ContentType, type TypedNote,
} from '../frontmatter/content-types';
import { contentTypeOf, schemaOfType, site } from '../frontmatter/site-model.svelte';
import { settingsStore } from '../settings/settings.svelte';
import { commands } from '../lib/commands';
import { describeError, prompt } from '../shell/notices';
import { relativeTo } from '../lib/paths';
import { relativePath } from '../frontmatter/content-types/images';
import { entryTypes } from '../frontmatter/entry-types';
import { workspace } from './workspace.svelte';
import { openFile } from './tabs';
import { refreshIndex } from './saving';
import { draftsNewContent, newFilesByTitle } from '../site/site-choices.svelte';
import { refreshTree } from './vault';

let preset: { typeId: string | null; section: string } = { typeId: null, section: '' };

/** A new entry: the New entry dialog when the site has collections, else an untitled note opened at once.
 * The dialog starts on the collection asked for (`newNoteInside`), else the dashboard's collection on the
 * dashboard, else the active entry's; with the dashboard's browsed section when that collection matches. */
export async function newNote(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const chosen = preset;
  preset = { typeId: null, section: '' };
  const panels = workspace.panels;
  if (site.contentTypes.length > 0) {
    const dash = panels.dashSection;
    const active = workspace.tabs.active;
    const typeId = chosen.typeId ??
      (panels.view === 'dashboard' && dash?.typeId ? dash.typeId : null) ??
      (active ? contentTypeOf(workspace.vaultRelative(active))?.id ?? null : null);
    const dashSection = dash && typeId !== null && dash.typeId === typeId ? dash.path : '';
    panels.newNoteTypeId = typeId;
    panels.newNoteSection = chosen.section || dashSection || null;
    panels.newNoteOpen = true;
    return;
  }
  let path: string;
  try {
    path = await commands.createNote(vault, 'untitled');
  } catch (error) {
    workspace.setStatus(`Could not create an entry: ${describeError(error)}`, 6000);
    return;
  }
  await refreshTree().catch(() => {});
  await openFile(path, undefined, 'markdown');
}

/** Closes the New entry dialog and forgets the collection and section it was opened with. */
export function closeNewNote(): void {
  workspace.panels.newNoteOpen = false;
  workspace.panels.newNoteTypeId = null;
  workspace.panels.newNoteSection = null;
}

/** A new entry in `folder`: the content type whose folder is the longest prefix of it, the rest as section. */
export function newNoteIn(folder: string): Promise<void> {
  const rel = workspace.vaultRelative(folder).replace(/^\/+|\/+$/g, '');
  let best: { id: string; folder: string } | null = null;
  for (const type of entryTypes()) {
    const typeFolder = type.folder.replace(/^\/+|\/+$/g, '');
    const lower = rel.toLowerCase();
    const prefix = typeFolder.toLowerCase();
    if ((lower === prefix || lower.startsWith(`${prefix}/`) || prefix === '') && (!best || typeFolder.length > best.folder.length)) {
      best = { id: type.id, folder: typeFolder };
    }
  }
  const section = best ? rel.slice(best.folder.length).replace(/^\/+/, '') : '';
  return newNoteInside(best?.id ?? null, section);
}

/** A new entry of a given content type and section. */
export function newNoteInside(typeId: string | null, section: string): Promise<void> {
  preset = { typeId, section };
  return newNote();
}

/** Asks for a folder name and creates it in `folder` (the vault when none). */
export async function newFolderIn(folder?: string): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const answer = await prompt('New folder', { okLabel: 'Create' });
  const name = answer?.trim();
  if (!name) return;
  const relDir = folder ? workspace.vaultRelative(folder) : '';
  try {
    await commands.createFolder(vault, relDir, name);
  } catch (error) {
    workspace.setStatus(`Could not create folder: ${describeError(error)}`, 5000);
    return;
  }
  await refreshTree().catch(() => {});
  workspace.setStatus(`Created ${name}`, 5000);
}

/** Where a new typed entry goes and what it starts with. */
export interface NewEntryOptions {
  category?: string;
  section?: string;
  order?: number;
}

let creating = false;

/** Whether new entries of `type` start as drafts. */
const startsAsDraft = (type: ContentType) => !!type.draftField && draftsNewContent(type.folder, type.hasDraftStatus);

/** Whether new files of `type` are named by their title: never for entries that are folders; else as the
 * site's choices say, else as most of its existing file names are. */
export function namedByTitle(type: ContentType, notes: readonly TypedNote[], types: readonly ContentType[]): boolean {
  return type.fileOrganization !== 'folder' && newFilesByTitle(type.folder, usesTitleFileNames(type, notes, types));
}

/** The name a new entry of `type` titled `title` gets (its file name without extension, or its folder's
 * name): the file-name form or the slug of the title, with "_" in front for a draft when the settings ask. */
export function newEntryName(type: ContentType, title: string, notes: readonly TypedNote[], types: readonly ContentType[]): string {
  const name = namedByTitle(type, notes, types) ? fileTitleForTitle(title) : slugForTitle(title);
  const underscore = startsAsDraft(type) && settingsStore.values.underscoreDrafts && type.fileOrganization !== 'folder';
  return underscore ? `_${name}` : name;
}

/** The section folder as typed: trimmed, "/" separated, without leading or trailing "/"; null when it holds a
 * "." or ".." segment. */
export function cleanSection(section: string): string | null {
  const clean = section.trim().replace(/\\/g, '/').replace(/^\/+|\/+$/g, '');
  if (clean.split('/').some((part) => part === '.' || part === '..')) return null;
  return clean;
}

/** The order a new entry takes: the one given, else one more than the highest among its siblings. */
export function nextOrder(siblings: readonly TypedNote[], type: ContentType, given?: number): number {
  if (given !== undefined && Number.isFinite(given)) return given;
  const orders = siblings.map((n) => entryOrder(n, type)).filter((n): n is number => n !== null);
  return orders.length > 0 ? Math.max(...orders) + 1 : 0;
}

const folderOf = (relPath: string) => relPath.split('/').slice(0, -1).join('/');

/** The `layout` a new page file at `path` starts with: the type's layout as a path from the page's folder
 * (a project path such as "src/layouts/Post.astro" is made relative; an alias stays as written); null when
 * the type has no page files or no layout. */
export function pageLayoutValue(type: ContentType, path: string, projectRoot: string | null): string | null {
  const layout = type.newPageLayout?.trim().replace(/\\/g, '/');
  if (!type.pageFiles || !layout) return null;
  const fromRoot = projectRoot ? relativeTo(path, projectRoot) : null;
  if (/^([@~#]|\.\.\/)/.test(layout) || fromRoot === null) return layout;
  const link = relativePath(folderOf(fromRoot), layout.replace(/^\.?\/+/, ''));
  return link.startsWith('../') ? link : `./${link}`;
}

/** Creates an entry of a content type from the new-entry dialog, with its template, name, draft state and
 * order, and opens it. A second call while one runs is ignored. */
export async function createTypedNote(typeId: string, title: string, options: NewEntryOptions = {}): Promise<boolean> {
  const vault = workspace.vault.contentRoot;
  const type = site.contentTypes.find((t) => t.id === typeId);
  if (creating || !vault || !type) return false;
  creating = true;
  try {
    const section = cleanSection(options.section ?? '');
    if (section === null) {
      workspace.setStatus('Invalid section folder', 4000);
      return false;
    }
    const notes = workspace.vault.notesIndex;
    const schema = schemaOfType(type);
    const dateFormat = settingsStore.values.dateFormat;
    const draft = startsAsDraft(type);
    const template = schemaTemplate(type, schema, dateFormat);
    let { content } = newEntry({ ...type, template }, title, dateFormat, draft);
    const byTitle = namedByTitle(type, notes, site.contentTypes);
    if (byTitle) {
      const titleKey = type.titleField || 'title';
      if (!schema?.fields[titleKey.toLowerCase()]?.required) content = removeTemplateKey(content, titleKey);
    }
    const slug = newEntryName(type, title, notes, site.contentTypes);
    const folder = [type.folder, section].filter(Boolean).join('/');

    const orderField = type.orderField && !type.orderField.includes('.') ? type.orderField : '';
    const entries = entriesOf(notes, type, site.contentTypes);
    const siblings = options.category && type.categoryField
      ? entries.filter((n) => entryCategory(n, type) === options.category)
      : entries.filter((n) => {
        const dir = folderOf(n.relPath);
        return type.fileOrganization === 'folder' ? folderOf(dir) === folder : dir === folder;
      });
    const order = orderField ? nextOrder(siblings, type, options.order) : null;

    let path: string;
    try {
      path = await commands.createNoteAt({
        vault, folder, slug, content, fileOrganization: type.fileOrganization, indexFileName: type.indexFileName,
        extension: type.extension, collectionFolder: section === '', nest: section !== '', keepName: byTitle,
      });
      if (orderField && order !== null) {
        for (const sibling of siblings) {
          const at = entryOrder(sibling, type);
          if (at !== null && at >= order) await commands.updateFrontmatterValue(vault, sibling.path, orderField, at + 1);
        }
        await commands.updateFrontmatterValue(vault, path, orderField, order);
      }
      if (options.category && type.categoryField) await commands.updateFrontmatterValue(vault, path, type.categoryField, options.category);
      const layout = pageLayoutValue(type, path, site.projectRoot);
      if (layout) await commands.updateFrontmatterValue(vault, path, 'layout', layout);
    } catch (error) {
      workspace.setStatus(`Could not create "${title}": ${describeError(error)}`, 8000);
      return false;
    }
    closeNewNote();
    await refreshTree().catch(() => {});
    await refreshIndex().catch(() => {});
    await openFile(path, undefined, 'markdown');
    if (type.starlightDocs && section !== '') {
      workspace.setStatus(`Created under ${folder}. If the Starlight sidebar is manual in astro.config, add this page there.`, 7000);
    }
    return true;
  } finally {
    creating = false;
  }
}
