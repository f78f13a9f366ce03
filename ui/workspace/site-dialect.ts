// Keeps the open site's Markdown dialect: detected when the project is learned, its image grid read again when
// a stylesheet changes, corrected by the user's per-feature choices, and handed to the editor.
import { setSiteDialect } from '../editor/documents';
import { listen } from '../lib/bridge';
import { commands } from '../lib/commands';
import { siteHooks } from '../site/hooks';
import type { VaultChange } from '../lib/records';
import { setMarkdownFeature as storeMarkdownFeature, setMermaidRenderer as storeMermaidRenderer, siteChoices, type SiteChoices } from '../site/site-choices.svelte';
import { workspace } from './workspace.svelte';
import { applyDialectOverrides, detectSiteDialect, readSiteGrid, type SiteDialect } from '../markdown/dialect/detect';
import type { DialectFeature } from '../markdown/dialect/features';

/** What project learning reports that the dialect needs. */
export interface LearnedConfig {
  astroConfigSource?: string | null;
  astroConfigPath?: string | null;
}

type TextRead = (path: string) => Promise<string | null>;

/** Where the open site's files are read from, kept to read its image grid again. */
let opened: { vault: string; projectRoot: string; read: TextRead } | null = null;

/** The dialect with the user's corrections and chosen diagram renderer. */
export function correctedDialect(detected: SiteDialect, choices: SiteChoices): SiteDialect {
  const dialect = applyDialectOverrides(detected, choices.markdownFeatures);
  return choices.mermaidRenderer ? { ...dialect, mermaidRenderer: choices.mermaidRenderer } : dialect;
}

/** Builds the corrected dialect from the detected one and redraws the editor for it. */
export function rebuildSiteDialect(): void {
  const detected = workspace.site.siteDialectDetected;
  workspace.site.siteDialect = detected ? correctedDialect(detected, siteChoices.choices) : null;
  setSiteDialect(workspace.site.siteDialect);
}

/** Forgets the dialect: every feature renders. */
export function clearSiteDialect(): void {
  opened = null;
  workspace.site.siteDialectDetected = null;
  rebuildSiteDialect();
}

/** Detects the dialect of a learned project; a project without a configuration path gets none. */
export async function loadSiteDialect(report: LearnedConfig, vault: string, projectRoot: string): Promise<void> {
  listenForStylesheets();
  if (!report.astroConfigPath) {
    opened = null;
    workspace.site.siteDialectDetected = null;
    rebuildSiteDialect();
    return;
  }
  const read: TextRead = async (path) => {
    try {
      return new TextDecoder().decode(await commands.readFileBytes(vault, path, projectRoot));
    } catch {
      return null;
    }
  };
  // Timed as a performance measure named "site-dialect", which the benchmark reads.
  const started = performance.now();
  const stylesheets = await commands.listStylesheets(vault, projectRoot).catch(() => [] as string[]);
  workspace.site.siteDialectDetected = await detectSiteDialect({
    configSource: report.astroConfigSource ?? null,
    configPath: report.astroConfigPath,
    projectRoot,
    packageJson: await read(`${projectRoot.replace(/\/+$/, '')}/package.json`),
    read,
    stylesheets: Array.isArray(stylesheets) ? stylesheets : [],
  });
  performance.measure?.('site-dialect', { start: started, end: performance.now() });
  opened = { vault, projectRoot, read };
  rebuildSiteDialect();
}

/** Reads the image grid of the detected dialect again from the site's current stylesheets. */
export async function reloadImageGrid(): Promise<void> {
  const detected = workspace.site.siteDialectDetected;
  const site = opened;
  if (!detected?.imageGrid || !site) return;
  const stylesheets = await commands.listStylesheets(site.vault, site.projectRoot).catch(() => [] as string[]);
  const imageGrid = await readSiteGrid(site.projectRoot, Array.isArray(stylesheets) ? stylesheets : [], site.read, detected.imageGrid.skipsSized);
  if (workspace.site.siteDialectDetected !== detected || opened !== site) return;
  workspace.site.siteDialectDetected = { ...detected, imageGrid };
  rebuildSiteDialect();
}

const STYLESHEET = /\.(css|scss|sass|less)$/i;
let listening = false;

function listenForStylesheets(): void {
  if (listening) return;
  listening = true;
  listen('vault-changed', (payload) => {
    const change = payload as VaultChange;
    const paths = [...change.changed, ...change.removed, ...change.renames.flatMap((r) => [r.from, r.to])];
    if (change.bulk || paths.some((p) => STYLESHEET.test(p))) void reloadImageGrid();
  });
}

/** Corrects one feature (true or false), or goes back to the detected value (null). */
export async function setMarkdownFeature(feature: DialectFeature, value: boolean | null): Promise<void> {
  await storeMarkdownFeature(feature, value);
  rebuildSiteDialect();
}

/** Chooses the diagram renderer, or goes back to the detected one (null). */
export async function setMermaidRenderer(value: SiteChoices['mermaidRenderer'] | null): Promise<void> {
  await storeMermaidRenderer(value);
  rebuildSiteDialect();
}

siteHooks.projectLearned = (report, vault, projectRoot) =>
  report && projectRoot ? loadSiteDialect(report, vault, projectRoot).catch(() => clearSiteDialect()) : Promise.resolve(clearSiteDialect());
