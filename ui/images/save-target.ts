// The save target of the active entry: the placement rule bound to the open workspace, the site model and
// the settings.
import { commands } from '../lib/commands';
import { relativeTo } from '../lib/paths';
import { settingsStore } from '../settings/settings.svelte';
import { contentTypeOf, projectSettings, site } from '../frontmatter/site-model.svelte';
import { currentText } from '../editor';
import { workspace } from '../workspace/workspace.svelte';
import type { CopyContext } from './copied-links';
import { imageLinkFor, REASONS, resolveImagePlacement, type Placement, type PlacementContext } from './placement';

export interface SaveTarget extends Placement {
  /** The absolute folder `relDir` is relative to. */
  saveRoot: string;
  /** The link text for an image saved at this absolute path. */
  linkFor(savedPath: string): string;
}

/** The placement context of the open workspace, or null without a content root. */
export function placementContext(): PlacementContext | null {
  const contentRoot = workspace.vault.contentRoot;
  if (!contentRoot) return null;
  const values = settingsStore.values;
  return {
    contentRoot,
    projectRoot: site.projectRoot ?? workspace.site.project?.root ?? null,
    attachmentMode: values.attachmentMode,
    attachmentFolder: values.attachmentFolder,
    typeFolderOf: (relPath) => contentTypeOf(relPath)?.folder ?? null,
    assetsDirFor: (folder) => {
      const type = site.contentTypes.find((t) => t.folder.replace(/^\/+|\/+$/g, '').toLowerCase() === folder.toLowerCase());
      return projectSettings.effectiveSettings(type?.collection ?? type?.id ?? (folder || null)).assetsDir ?? '';
    },
    notes: workspace.vault.notesIndex,
    readNote: (path) => commands.readNote(contentRoot, path),
    pathExists: (path) => commands.pathExists(path),
  };
}

/** Where an image brought into the active entry goes, and how it is linked. */
export async function imageSaveTarget(): Promise<SaveTarget | null> {
  const context = placementContext();
  if (!context) return null;
  const roots = { contentRoot: context.contentRoot, projectRoot: context.projectRoot };
  const active = workspace.tabs.active;
  const entryRel = active ? relativeTo(active, context.contentRoot) : null;
  if (!active || entryRel === null) {
    const placement: Placement = { relDir: '', root: 'vault', linkStyle: 'vault-root', dotSlash: false, reason: REASONS.noNote };
    return { ...placement, saveRoot: context.contentRoot, linkFor: (saved) => imageLinkFor(placement, saved, '', roots) };
  }
  const placement = await resolveImagePlacement(entryRel, currentText(active), context);
  const saveRoot = placement.root === 'project' && context.projectRoot ? context.projectRoot : context.contentRoot;
  return { ...placement, saveRoot, linkFor: (saved) => imageLinkFor(placement, saved, entryRel, roots) };
}

/** What rewriting a copied note's links needs in the open workspace: paths relative to the project root
 * (the content root when no project is known), tested with `path_exists`, images copied with `import_image`. */
export function copyContext(): CopyContext | null {
  const contentRoot = workspace.vault.contentRoot;
  if (!contentRoot) return null;
  const projectRoot = site.projectRoot ?? workspace.site.project?.root ?? null;
  const inProject = projectRoot ? relativeTo(contentRoot, projectRoot) : null;
  const root = (inProject !== null && projectRoot ? projectRoot : contentRoot).replace(/\/+$/, '');
  return {
    inProject: inProject ?? '',
    exists: (path) => commands.pathExists(`${root}/${path}`),
    copyBeside: async (path, folder) => relativeTo(await commands.importImage(root, folder, '', `${root}/${path}`), root),
  };
}
