// Draft state, tags and single frontmatter fields, for one entry or many, and the repair of misfiled folder
// notes. Each write goes to disk with the core's in-place edit and reaches the index and the open buffer.
import { commands } from '../lib/commands';
import { setNoteEntry } from '../frontmatter';
import { settingsStore } from '../settings/settings.svelte';
import { slashPath } from '../lib/paths';
import { workspace } from './workspace.svelte';
import { entryTypeHooks, entryTypeOf, entryTypes, type EntryType } from '../frontmatter/entry-types';
import { mirrorFrontmatter } from './buffer-mirror';
import { movePaths } from './move-paths';
import { refreshIndex, scheduleIndexRefresh } from './saving';
import { refreshTree } from './tree-listing';
import { bulkSummary, plural } from './summaries';

const frontmatterOf = (path: string) => workspace.noteMeta(path)?.frontmatter ?? {};

function isDraftNow(path: string, type: EntryType): boolean {
  if (entryTypeHooks.isDraft) return entryTypeHooks.isDraft(path);
  const value = frontmatterOf(path)[type.draftField];
  return value === true || value === 'true';
}

const draftValueOf = (type: EntryType, draft: boolean) => entryTypeHooks.draftValue?.(type, draft) ?? draft;

/** Today as a YAML date. */
function today(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

async function writeField(vault: string, path: string, key: string, value: unknown): Promise<void> {
  await commands.updateFrontmatterValue(vault, path, key, value);
  await mirrorFrontmatter(path, key, value);
}

/** Sets an indexed, typed entry's draft state when it changes. */
export async function setDraftState(path: string, draft: boolean): Promise<void> {
  const vault = workspace.vault.contentRoot;
  const type = entryTypeOf(path);
  if (!vault || !workspace.noteMeta(path) || !type?.draftField) return;
  if (isDraftNow(path, type) === draft) return;
  try {
    await writeField(vault, path, type.draftField, draftValueOf(type, draft));
    if (!draft && settingsStore.values.syncDateOnPublish && type.dateField) {
      const text = await commands.readNote(vault, path);
      const written = setNoteEntry(text, type.dateField, today());
      if (written?.ok && written.text !== text) {
        await commands.writeNote(vault, path, written.text);
        await mirrorFrontmatter(path, type.dateField, today());
      }
    }
  } catch (error) {
    workspace.setStatus(`Could not change the draft state: ${String(error)}`, 5000);
    return;
  }
  if (settingsStore.values.underscoreDrafts && type.fileOrganization !== 'folder') {
    const name = slashPath(path).split('/').pop() ?? '';
    const stem = name.replace(/\.(md|mdx|markdown)$/i, '');
    const wanted = draft ? (stem.startsWith('_') ? stem : `_${stem}`) : stem.replace(/^_+/, '');
    if (wanted !== stem && wanted !== '') {
      try {
        const moved = await commands.renameNote(vault, path, wanted);
        if (moved !== path) movePaths(path, moved);
      } catch {
        // The state is written; the file keeps its old name.
      }
    }
  }
  scheduleIndexRefresh();
}

/** Flips an entry's draft state. */
export function toggleDraft(path: string): Promise<void> {
  const type = entryTypeOf(path);
  return type ? setDraftState(path, !isDraftNow(path, type)) : Promise.resolve();
}

type Plan = { skip: true } | { key: string; value: unknown } | null;

/** Writes one key per entry as `plan` says (skip: the entry lacks the field's role; null: nothing changes),
 * then reports. */
async function bulkWrite(paths: string[], verb: string, plan: (path: string, type: EntryType | null) => Plan): Promise<void> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  let changed = 0;
  let skipped = 0;
  const failed: string[] = [];
  for (const path of paths) {
    const step = plan(path, entryTypeOf(path));
    if (!step) continue;
    if ('skip' in step) {
      skipped++;
      continue;
    }
    try {
      await writeField(vault, path, step.key, step.value);
      changed++;
    } catch {
      failed.push(path);
    }
  }
  await refreshIndex();
  let text = bulkSummary(verb, changed, skipped);
  if (failed.length) text += `; ${failed.length} ${plural(failed.length, 'entry', 'entries')} could not be written`;
  workspace.setStatus(text, 4000);
}

const tagList = (value: unknown): string[] =>
  Array.isArray(value) ? value.map(String) : typeof value === 'string' && value.trim() ? [value] : [];

export function bulkSetDraft(paths: string[], draft: boolean): Promise<void> {
  return bulkWrite(paths, draft ? 'Drafted' : 'Published', (path, type) => {
    if (!type?.draftField) return { skip: true };
    return isDraftNow(path, type) === draft ? null : { key: type.draftField, value: draftValueOf(type, draft) };
  });
}

export function bulkAddTags(paths: string[], tags: string[]): Promise<void> {
  return bulkWrite(paths, 'Tagged', (path, type) => {
    if (!type?.tagsField) return { skip: true };
    const current = tagList(frontmatterOf(path)[type.tagsField]);
    const added = tags.filter((tag, i) => !current.includes(tag) && tags.indexOf(tag) === i);
    return added.length ? { key: type.tagsField, value: [...current, ...added] } : null;
  });
}

export function bulkRemoveTags(paths: string[], tags: string[]): Promise<void> {
  return bulkWrite(paths, 'Untagged', (path, type) => {
    if (!type?.tagsField) return { skip: true };
    const current = tagList(frontmatterOf(path)[type.tagsField]);
    const kept = current.filter((tag) => !tags.includes(tag));
    return kept.length !== current.length ? { key: type.tagsField, value: kept } : null;
  });
}

export function bulkSetFrontmatter(paths: string[], key: string, value: unknown): Promise<void> {
  const name = key.trim();
  if (name === '') return Promise.resolve();
  return bulkWrite(paths, 'Updated', (path) =>
    JSON.stringify(frontmatterOf(path)[name]) === JSON.stringify(value) ? null : { key: name, value });
}

/** Moves misfiled folder notes back into their folders; answers how many moved. */
export async function repairFolderNotes(report = true): Promise<number> {
  const vault = workspace.vault.contentRoot;
  if (!vault) return 0;
  const name = entryTypes().find((type) => type.fileOrganization === 'folder')?.indexFileName || 'index';
  let repairs;
  try {
    repairs = await commands.findFolderNoteRepairs(vault, name);
  } catch {
    return 0;
  }
  if (!Array.isArray(repairs) || repairs.length === 0) {
    if (report) workspace.setStatus('No misfiled entries found.', 4000);
    return 0;
  }
  let moved = 0;
  for (const repair of repairs) {
    try {
      const to = await commands.repairFolderNote(vault, repair.folder, name);
      movePaths(repair.from, to);
      moved++;
    } catch {
      // A repair that fails leaves that entry where it is.
    }
  }
  if (moved > 0) {
    await refreshTree().catch(() => {});
    await refreshIndex();
    workspace.setStatus(`Moved ${moved} misfiled ${plural(moved, 'entry', 'entries')} back into place`, 6000);
  }
  return moved;
}
