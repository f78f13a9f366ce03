// Keeps the open site's Markdown dialect: detected when the project is learned, corrected by the user's
// per-feature choices, and handed to the editor.
import { setSiteDialect } from '../../editor/documents';
import { commands } from '../../shell/commands';
import { siteHooks } from '../../site/hooks';
import { setMarkdownFeature as storeMarkdownFeature, setMermaidRenderer as storeMermaidRenderer, siteChoices, type SiteChoices } from '../../workspace/site-choices.svelte';
import { workspace } from '../../workspace/workspace.svelte';
import { applyDialectOverrides, detectSiteDialect, type SiteDialect } from './detect';
import type { DialectFeature } from './features';

/** What project learning reports that the dialect needs. */
export interface LearnedConfig {
  astroConfigSource?: string | null;
  astroConfigPath?: string | null;
  themeFamily?: string | null;
}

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
  workspace.site.themeFamily = null;
  workspace.site.siteDialectDetected = null;
  rebuildSiteDialect();
}

/** Detects the dialect of a learned project; a project without a configuration path gets none. */
export async function loadSiteDialect(report: LearnedConfig, vault: string, projectRoot: string): Promise<void> {
  workspace.site.themeFamily = report.themeFamily || null;
  if (!report.astroConfigPath) {
    workspace.site.siteDialectDetected = null;
    rebuildSiteDialect();
    return;
  }
  const read = async (path: string) => {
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
  rebuildSiteDialect();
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
