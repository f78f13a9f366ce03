// The per-site choices kept in the site's `.velk/config.json`: read once a vault opens, each value checked,
// and written back one key at a time. Lists compare without letter case and are stored sorted, each name
// once; an empty list removes its key.
import { commands } from '../lib/commands';
import { describeError } from '../shell/notices';
import type { JsonObject } from '../lib/records';
import { appState } from './app-state';

export const CONFIG_FILE = '.velk/config.json';

const LIST_KEYS = [
  'hiddenCollections', 'shownCollections', 'hiddenDataCollections', 'flatCollections', 'draftNewCollections',
  'publishNewCollections', 'titleNameCollections', 'slugNameCollections', 'hiddenPaths', 'shownPaths',
] as const;
export type ListKey = (typeof LIST_KEYS)[number];
const FOLDER_OBJECTS = ['coverFit', 'cardFields', 'wrapFieldText'] as const;
export type FolderObjectKey = (typeof FOLDER_OBJECTS)[number];

/** The checked choices; a key that is missing or failed its check is left out. */
export interface SiteChoices {
  lists: Partial<Record<ListKey, string[]>>;
  markdownFeatures?: Record<string, boolean>;
  linkForm?: 'url' | 'vault' | 'relative';
  site?: string;
  buildFormat?: 'file' | 'directory' | 'preserve';
  redirects?: boolean;
  titleTemplate?: string;
  mermaidRenderer?: 'pele' | 'mermaid' | 'merman';
  theme?: string;
  coverFit?: Record<string, 'contain'>;
  cardFields?: Record<string, string[]>;
  wrapFieldText?: Record<string, true>;
}

class ChoicesState {
  choices = $state.raw<SiteChoices>({ lists: {} });
  /** Why the file could not be used as it is, or null. */
  problem = $state<string | null>(null);
}

export const siteChoices = new ChoicesState();

/** A list as it is stored: strings only, each once ignoring letter case (the first spelling kept), sorted; null
 * when empty. */
export function normaliseList(value: unknown): string[] | null {
  if (!Array.isArray(value)) return null;
  const seen = new Set<string>();
  const out: string[] = [];
  for (const item of value) {
    if (typeof item !== 'string') continue;
    const key = item.toLowerCase();
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(item);
  }
  out.sort((a, b) => (a.toLowerCase() < b.toLowerCase() ? -1 : a.toLowerCase() > b.toLowerCase() ? 1 : 0));
  return out.length ? out : null;
}

/** Whether `list` holds `name`, ignoring letter case. */
export const listHas = (list: readonly string[] | undefined, name: string) =>
  !!list?.some((item) => item.toLowerCase() === name.toLowerCase());

/** A site address as it is kept: origin and path without a trailing "/", "https://" put in front of one
 * without a scheme; null when it is no usable public address. */
export function validSiteAddress(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '' || /\s/.test(trimmed)) return null;
  const full = /^[a-z][a-z0-9+.-]*:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  // The parser decodes escapes in a host, so the written host is checked for "%" before it does.
  const writtenHost = full.replace(/^[^:]*:\/\//, '').split(/[/?#]/)[0].replace(/^.*@/, '');
  if (writtenHost.includes('%')) return null;
  let url: URL;
  try {
    url = new URL(full);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  const host = url.hostname;
  if (host === '' || host.includes('%')) return null;
  if (!(host.includes('.') || host === 'localhost' || host.startsWith('['))) return null;
  return `${url.origin}${url.pathname}`.replace(/\/+$/, '');
}

const isObject = (v: unknown): v is JsonObject => typeof v === 'object' && v !== null && !Array.isArray(v);
const oneOf = <T extends string>(value: unknown, allowed: readonly T[]): T | undefined =>
  (allowed as readonly unknown[]).includes(value) ? (value as T) : undefined;

/** The choices of a file's data, each checked. */
export function readChoices(data: JsonObject | null | undefined): SiteChoices {
  const d = data ?? {};
  const choices: SiteChoices = { lists: {} };
  for (const key of LIST_KEYS) {
    const list = normaliseList(d[key]);
    if (list) choices.lists[key] = list;
  }
  if (isObject(d.markdownFeatures)) {
    choices.markdownFeatures = Object.fromEntries(
      Object.entries(d.markdownFeatures).filter((e): e is [string, boolean] => typeof e[1] === 'boolean'),
    );
  }
  choices.linkForm = oneOf(d.linkForm, ['url', 'vault', 'relative'] as const);
  if (typeof d.site === 'string') choices.site = validSiteAddress(d.site) ?? undefined;
  choices.buildFormat = oneOf(d.buildFormat, ['file', 'directory', 'preserve'] as const);
  if (typeof d.redirects === 'boolean') choices.redirects = d.redirects;
  if (typeof d.titleTemplate === 'string' && d.titleTemplate.includes('%s')) choices.titleTemplate = d.titleTemplate;
  choices.mermaidRenderer = oneOf(d.mermaidRenderer, ['pele', 'mermaid', 'merman'] as const);
  if (typeof d.theme === 'string' && /^[a-z0-9-]+$/.test(d.theme)) choices.theme = d.theme;
  if (isObject(d.coverFit)) {
    choices.coverFit = Object.fromEntries(
      Object.entries(d.coverFit).filter(([, v]) => v === 'contain').map(([k]) => [k.toLowerCase(), 'contain' as const]),
    );
  }
  if (isObject(d.cardFields)) {
    choices.cardFields = Object.fromEntries(
      Object.entries(d.cardFields).filter(([, v]) => Array.isArray(v))
        .map(([k, v]) => [k, (v as unknown[]).filter((f): f is string => typeof f === 'string')]),
    );
  }
  if (isObject(d.wrapFieldText)) {
    choices.wrapFieldText = Object.fromEntries(
      Object.entries(d.wrapFieldText).filter(([, v]) => v === true).map(([k]) => [k, true as const]),
    );
  }
  for (const key of Object.keys(choices) as (keyof SiteChoices)[]) if (choices[key] === undefined) delete choices[key];
  return choices;
}

async function readFile(vault: string): Promise<{ data: JsonObject; problem: string | null }> {
  const read = await commands.readVelkJson(vault, CONFIG_FILE);
  return { data: read.data ?? {}, problem: read.problem };
}

/** Reads the open vault's choices; a problem with the file is shown for 12 s. */
export async function loadSiteChoices(): Promise<void> {
  const vault = appState.vault.contentRoot;
  siteChoices.choices = { lists: {} };
  siteChoices.problem = null;
  if (!vault) return;
  try {
    const { data, problem } = await readFile(vault);
    if (appState.vault.contentRoot !== vault) return;
    siteChoices.choices = readChoices(data);
    siteChoices.problem = problem;
    if (problem) appState.setStatus(problem, 12000);
  } catch (error) {
    siteChoices.problem = describeError(error);
    appState.setStatus(siteChoices.problem, 12000);
  }
}

/** Writes these keys (null removes one) into the file and answers whether it was written. */
export async function writeSiteChoices(updates: JsonObject): Promise<boolean> {
  const vault = appState.vault.contentRoot;
  if (!vault) return false;
  try {
    await commands.writeVelkJson(vault, CONFIG_FILE, updates);
  } catch (error) {
    appState.setStatus(`Could not write ${CONFIG_FILE}: ${describeError(error)}`, 8000);
    return false;
  }
  if (appState.vault.contentRoot === vault) {
    const data: JsonObject = { ...rawOf(siteChoices.choices), ...updates };
    siteChoices.choices = readChoices(data);
  }
  return true;
}

/** The choices back in the file's form. */
function rawOf(choices: SiteChoices): JsonObject {
  const { lists, ...rest } = choices;
  return { ...lists, ...rest };
}

/** Adds `name` to a list or takes it out, and stores the list. */
export function setListed(key: ListKey, name: string, listed: boolean): Promise<boolean> {
  const list = (siteChoices.choices.lists[key] ?? []).filter((item) => item.toLowerCase() !== name.toLowerCase());
  if (listed) list.push(name);
  return writeSiteChoices({ [key]: normaliseList(list) });
}

let folderQueue: Promise<unknown> = Promise.resolve();

/** Sets one folder's entry of a per-folder object (null removes it). Each change reads the file again and
 * writes that one key, one change after another, so quick changes to two folders both land. */
export function setFolderChoice(key: FolderObjectKey, folder: string, value: unknown): Promise<boolean> {
  const run = async (): Promise<boolean> => {
    const vault = appState.vault.contentRoot;
    if (!vault) return false;
    let current: JsonObject;
    try {
      const { data } = await readFile(vault);
      current = isObject(data[key]) ? { ...(data[key] as JsonObject) } : {};
    } catch (error) {
      appState.setStatus(`Could not write ${CONFIG_FILE}: ${describeError(error)}`, 8000);
      return false;
    }
    for (const name of Object.keys(current)) if (name.toLowerCase() === folder.toLowerCase()) delete current[name];
    if (value !== null && value !== undefined) current[key === 'coverFit' ? folder.toLowerCase() : folder] = value;
    return writeSiteChoices({ [key]: Object.keys(current).length ? current : null });
  };
  const next = folderQueue.then(run, run);
  folderQueue = next.catch(() => {});
  return next;
}

// The setters the settings screens call.
export const siteAddress = () => siteChoices.choices.site ?? '';
/** Keeps a valid address (a blank one removes it); answers false and keeps nothing for an invalid one. */
export async function setSiteAddress(text: string): Promise<boolean> {
  if (text.trim() === '') return writeSiteChoices({ site: null });
  const site = validSiteAddress(text);
  return site ? writeSiteChoices({ site }) : false;
}
export const setRedirectsOnRename = (on: boolean | null) => writeSiteChoices({ redirects: on });
export const setBuildFormat = (format: SiteChoices['buildFormat'] | null) => writeSiteChoices({ buildFormat: format ?? null });
export const setLinkForm = (form: SiteChoices['linkForm'] | null) => writeSiteChoices({ linkForm: form ?? null });
export const setMermaidRenderer = (renderer: SiteChoices['mermaidRenderer'] | null) =>
  writeSiteChoices({ mermaidRenderer: renderer ?? null });
export const setThemeSetting = (theme: string | null) =>
  writeSiteChoices({ theme: theme && /^[a-z0-9-]+$/.test(theme) ? theme : null });
export const setTitleTemplate = (template: string | null) =>
  writeSiteChoices({ titleTemplate: template && template.includes('%s') ? template : null });
export function setMarkdownFeature(name: string, on: boolean | null): Promise<boolean> {
  const features = { ...(siteChoices.choices.markdownFeatures ?? {}) };
  if (on === null) delete features[name];
  else features[name] = on;
  return writeSiteChoices({ markdownFeatures: Object.keys(features).length ? features : null });
}
export const setCollectionVisible = async (folder: string, visible: boolean) =>
  (await setListed('hiddenCollections', folder, !visible)) && setListed('shownCollections', folder, visible);
export const setDataCollectionVisible = (name: string, visible: boolean) => setListed('hiddenDataCollections', name, !visible);
export const setShowSections = (folder: string, show: boolean) => setListed('flatCollections', folder, !show);
export const setCoverFit = (folder: string, fit: 'cover' | 'contain') => setFolderChoice('coverFit', folder, fit === 'contain' ? 'contain' : null);
export const setCardFields = (folder: string, fields: string[] | null) => setFolderChoice('cardFields', folder, fields);
export const setWrapFieldText = (folder: string, wrap: boolean) => setFolderChoice('wrapFieldText', folder, wrap ? true : null);

/** Whether new entries of the collection in `folder` start as drafts, given the type's own default. */
export function draftsNewContent(folder: string, typeDefault: boolean): boolean {
  const { lists } = siteChoices.choices;
  if (listHas(lists.draftNewCollections, folder)) return true;
  if (listHas(lists.publishNewCollections, folder)) return false;
  return typeDefault;
}
export async function setDraftsNewContent(folder: string, drafts: boolean): Promise<boolean> {
  return (await setListed('draftNewCollections', folder, drafts)) && setListed('publishNewCollections', folder, !drafts);
}

/** Whether new files of the collection in `folder` are named by their title, given the default. */
export function newFilesByTitle(folder: string, typeDefault: boolean): boolean {
  const { lists } = siteChoices.choices;
  if (listHas(lists.titleNameCollections, folder)) return true;
  if (listHas(lists.slugNameCollections, folder)) return false;
  return typeDefault;
}
export async function setNewFilesByTitle(folder: string, byTitle: boolean): Promise<boolean> {
  return (await setListed('titleNameCollections', folder, byTitle)) && setListed('slugNameCollections', folder, !byTitle);
}
