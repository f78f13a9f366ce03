// The site's marked settings as form rows: a built-in catalogue of known keys, overridden by the theme's own
// settings schema, with code and service settings left as source. Each edit is patched into the configuration
// file in place, text after a pause, switches and menus at once.
import { commands } from '../lib/commands';
import { boundedDocument } from '../frontmatter/entries';
import { rereadProjectInfo } from './project-info.svelte';

export type SettingScope = 'basic' | 'advanced' | 'excluded';

export interface SettingOption {
  value: string;
  label: string;
}

/** A marked setting as `scan_site_config` reads it. */
export interface ScannedSetting {
  key: string;
  valueKind: string;
  value: string;
  quoteStyle?: string;
  placement?: string;
}

export interface SiteSettingField extends ScannedSetting {
  title: string;
  description?: string;
  control: string;
  options?: SettingOption[];
  scope: SettingScope;
  group?: string;
}

export interface SettingEntry {
  title?: string;
  type?: string;
  options?: SettingOption[];
  scope?: SettingScope;
  description?: string;
  group?: string;
  order?: number;
}

export const COLOUR_THEMES = [
  'minimal', 'oxygen', 'atom', 'ayu', 'catppuccin', 'charcoal', 'dracula', 'everforest', 'flexoki', 'gruvbox',
  'macos', 'nord', 'obsidian', 'rose-pine', 'sky', 'solarized', 'things',
];

const opts = (...values: (string | [string, string])[]): SettingOption[] =>
  values.map((v) => (typeof v === 'string' ? { value: v, label: v } : { value: v[0], label: v[1] }));

/** The built-in catalogue for a theme family. */
export function siteSettingCatalog(family: string): Record<string, SettingEntry> {
  const brevin = family === 'brevin';
  const text = (title: string, description?: string): SettingEntry => ({ title, type: 'text', scope: 'basic', ...(description ? { description } : {}) });
  const toggle = (title: string): SettingEntry => ({ title, type: 'toggle', scope: 'basic' });
  const select = (title: string, options: SettingOption[]): SettingEntry => ({ title, type: 'select', options, scope: 'basic' });
  const fonts = brevin
    ? opts(['local', 'Local (@fontsource)'], ['cdn', 'Google Fonts CDN'], ['astro', 'Astro Font API'])
    : opts(['local', 'Local (@fontsource)'], ['cdn', 'Google Fonts CDN']);
  return {
    SITE_URL: text('Site URL'),
    SITE_TITLE: text('Site title'),
    HOMEPAGE_TITLE: text('Homepage title'),
    SITE_DESCRIPTION: text('Description'),
    SITE_AUTHOR: text('Author'),
    SITE_LANGUAGE: text('Language'),
    LANGUAGE: text('Language'),
    THEME: select('Color theme', brevin ? opts('brevin', ...COLOUR_THEMES) : opts(...COLOUR_THEMES, 'custom')),
    AVAILABLE_THEMES: text('Available themes', 'Use "all" / "default", or edit as source for a custom list.'),
    LAYOUT_CONTENT_WIDTH: text('Content width'),
    FONTS_SOURCE: select('Font source', fonts),
    FONT_SOURCE: select('Font source', fonts),
    FONT_BODY: text('Body font'),
    FONT_HEADING: text('Heading font'),
    FONT_MONO: text('Mono font'),
    FONT_DISPLAY: select('Font display', opts('swap', 'fallback', 'optional')),
    FAVICON_THEME_ADAPTIVE: toggle('Theme-adaptive favicon'),
    DEFAULT_OG_IMAGE_ALT: text('Default OG image alt'),
    FEATURE_DARK_MODE: toggle('Dark mode toggle'),
    FEATURE_SCROLL_TO_TOP: toggle('Scroll to top'),
    FEATURE_READING_TIME: toggle('Reading time'),
    FEATURE_WORD_COUNT: toggle('Word count'),
    FEATURE_TOC: toggle('Table of contents'),
    FEATURE_TOC_DEPTH: { title: 'TOC depth', type: 'number', scope: 'basic' },
    FEATURE_POST_NAVIGATION: toggle('Post navigation'),
    FEATURE_RELATED_POSTS: toggle('Related posts'),
    FEATURE_LINKED_MENTIONS: toggle('Linked mentions'),
    FEATURE_SEARCH: toggle('Search'),
    FEATURE_IMAGE_GALLERY: toggle('Image gallery'),
    FEATURE_BUTTON: select('Feature button', opts('graph', 'search', 'theme', 'none')),
    OPTIONAL_CONTENT_TYPES_PROJECTS: toggle('Projects content type'),
    OPTIONAL_CONTENT_TYPES_DOCS: toggle('Docs content type'),
    FOOTER_ENABLED: toggle('Footer'),
    FOOTER_SHOW_SOCIAL_ICONS: toggle('Footer social icons'),
    NAVIGATION_STYLE: select('Navigation style', opts('traditional', 'minimal')),
  };
}

const EXCLUDED = new Set([
  'SNIPPETS_HEAD', 'SNIPPETS_BODY_END', 'FOOTER_CONTENT', 'ANALYTICS_GOATCOUNTER_CODE', 'COOKIE_CONSENT_ENABLED',
  'COOKIE_CONSENT_MESSAGE', 'DEPLOYMENT_PLATFORM',
]);

/** Settings that are code or service configuration: they stay as source. */
export function isExcludedSettingKey(key: string): boolean {
  return EXCLUDED.has(key) || /^(SNIPPETS_|DEPLOYMENT_|COOKIE_|ANALYTICS_)/.test(key) || key.includes('COMMENTS_') || key.includes('GISCUS');
}

/** A readable title for a key nothing names. */
export function settingTitleFromKey(key: string): string {
  const prefix = ['FEATURE_', 'FONT_', 'FONTS_', 'SITE_', 'LAYOUT_', 'OPTIONAL_CONTENT_TYPES_'].find((p) => key.startsWith(p));
  const rest = prefix ? key.slice(prefix.length) : key;
  return rest.replace(/_/g, ' ').toLowerCase().replace(/(^|\s)(\S)/g, (_, space: string, letter: string) => space + letter.toUpperCase());
}

const BASIC_PREFIXES = ['FEATURE_', 'FONT_', 'FONTS_', 'SITE_', 'LAYOUT_', 'OPTIONAL_CONTENT_TYPES_', 'FAVICON_', 'DEFAULT_OG_', 'FOOTER_', 'NAVIGATION_'];
const BASIC_KEYS = new Set(['THEME', 'LANGUAGE', 'HOMEPAGE_TITLE', 'AVAILABLE_THEMES']);

function scopeOf(key: string, schema: SettingEntry | undefined, catalogue: SettingEntry | undefined): SettingScope {
  if (schema) return schema.scope ?? 'basic';
  if (isExcludedSettingKey(key)) return 'excluded';
  if (catalogue?.scope) return catalogue.scope;
  return BASIC_PREFIXES.some((p) => key.startsWith(p)) || BASIC_KEYS.has(key) ? 'basic' : 'advanced';
}

const SCOPES = new Set(['basic', 'advanced', 'excluded']);

function optionsOf(value: unknown): SettingOption[] | undefined {
  if (!Array.isArray(value)) return undefined;
  const out: SettingOption[] = [];
  for (const item of value) {
    if (typeof item === 'string' || typeof item === 'number' || typeof item === 'boolean') out.push({ value: String(item), label: String(item) });
    else if (item && typeof item === 'object' && 'value' in item) {
      const v = String((item as { value: unknown }).value);
      const label = (item as { label?: unknown }).label;
      out.push({ value: v, label: typeof label === 'string' ? label : v });
    }
  }
  return out;
}

/** The schema's entries by id: top-level settings first, then the groups' settings; a later appearance
 * overrides the fields it gives but keeps the first order. */
export function settingsSchemaOf(data: unknown): Record<string, SettingEntry> {
  const out: Record<string, SettingEntry> = {};
  if (!data || typeof data !== 'object' || Array.isArray(data)) return out;
  const root = data as { settings?: unknown; groups?: unknown };
  let order = 0;
  const take = (setting: unknown, group?: string) => {
    if (!setting || typeof setting !== 'object') return;
    const s = setting as Record<string, unknown>;
    if (typeof s.id !== 'string') return;
    const entry: SettingEntry = out[s.id] ?? { order: order++ };
    if (typeof s.title === 'string') entry.title = s.title;
    if (typeof s.description === 'string') entry.description = s.description;
    if (typeof s.type === 'string') entry.type = s.type;
    const options = optionsOf(s.options);
    if (options) entry.options = options;
    if (typeof s.scope === 'string' && SCOPES.has(s.scope)) entry.scope = s.scope as SettingScope;
    if (group !== undefined) entry.group = group;
    out[s.id] = entry;
  };
  if (Array.isArray(root.settings)) for (const s of root.settings) take(s);
  if (Array.isArray(root.groups)) {
    for (const g of root.groups) {
      if (!g || typeof g !== 'object') continue;
      const group = g as { title?: unknown; settings?: unknown };
      if (Array.isArray(group.settings)) for (const s of group.settings) take(s, typeof group.title === 'string' ? group.title : undefined);
    }
  }
  return out;
}

const SCHEMA_NAMES = ['config.settings.yaml', 'config.settings.yml', 'config.settings.json'];
const decoder = new TextDecoder();

function parseSchemaText(path: string, text: string): unknown {
  if (/\.json$/i.test(path)) return JSON.parse(text);
  const doc = boundedDocument(text);
  if (!doc || doc.errors.length > 0) return null;
  return doc.toJS({ maxAliasCount: 100 });
}

/** The theme's settings schema: beside the site configuration, else in the project's "src", else at the project
 * root; empty when none reads. */
export async function findSettingsSchema(siteConfigPath: string, contentRoot: string, projectRoot: string): Promise<Record<string, SettingEntry>> {
  const folder = siteConfigPath.replace(/[\\/][^\\/]*$/, '');
  const root = projectRoot.replace(/\/+$/, '');
  const candidates = [
    ...SCHEMA_NAMES.map((n) => `${folder}/${n}`),
    ...SCHEMA_NAMES.map((n) => `${root}/src/${n}`),
    `${root}/config.settings.yaml`, `${root}/config.settings.json`,
  ];
  const tried = new Set<string>();
  for (const path of candidates) {
    const key = path.replace(/\\/g, '/').toLowerCase();
    if (tried.has(key)) continue;
    tried.add(key);
    try {
      const data = parseSchemaText(path, decoder.decode(await commands.readFileBytes(contentRoot, path, projectRoot)));
      if (data && typeof data === 'object' && !Array.isArray(data)) return settingsSchemaOf(data);
    } catch {
      // passed over
    }
  }
  return {};
}

function controlOf(field: ScannedSetting, merged: SettingEntry): string {
  if (merged.type) return merged.type;
  if (merged.options?.length) return 'select';
  if (field.valueKind === 'bool') return 'toggle';
  if (field.valueKind === 'number') return 'number';
  return 'text';
}

/** The form's rows, in the schema's order and otherwise the file's. */
export function siteSettingFields(scanned: readonly ScannedSetting[], family: string, schema: Record<string, SettingEntry>, showAdvanced: boolean): SiteSettingField[] {
  const catalogue = siteSettingCatalog(family);
  const rows: { row: SiteSettingField; order: number; at: number }[] = [];
  scanned.forEach((field, at) => {
    const own = schema[field.key];
    const known = catalogue[field.key];
    const merged: SettingEntry = { ...known, ...own };
    const scope = scopeOf(field.key, own, known);
    if (scope === 'excluded' || (scope === 'advanced' && !showAdvanced)) return;
    const row: SiteSettingField = { ...field, title: merged.title ?? settingTitleFromKey(field.key), control: controlOf(field, merged), scope };
    if (merged.description) row.description = merged.description;
    if (merged.options) row.options = merged.options;
    if (own?.group) row.group = own.group;
    rows.push({ row, order: own?.order ?? Number.POSITIVE_INFINITY, at });
  });
  return rows.sort((a, b) => (a.order === b.order ? a.at - b.at : a.order - b.order)).map((r) => r.row);
}

/** Milliseconds a typed setting waits for the next keystroke. */
export const PATCH_DELAY_MS = 300;
const pending = new Map<string, ReturnType<typeof setTimeout>>();

/** Patches one setting into the file: switches and immediate sends at once, anything else after a pause. A new
 * edit of the same setting replaces the pending one, whose promise then never settles. Once written, the
 * project's facts (its title among them) are read again. */
export function patchSiteSetting(path: string, field: Pick<SiteSettingField, 'key' | 'valueKind' | 'control'>, value: string, immediate = false): Promise<void> {
  const key = `${path}::${field.key}`;
  const waiting = pending.get(key);
  if (waiting !== undefined) clearTimeout(waiting);
  pending.delete(key);
  const send = async (): Promise<void> => {
    await commands.patchSiteConfig(path, field.key, value, field.valueKind);
    void rereadProjectInfo();
  };
  if (immediate || field.control === 'toggle') return send();
  return new Promise((resolve, reject) => {
    pending.set(key, setTimeout(() => {
      pending.delete(key);
      send().then(resolve, reject);
    }, PATCH_DELAY_MS));
  });
}
