// The settings object: every key with its default.

/** One text snippet the editor can insert; `{{selection}}` and `{{cursor}}` are placeholders. */
export interface TextSnippet {
  id: string;
  name: string;
  body: string;
}

/** The current settings version; older stored settings are migrated on load. */
export const SETTINGS_VERSION = 2;

/** The three snippets a new user starts with. */
export const STARTER_SNIPPETS: readonly TextSnippet[] = [
  { id: 'starter-callout', name: 'Callout: note', body: '> [!note]\n> {{selection}}{{cursor}}\n' },
  { id: 'starter-callout-warning', name: 'Callout: warning', body: '> [!warning]\n> {{selection}}{{cursor}}\n' },
  {
    id: 'starter-details',
    name: 'Collapsible section',
    body: '<details>\n<summary>{{cursor}}Summary</summary>\n\n{{selection}}\n\n</details>\n',
  },
];

/** Builds a fresh settings object holding every default (lists and objects are new each time). */
export function defaultSettings() {
  return {
    scheme: 'system' as 'dark' | 'light' | 'system',
    accent: 'manuscript',
    fontSize: 15.5,
    lineWidth: 44,
    lineHeight: 1.7,
    headingScale: 1,
    uiFontSize: 14,
    defaultView: 'dashboard' as 'dashboard' | 'editor',
    autosaveMs: 900,
    spellcheck: true,
    readableLineLength: true,
    autoContentRoot: true,
    showProjectTree: false,
    showHiddenFolders: false,
    hiddenExplorerTools: [] as string[],
    explorerSort: 'name-asc' as 'name-asc' | 'name-desc' | 'mtime-desc' | 'mtime-asc' | 'ctime-desc' | 'ctime-asc',
    attachmentMode: 'auto' as 'auto' | 'beside' | 'folder',
    devServerPolicy: 'background' as 'manual' | 'on-site-preview' | 'background',
    trailingSlashMode: 'auto' as 'auto' | 'always' | 'never',
    terminalApp: '',
    zenExitButton: 'auto-hide' as 'auto-hide' | 'always' | 'never',
    zenFullscreen: false,
    zenHideFrontmatter: false,
    zenTopPadding: 0,
    zenBottomPadding: 0,
    typewriterMode: false,
    typewriterPosition: 50,
    typewriterFocus: 'none' as 'none' | 'line' | 'sentence' | 'paragraph',
    typewriterLine: 'none' as 'none' | 'band' | 'underline',
    typewriterFade: 0.3,
    typewriterOnClick: false,
    typewriterZenOnly: false,
    rightTab: 'outline' as 'preview' | 'outline' | 'links' | 'tags' | 'translations' | 'seo',
    rightOpen: false,
    showBanner: false,
    bannerHeight: 180,
    focusLevel: 'parent' as 'file' | 'parent' | 'grandparent' | 'great-grandparent' | 'custom',
    focusCustomFolder: '',
    searchMinChars: 2,
    searchDebounceMs: 200,
    searchLimit: 100,
    dateFormat: 'YYYY-MM-DD',
    syncDateOnPublish: false,
    stampModifiedOnSave: false,
    redirectField: 'redirects',
    commitTemplate: '',
    underscoreDrafts: false,
    siteShowAdvanced: false,
    attachmentFolder: '',
    askAltText: true,
    imageMaxWidth: 2400,
    imageQuality: 85,
    ignoreFilters: [] as string[],
    cssSnippets: {} as Record<string, boolean>,
    textSnippets: STARTER_SNIPPETS.map((s) => ({ ...s })) as TextSnippet[],
    stockProvider: 'unsplash' as 'unsplash' | 'pexels' | 'pixabay',
    stockOrientation: 'any' as 'any' | 'landscape' | 'portrait' | 'square',
    unsplashProxy: '',
    unsplashKey: '',
    pexelsKey: '',
    pixabayKey: '',
    stockAttribution: false,
    wrenchTarget: 'settings' as 'settings' | 'site' | 'astro' | 'content',
    openProjectsInNewWindow: false,
    showToolbar: false,
    showTabs: true,
    showPreviewToggle: true,
    showSeo: true,
    showTags: true,
    seoTitleMin: 30,
    seoTitleMax: 60,
    seoDescMin: 120,
    seoDescMax: 160,
    seoMinWords: 300,
    seoDensityMin: 1,
    seoDensityMax: 2,
    seoFleschWarnBelow: 50,
    showOutlineHeadingLabels: false,
    showGit: true,
    showDashboard: true,
    showStatusBar: true,
    showWordCount: true,
    hideFrontmatterInReadingView: false,
    sidebarWidth: 248,
    rightPanelWidth: 320,
    hideBranding: false,
    systemTitleBar: false,
    editorFont: 'ui' as 'ui' | 'serif' | 'mono' | 'custom',
    customFontFamily: '',
    hasOnboarded: false,
    settingsVersion: SETTINGS_VERSION as number,
  };
}

/** The settings object every screen reads and edits. */
export type Settings = ReturnType<typeof defaultSettings>;
