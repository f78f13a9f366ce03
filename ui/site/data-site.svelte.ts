// The open site's data collections and the one index of their entry ids that the reference checks, the
// properties panel and the build check read. Rebuilt when the content model loads, after every save of the
// data editor, and by the git store after a pull that changed data files.
import { listHas, siteChoices } from './site-choices.svelte';
import { appState } from './app-state';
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
  /** The data collections of the content configuration, in its order. */
  loaders = $state.raw<{ name: string; loader: DataLoader }[]>([]);
  /** The same, each enabled unless the site's choices hide it. */
  readonly collections: DataCollection[] = $derived(this.loaders.map((c) => ({
    ...c, enabled: !listHas(siteChoices.choices.lists.hiddenDataCollections, c.name),
  })));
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
siteHooks.refreshReferenceIds = refreshReferenceIds;

/** The entry of a map whose key is `name`, else one that differs only in letter case. */
function byName<T>(map: ReadonlyMap<string, T>, name: string): T | undefined {
  if (map.has(name)) return map.get(name);
  const lower = name.toLowerCase();
  for (const [key, value] of map) if (key.toLowerCase() === lower) return value;
  return undefined;
}

/** The ids of one data collection, or null when the index has none. */
export function referenceIds(name: string): string[] | null {
  return byName(dataSite.references.ids, name) ?? null;
}

/** Whether a data collection names its entries with its own id function, so its ids cannot be checked. */
export function makesOwnIds(name: string): boolean {
  return [...dataSite.references.ownIds].some((own) => own.toLowerCase() === name.toLowerCase());
}

/** Takes the data collections of a content configuration text (none for null) and rebuilds the reference index
 * for the project; the content model calls this each time it loads. */
export async function useContentConfig(text: string | null, contentRoot: string | null, projectRoot: string | null): Promise<void> {
  if (!contentRoot || !projectRoot || text === null) {
    dataSite.loaders = [];
    dataSite.references = { ids: new Map(), ownIds: new Set() };
    lastInputs = null;
    return;
  }
  const loaders = dataCollectionLoaders(text);
  dataSite.loaders = [...loaders].map(([name, loader]) => ({ name, loader }));
  lastInputs = { loaders, contentRoot, projectRoot };
  await refreshReferenceIds();
}

/** Reads the content configuration file again and takes its data collections. */
export async function loadDataCollections(): Promise<void> {
  const contentRoot = appState.vault.contentRoot;
  const projectRoot = appState.site.project?.root || null;
  let text: string | null = null;
  for (const rel of contentRoot && projectRoot ? CONTENT_CONFIGS : []) {
    try {
      text = await readProjectText(contentRoot!, projectRoot!, `${projectRoot}/${rel}`);
      break;
    } catch {
      // not this one
    }
  }
  await useContentConfig(text ?? '', contentRoot, projectRoot);
}

/** Opens the data editor, on `name` or the first data collection. */
export async function openDataEditor(name?: string): Promise<void> {
  await loadDataCollections();
  dataSite.chosen = name ?? dataSite.chosen ?? dataSite.collections[0]?.name ?? null;
  dataSite.open = true;
}
