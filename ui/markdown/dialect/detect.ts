// Works out which Markdown features an Astro site renders from its configuration, its package manifest, its
// own code and the packages it installs: every file is read as text, nothing is run.
import type { ImageGridRules, Stylesheet } from './grid-rules';
import { blankComments } from '../../frontmatter/config/scanner';
import { importMap, moduleImports } from '../../frontmatter/config/imports';
import { bracketed, definedValue, definesName, readAstroConfig, type PluginRef } from './config';
import { commentsByName, drawsMermaid, FEATURE_KEYS, INTEGRATION_FEATURES, nameFeatures, PACKAGE_FEATURES, PROCESSOR_FEATURES, type DialectFeature } from './features';
import {
  folderOf, isLocalSpecifier, joinPath, packageName, resolveLocal, resolvePackage, scanContext, scanModule, shownPath,
  type ScanContext, type TextRead,
} from './modules';

export type MarkdownProcessor = 'satteri' | 'unified' | 'unknown';
export type MermaidRenderer = 'merman' | 'pele' | 'mermaid';

export interface DialectFeatureState {
  /** Whether the site renders the feature; null when it could not be read. */
  renders: boolean | null;
  /** What renders it. */
  via: string[];
  note?: 'dropped';
  overridden?: true;
  detected?: boolean | null;
}

export interface SiteDialect {
  processor: MarkdownProcessor;
  astroMajor: number | null;
  features: Record<DialectFeature, DialectFeatureState>;
  /** The image-grid rules read from the site's stylesheets, or null when the site lays out no grids. */
  imageGrid: ImageGridRules | null;
  mermaidRenderer: MermaidRenderer;
}

export interface DetectInput {
  configSource: string | null;
  configPath: string | null;
  projectRoot: string;
  packageJson: string | null;
  read: TextRead;
  stylesheets: string[];
}

/** At most this many stylesheets are read for image grids. */
export const STYLESHEET_LIMIT = 40;
const LOCAL_DEPTH = 2;
const PACKAGE_DEPTH = 3;

function dependencies(packageJson: string | null): Record<string, string> {
  if (!packageJson) return {};
  try {
    const manifest = JSON.parse(packageJson) as Record<string, unknown>;
    const out: Record<string, string> = {};
    for (const key of ['devDependencies', 'dependencies']) {
      const deps = manifest?.[key];
      if (deps && typeof deps === 'object' && !Array.isArray(deps)) {
        for (const [name, version] of Object.entries(deps)) if (typeof version === 'string') out[name] = version;
      }
    }
    return out;
  } catch {
    return {};
  }
}

function blankFeatures(renders: boolean | null): Record<DialectFeature, DialectFeatureState> {
  return Object.fromEntries(FEATURE_KEYS.map((key) => [key, { renders, via: [] as string[] }])) as Record<DialectFeature, DialectFeatureState>;
}

/** The via texts of each rendered feature with their ranks; only the best rank is kept in the end. */
class Marks {
  private readonly marks = new Map<DialectFeature, Map<string, number>>();
  mark(feature: DialectFeature, via: string, rank: number): void {
    let vias = this.marks.get(feature);
    if (!vias) this.marks.set(feature, (vias = new Map()));
    const known = vias.get(via);
    if (known === undefined || rank < known) vias.set(via, rank);
  }
  has(feature: DialectFeature): boolean {
    return this.marks.has(feature);
  }
  features(): Record<DialectFeature, DialectFeatureState> {
    const out = blankFeatures(false);
    for (const [feature, vias] of this.marks) {
      const best = Math.min(...vias.values());
      out[feature] = { renders: true, via: [...vias].filter(([, rank]) => rank === best).map(([via]) => via) };
    }
    return out;
  }
}

const isAstroOwn = (name: string) => name === 'astro' || name.startsWith('astro/') || name.startsWith('astro:')
  || name.startsWith('@astrojs/') || name.startsWith('node:');

async function scanLocalIntegration(ctx: ScanContext, marks: Marks, configFolder: string, ref: PluginRef): Promise<void> {
  const module = await resolveLocal(ctx, configFolder, ref.specifier!);
  if (!module) return;
  const path = shownPath(ctx, module.path);
  const code = blankComments(module.code);
  const found = await scanModule(ctx, module.path, module.code, LOCAL_DEPTH, new Set());
  const commentsPath = /comment|obsidian/i.test(path);
  for (const [feature, via] of found) {
    if (feature === 'mermaid' && !drawsMermaid(code)) continue;
    if (feature === 'comments' && !commentsPath) continue;
    marks.mark(feature, via === path ? `the integration in ${path}` : via, 2);
  }
  for (const { specifier } of moduleImports(code)) {
    if (isLocalSpecifier(specifier)) continue;
    const name = packageName(specifier);
    if (isAstroOwn(specifier)) continue;
    const entry = await resolvePackage(ctx, name);
    if (!entry) continue;
    const packageFound = await scanModule(ctx, entry.path, entry.code, PACKAGE_DEPTH, new Set());
    const entryCode = blankComments(entry.code);
    for (const [feature] of packageFound) {
      if (feature === 'mermaid' && !drawsMermaid(entryCode)) continue;
      if (feature === 'comments' && !commentsByName(name)) continue;
      marks.mark(feature, `${name}, through ${path}`, 2);
    }
  }
}

/** A plugin list named in the configuration: its plugins, each with the folder its local specifier is read from. */
async function pluginList(ctx: ScanContext, configCode: string, configPath: string, list: { name: string; specifier: string | null; imported: string }):
  Promise<{ plugin: PluginRef; folder: string }[]> {
  let code = configCode;
  let folder = folderOf(configPath);
  let name = list.name;
  if (list.specifier) {
    if (!isLocalSpecifier(list.specifier)) return [];
    const module = await resolveLocal(ctx, folder, list.specifier);
    if (!module) return [];
    code = blankComments(module.code);
    folder = folderOf(module.path);
    name = list.imported;
  }
  let array: string | null;
  if (name === 'default') {
    const m = /\bexport\s+default\s+\[/.exec(code);
    array = m ? bracketed(code, m.index + m[0].length - 1) || null : null;
  } else array = definedValue(code, name, '[');
  if (!array) return [];
  const imports = importMap(code);
  const out: { plugin: PluginRef; folder: string }[] = [];
  for (const [id] of array.matchAll(/(?<![\w$.])[A-Za-z_$][\w$]*/g)) {
    if (out.some((p) => p.plugin.name === id)) continue;
    const imported = imports.get(id);
    if (imported) out.push({ plugin: { name: id, specifier: imported.specifier }, folder });
    else if (definesName(code, id)) out.push({ plugin: { name: id, specifier: null }, folder });
  }
  return out;
}

async function scanPlugin(ctx: ScanContext, marks: Marks, plugin: PluginRef, folder: string, configName: string): Promise<boolean> {
  const named = nameFeatures(plugin.name);
  if (plugin.specifier === null) {
    for (const feature of named) marks.mark(feature, `${plugin.name} in ${configName}`, 1);
    return false;
  }
  if (!isLocalSpecifier(plugin.specifier)) {
    const name = packageName(plugin.specifier);
    const known = PACKAGE_FEATURES.get(name);
    if (known) {
      for (const feature of known) marks.mark(feature, name, 0);
      return false;
    }
    const byName = nameFeatures(name);
    const entry = await resolvePackage(ctx, name);
    const found = entry ? await scanModule(ctx, entry.path, entry.code, PACKAGE_DEPTH, new Set()) : new Map();
    let any = false;
    for (const [feature] of found) {
      if (feature === 'mermaid' || (feature === 'comments' && !commentsByName(name))) continue;
      any = true;
      if (byName.includes(feature)) marks.mark(feature, name, 1);
      else marks.mark(feature, `${name}, from its code`, 2);
    }
    if (!any) for (const feature of byName) marks.mark(feature, name, 1);
    return false;
  }
  const module = await resolveLocal(ctx, folder, plugin.specifier);
  const path = module ? shownPath(ctx, module.path) : shownPath(ctx, joinPath(folder, plugin.specifier));
  const nameInPath = `${plugin.name} in ${path}`;
  const found = module ? await scanModule(ctx, module.path, module.code, LOCAL_DEPTH, new Set()) : new Map<DialectFeature, string>();
  for (const [feature, via] of found) {
    if (via.includes(', imported by ')) marks.mark(feature, via, 0);
    else if (named.includes(feature)) marks.mark(feature, nameInPath, 1);
    else marks.mark(feature, via === path ? nameInPath : via, 2);
  }
  if (found.size === 0) for (const feature of named) marks.mark(feature, nameInPath, 1);
  return found.has('imageGrids') && !!module && module.code.includes('obsidian-sized');
}

/** The image-grid rules of the site's stylesheets (at most `STYLESHEET_LIMIT` of them, unreadable ones
 * skipped), named relative to the project root; `sized` skips images that have a written size. */
export async function readSiteGrid(projectRoot: string, stylesheets: readonly string[], read: TextRead, sized: boolean): Promise<ImageGridRules> {
  const root = projectRoot.replace(/\/+$/, '');
  const sheets: Stylesheet[] = [];
  for (const sheet of stylesheets.slice(0, STYLESHEET_LIMIT)) {
    const path = sheet.startsWith(root + '/') ? sheet.slice(root.length + 1) : sheet;
    const text = await read(sheet).catch(() => null);
    if (text !== null) sheets.push({ path, text });
  }
  const { readImageGridRules } = await import('./grid-stylesheets');
  return readImageGridRules(sheets, sized);
}

/** The site's Markdown dialect. */
export async function detectSiteDialect(input: DetectInput): Promise<SiteDialect> {
  const deps = dependencies(input.packageJson);
  const major = /\d+/.exec(deps.astro ?? '');
  const astroMajor = major ? Number(major[0]) : null;
  const mermaidRenderer: MermaidRenderer = '@mermanjs/web' in deps ? 'merman' : 'pele' in deps ? 'pele' : 'mermaid';
  if (!input.configSource) {
    return { processor: 'unknown', astroMajor, features: blankFeatures(null), imageGrid: null, mermaidRenderer };
  }
  const ctx = scanContext(input.projectRoot, input.read);
  const configPath = input.configPath
    ? input.configPath.startsWith('/') ? input.configPath : joinPath(ctx.projectRoot, input.configPath)
    : `${ctx.projectRoot}/astro.config.mjs`;
  const configName = configPath.split('/').pop() ?? configPath;
  const configCode = blankComments(input.configSource);
  const config = readAstroConfig(input.configSource);
  const processor: MarkdownProcessor = config.processor === 'default'
    ? astroMajor !== null && astroMajor < 7 ? 'unified' : 'satteri'
    : config.processor;
  const marks = new Marks();

  if (processor === 'satteri') {
    for (const name of config.processorFeatures) {
      const feature = PROCESSOR_FEATURES[name];
      if (feature) marks.mark(feature, `Sätteri feature ${name}`, 0);
    }
  }
  for (const name of config.integrations) {
    const known = INTEGRATION_FEATURES.get(name);
    for (const feature of known?.features ?? []) marks.mark(feature, known!.label, 0);
  }
  for (const ref of config.localIntegrations) await scanLocalIntegration(ctx, marks, folderOf(configPath), ref);

  const plugins = config.plugins.map((plugin) => ({ plugin, folder: folderOf(configPath) }));
  for (const list of config.pluginLists) plugins.push(...(await pluginList(ctx, configCode, configPath, list)));
  let sizedGrid = false;
  for (const { plugin, folder } of plugins) {
    if (await scanPlugin(ctx, marks, plugin, folder, configName)) sizedGrid = true;
  }

  const features = marks.features();
  if (processor === 'satteri' && config.processorFeatures.includes('directive') && !features.directives.renders) {
    features.directives.note = 'dropped';
  }
  const imageGrid = features.imageGrids.renders
    ? await readSiteGrid(ctx.projectRoot, input.stylesheets, input.read, sizedGrid)
    : null;
  return { processor, astroMajor, features, imageGrid, mermaidRenderer };
}

/** The dialect with the user's corrections: each boolean override replaces `renders` and keeps the detected value. */
export function applyDialectOverrides(dialect: SiteDialect, overrides: Partial<Record<string, boolean>> | null | undefined): SiteDialect {
  const features = { ...dialect.features };
  for (const key of FEATURE_KEYS) {
    const value = overrides?.[key];
    if (typeof value === 'boolean') features[key] = { ...features[key], renders: value, overridden: true, detected: dialect.features[key].renders };
  }
  return { ...dialect, features };
}
