// The open site's data collections and the index of their entry ids. Rebuilt when the data collections are
// loaded, after every save of the data editor, and by the git store after a pull that changed data files.
import { siteChoices } from '../workspace/site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { siteHooks } from './hooks';
import { buildReferenceIndex, dataCollectionLoaders, readProjectText, type DataLoader, type ReferenceIndex } from './data-collections';

export interface DataCollection {
  name: string;
  loader: DataLoader;
  enabled: boolean;
}

/** The content configuration files Astro reads, in the order it looks for them. */
export const CONTENT_CONFIGS = [
  'src/content.config.ts', 'src/content.config.mjs', 'src/content.config.js', 'src/content.config.mts',
  'src/content/config.ts', 'src/content/config.mjs', 'src/content/config.js', 'src/content/config.mts',
];

class DataSite {
  collections = $state.raw<DataCollection[]>([]);
  references = $state.raw<ReferenceIndex>({ ids: new Map(), ownIds: new Set() });
  /** The data editor's dialog and the collection it shows. */
  open = $state(false);
  chosen = $state<string | null>(null);
}

export const dataSite = new DataSite();

let lastInputs: { loaders: Map<string, DataLoader>; contentRoot: string; projectRoot: string } | null = null;

/** Rebuilds the reference index from the inputs it was last given. */
export async function refreshReferenceIds(): Promise<void> {
  const inputs = lastInputs;
  if (!inputs) return;
  const index = await buildReferenceIndex(inputs.loaders, inputs.contentRoot, inputs.projectRoot);
  if (lastInputs === inputs) dataSite.references = index;
}
// The site model keeps the ids its reference fields suggest under the same hook: whichever registers second
// calls the first.
const otherReferenceRefresh = siteHooks.refreshReferenceIds;
siteHooks.refreshReferenceIds = async () => {
  await otherReferenceRefresh?.();
  await refreshReferenceIds();
};

/** The ids of one data collection, or null when the index has none. */
export function referenceIds(name: string): string[] | null {
  return dataSite.references.ids.get(name) ?? null;
}

/** Reads the content configuration and sets the data collections (`hidden` ones not enabled), then rebuilds the
 * reference index. */
export async function loadDataCollections(hidden: readonly string[] = []): Promise<void> {
  const contentRoot = workspace.vault.contentRoot;
  const projectRoot = workspace.site.project?.root || null;
  if (!contentRoot || !projectRoot) {
    dataSite.collections = [];
    lastInputs = null;
    return;
  }
  let text: string | null = null;
  for (const rel of CONTENT_CONFIGS) {
    try {
      text = await readProjectText(contentRoot, projectRoot, `${projectRoot}/${rel}`);
      break;
    } catch {
      // not this one
    }
  }
  const loaders = dataCollectionLoaders(text ?? '');
  const off = new Set(hidden.map((name) => name.toLowerCase()));
  dataSite.collections = [...loaders].map(([name, loader]) => ({ name, loader, enabled: !off.has(name.toLowerCase()) }));
  lastInputs = { loaders, contentRoot, projectRoot };
  await refreshReferenceIds();
}

/** Opens the data editor, on `name` or the first data collection. */
export async function openDataEditor(name?: string): Promise<void> {
  await loadDataCollections(siteChoices.choices.lists.hiddenDataCollections ?? []);
  dataSite.chosen = name ?? dataSite.chosen ?? dataSite.collections[0]?.name ?? null;
  dataSite.open = true;
}
