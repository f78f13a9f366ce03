// What a stored settings value must be to be loaded. Each rule answers the value to load, or undefined to
// keep the current one.
import type { Settings, TextSnippet } from './defaults';
import { PALETTE_IDS } from './palettes';

type Rule = (value: unknown) => unknown;

const isNumber = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
/** A number, infinities included, that clamping can hold between bounds. */
const isClampable = (v: unknown): v is number => typeof v === 'number' && !Number.isNaN(v);
const clampTo = (v: number, lo: number, hi: number) => Math.min(hi, Math.max(lo, v));
const isPlainObject = (v: unknown): v is Record<string, unknown> =>
  typeof v === 'object' && v !== null && !Array.isArray(v);

/** One of the given texts. */
const oneOf = (...values: string[]): Rule => (v) => (typeof v === 'string' && values.includes(v) ? v : undefined);
/** A number held between `lo` and `hi` (an infinite one goes to the nearer bound); anything that is not a
 * number is ignored. */
const clamped = (lo: number, hi: number): Rule => (v) => (isClampable(v) ? clampTo(v, lo, hi) : undefined);
/** A number held between `lo` and `hi`; a present value that is not a finite number becomes `lo`. */
const strict = (lo: number, hi: number): Rule => (v) => (isNumber(v) ? clampTo(v, lo, hi) : lo);
const bool: Rule = (v) => (typeof v === 'boolean' ? v : undefined);
const text: Rule = (v) => (typeof v === 'string' ? v : undefined);
const stringList = (keep: (s: string) => boolean): Rule => (v) =>
  Array.isArray(v) ? v.filter((s): s is string => typeof s === 'string' && keep(s)) : undefined;

const DATE_TOKENS = ['YYYY', 'YY', 'MMMM', 'MMM', 'MM', 'M', 'DD', 'Do', 'D', 'dddd', 'ddd'];

/** Whether `format` is a date format: not blank, and outside its bracketed literal parts it holds a date token. */
export function isDateFormat(format: unknown): format is string {
  if (typeof format !== 'string' || format.trim() === '') return false;
  const outside = format.replace(/\[[^\]]*\]/g, '');
  return DATE_TOKENS.some((token) => outside.includes(token));
}

function textSnippets(v: unknown): TextSnippet[] | undefined {
  if (!Array.isArray(v)) return undefined;
  const seen = new Set<string>();
  const kept: TextSnippet[] = [];
  for (const item of v) {
    if (!isPlainObject(item)) continue;
    const { id, name, body } = item;
    if (typeof id !== 'string' || typeof name !== 'string' || typeof body !== 'string') continue;
    if (id === '' || seen.has(id)) continue;
    seen.add(id);
    kept.push({ id, name, body });
  }
  return kept;
}

function cssSnippets(v: unknown): Record<string, boolean> | undefined {
  if (!isPlainObject(v)) return undefined;
  return Object.fromEntries(Object.entries(v).filter(([, on]) => typeof on === 'boolean')) as Record<string, boolean>;
}

function imageMaxWidth(v: unknown): number | undefined {
  if (!isClampable(v)) return undefined;
  return v <= 0 ? 0 : clampTo(Math.round(v), 640, 8000);
}

/** The load rule of every stored key. `attachmentMode`, `settingsVersion` and `siteShowAdvanced` are not here:
 * the loader handles the first two itself and never loads the third. */
export const ACCEPT: Partial<Record<keyof Settings, Rule>> = {
  scheme: oneOf('dark', 'light', 'system'),
  accent: (v) => (typeof v === 'string' && (PALETTE_IDS as readonly string[]).includes(v) ? v : undefined),
  fontSize: strict(12, 22),
  lineWidth: strict(32, 80),
  lineHeight: strict(1.3, 2.2),
  headingScale: strict(0.85, 1.25),
  uiFontSize: strict(12, 17),
  defaultView: oneOf('dashboard', 'editor'),
  autosaveMs: strict(300, 5000),
  spellcheck: bool,
  readableLineLength: bool,
  autoContentRoot: bool,
  showProjectTree: bool,
  showHiddenFolders: bool,
  hiddenExplorerTools: stringList((s) => s !== ''),
  explorerSort: oneOf('name-asc', 'name-desc', 'mtime-desc', 'mtime-asc', 'ctime-desc', 'ctime-asc'),
  devServerPolicy: oneOf('manual', 'on-site-preview', 'background'),
  trailingSlashMode: oneOf('auto', 'always', 'never'),
  terminalApp: text,
  zenExitButton: oneOf('auto-hide', 'always', 'never'),
  zenFullscreen: bool,
  zenHideFrontmatter: bool,
  zenTopPadding: clamped(0, 200),
  zenBottomPadding: clamped(0, 200),
  typewriterMode: bool,
  typewriterPosition: clamped(20, 80),
  typewriterFocus: oneOf('none', 'line', 'sentence', 'paragraph'),
  typewriterLine: oneOf('none', 'band', 'underline'),
  typewriterFade: clamped(0.1, 0.7),
  typewriterOnClick: bool,
  typewriterZenOnly: bool,
  rightTab: oneOf('preview', 'outline', 'links', 'tags', 'translations', 'seo'),
  rightOpen: bool,
  showBanner: bool,
  bannerHeight: clamped(80, 480),
  focusLevel: oneOf('file', 'parent', 'grandparent', 'great-grandparent', 'custom'),
  focusCustomFolder: text,
  searchMinChars: clamped(1, 6),
  searchDebounceMs: clamped(0, 1000),
  searchLimit: clamped(20, 500),
  dateFormat: (v) => (isDateFormat(v) ? v : undefined),
  syncDateOnPublish: bool,
  stampModifiedOnSave: bool,
  redirectField: text,
  commitTemplate: text,
  underscoreDrafts: bool,
  attachmentFolder: text,
  askAltText: bool,
  imageMaxWidth,
  imageQuality: (v) => (isClampable(v) ? clampTo(Math.round(v), 50, 100) : undefined),
  ignoreFilters: stringList((s) => s.trim() !== '' && !s.startsWith('/')),
  cssSnippets,
  textSnippets,
  stockProvider: oneOf('unsplash', 'pexels', 'pixabay'),
  stockOrientation: oneOf('any', 'landscape', 'portrait', 'square'),
  unsplashProxy: text,
  unsplashKey: text,
  pexelsKey: text,
  pixabayKey: text,
  stockAttribution: bool,
  wrenchTarget: oneOf('settings', 'site', 'astro', 'content'),
  openProjectsInNewWindow: bool,
  showToolbar: bool,
  showTabs: bool,
  showPreviewToggle: bool,
  showSeo: bool,
  showTags: bool,
  seoTitleMin: clamped(1, 200),
  seoTitleMax: clamped(1, 200),
  seoDescMin: clamped(1, 400),
  seoDescMax: clamped(1, 400),
  seoMinWords: clamped(0, 5000),
  seoDensityMin: clamped(0, 20),
  seoDensityMax: clamped(0, 20),
  seoFleschWarnBelow: clamped(0, 100),
  showOutlineHeadingLabels: bool,
  showGit: bool,
  showDashboard: bool,
  showStatusBar: bool,
  showWordCount: bool,
  hideFrontmatterInReadingView: bool,
  sidebarWidth: strict(180, 480),
  rightPanelWidth: strict(240, 720),
  hideBranding: bool,
  systemTitleBar: bool,
  editorFont: oneOf('ui', 'serif', 'mono', 'custom'),
  customFontFamily: (v) => (typeof v === 'string' ? Array.from(v).slice(0, 120).join('') : undefined),
  hasOnboarded: bool,
};

/** The `attachmentMode` rule: a known mode, else "folder" when an attachment folder is set, else nothing. */
export function acceptAttachmentMode(value: unknown, attachmentFolder: string): Settings['attachmentMode'] | undefined {
  if (value === 'auto' || value === 'beside' || value === 'folder') return value;
  return attachmentFolder.trim() !== '' ? 'folder' : undefined;
}
