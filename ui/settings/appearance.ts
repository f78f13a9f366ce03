// Applying the appearance settings to the page and the window: colours and sizes as custom properties on the
// root element, so a change restyles without re-rendering components.
import { shellCall } from '../lib/bridge';
import type { Settings } from './defaults';
import { colourSet, linkColour, type ColourSet } from './palettes';

const SANS = "'Segoe UI', -apple-system, BlinkMacSystemFont, 'Inter', 'Cantarell', 'Noto Sans', system-ui, sans-serif";
const SERIF = "Georgia, 'Iowan Old Style', 'Palatino Linotype', 'Noto Serif', serif";
const MONO = "'Cascadia Code', 'JetBrains Mono', 'Fira Code', 'DejaVu Sans Mono', ui-monospace, monospace";

const COLOUR_PROPERTIES: [string, keyof ColourSet][] = [
  ['--accent', 'accent'], ['--accent-2', 'accent2'], ['--accent-contrast', 'accentContrast'], ['--gradient', 'gradient'],
  ['--bg-0', 'bg0'], ['--bg-1', 'bg1'], ['--bg-2', 'bg2'], ['--bg-3', 'bg3'], ['--bg-4', 'bg4'],
  ['--bg-hover', 'bgHover'], ['--bg-active', 'bgActive'], ['--bg-pressed', 'bgPressed'],
  ['--border', 'border'], ['--border-soft', 'borderSoft'], ['--selection', 'selection'],
  ['--search-match', 'searchMatch'], ['--search-match-sel', 'searchMatchSel'], ['--code-bg', 'codeBg'],
  ['--text', 'text'], ['--text-dim', 'textDim'], ['--text-faint', 'textFaint'], ['--mark-bg', 'markBg'],
  ['--modal-surface', 'modalSurface'], ['--modal-border', 'modalBorder'], ['--modal-backdrop', 'modalBackdrop'],
  ['--shadow-1', 'shadow1'], ['--shadow-2', 'shadow2'], ['--shadow-3', 'shadow3'],
  ['--scrollbar-thumb', 'scrollbarThumb'], ['--scrollbar-thumb-hover', 'scrollbarThumbHover'], ['--ink-rgb', 'inkRgb'],
];

const DARK_QUERY = '(prefers-color-scheme: dark)';
let lastBackground: string | null = null;
let lastDecorations: boolean | null = null;
let stopListening: (() => void) | null = null;

function media(query: string): MediaQueryList | null {
  return typeof window !== 'undefined' && typeof window.matchMedia === 'function' ? window.matchMedia(query) : null;
}

/** The scheme in effect: "light" or "dark" as set, or for "system" light only when the system prefers light. */
export function resolvedScheme(scheme: Settings['scheme']): 'light' | 'dark' {
  if (scheme === 'light' || scheme === 'dark') return scheme;
  return media('(prefers-color-scheme: light)')?.matches ? 'light' : 'dark';
}

/** The editor's font stack for the `editorFont` setting; a custom family loses quotes and backslashes. */
export function editorFontFamily(settings: Pick<Settings, 'editorFont' | 'customFontFamily'>): string {
  if (settings.editorFont === 'serif') return SERIF;
  if (settings.editorFont === 'mono') return MONO;
  if (settings.editorFont === 'custom') {
    const family = settings.customFontFamily.replace(/["\\]/g, '').trim();
    return family ? `"${family}", ${SANS}` : SANS;
  }
  return SANS;
}

/** Applies the appearance settings to the root element and the window background, and follows the system's
 * dark preference while the scheme is "system". */
export function applyAppearance(settings: Settings, root: HTMLElement = document.documentElement): void {
  const scheme = resolvedScheme(settings.scheme);
  const colours = colourSet(settings.accent, scheme);
  const style = root.style;
  for (const [property, key] of COLOUR_PROPERTIES) style.setProperty(property, colours[key]);
  style.setProperty('--link', linkColour(settings.accent, scheme));
  style.colorScheme = scheme;
  root.classList.toggle('vk-light', scheme === 'light');

  if (colours.bg1 !== lastBackground && /^#[0-9a-f]{6}$/i.test(colours.bg1)) {
    lastBackground = colours.bg1;
    shellCall('window.setBackgroundColor', { color: colours.bg1 }).catch(() => {});
  }

  // On Linux the window draws its own title bar unless the user asks for the system's.
  if (settings.systemTitleBar !== lastDecorations) {
    lastDecorations = settings.systemTitleBar;
    shellCall('window.setDecorations', { decorations: settings.systemTitleBar }).catch(() => {});
  }
  root.classList.toggle('vk-system-title-bar', settings.systemTitleBar);

  const px = (n: number) => `${n}px`;
  style.setProperty('--editor-font-size', px(settings.fontSize));
  style.setProperty('--sidebar-w', px(settings.sidebarWidth));
  style.setProperty('--right-w', px(settings.rightPanelWidth));
  style.setProperty('--editor-measure', `${settings.lineWidth}rem`);
  style.setProperty('--editor-line-height', String(settings.lineHeight));
  style.setProperty('--heading-scale', String(settings.headingScale));
  style.setProperty('--zen-pad-top', px(settings.zenTopPadding));
  style.setProperty('--zen-pad-bottom', px(settings.zenBottomPadding));
  style.setProperty('--ui-font-size', px(settings.uiFontSize));
  style.fontSize = px(settings.uiFontSize);
  style.setProperty('--editor-font-family', editorFontFamily(settings));
  style.setProperty('--tw-fade', String(settings.typewriterFade));

  root.classList.toggle('vk-zen-hide-fm', settings.zenHideFrontmatter);
  root.classList.toggle('vk-spellcheck', settings.spellcheck);
  root.classList.toggle('vk-full-width', !settings.readableLineLength);
  root.classList.toggle('vk-hide-branding', settings.hideBranding);

  stopListening?.();
  stopListening = null;
  const query = settings.scheme === 'system' ? media(DARK_QUERY) : null;
  if (query) {
    const again = () => applyAppearance(settings, root);
    query.addEventListener('change', again);
    stopListening = () => query.removeEventListener('change', again);
  }
}
