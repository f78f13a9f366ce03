// New entries and folders from the interface.
import { commands } from '../shell/commands';
import { describeError, prompt } from '../shell/notices';
import { entryTypes } from './entry-types';
import { workspace } from './workspace.svelte';
import { openFile } from './tabs';
import { refreshTree } from './vault';

/** Opens the new-entry dialog for a content type and section; the dialog fills it in once it exists. */
export const newEntryDialog: { open?: (typeId: string | null, section: string) => void } = {};

let preset: { typeId: string | null; section: string } = { typeId: null, section: '' };

/** A new entry: the new-entry dialog when the site has content types, else an untitled note opened at once. */
export async function newNote(): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const chosen = preset;
  preset = { typeId: null, section: '' };
  if (entryTypes().length > 0 && newEntryDialog.open) {
    newEntryDialog.open(chosen.typeId, chosen.section);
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
