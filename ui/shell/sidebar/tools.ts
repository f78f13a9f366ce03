// The explorer's tool buttons: which exist, the right-click list that hides and shows them, and the titles
// that change with the settings.
import type { Settings } from '../../settings/defaults';

/** The explorer tools in toolbar order, with the names the right-click menu lists them by. */
export const EXPLORER_TOOLS = [
  { id: 'newContent', label: 'New entry' },
  { id: 'newFolder', label: 'New folder' },
  { id: 'openContent', label: 'Open entry' },
  { id: 'reveal', label: 'Reveal active entry' },
  { id: 'sort', label: 'Sort order' },
  { id: 'siteTree', label: 'Site files' },
  { id: 'showHidden', label: 'Show hidden' },
  { id: 'wrench', label: 'Project config' },
] as const;

/** The hidden-tools list after the right-click menu toggled `id`: a shown tool is hidden, a hidden one shown. */
export function toggledTools(hidden: readonly string[], id: string): string[] {
  return hidden.includes(id) ? hidden.filter((tool) => tool !== id) : [...hidden, id];
}

/** The Site files button's title. */
export function siteFilesTitle(on: boolean): string {
  return on ? 'Showing site files (click for content only)' : 'Show site files';
}

/** The wrench button's title: what the "Wrench opens" setting makes it open. Site settings exist only on sites
 * whose configuration marks some; elsewhere that choice opens the site config file. */
export function wrenchTitle(astroProject: boolean, target: Settings['wrenchTarget'], marked: boolean): string {
  if (!astroProject) return 'Open project config (needs Astro project)';
  if (target === 'astro') return 'Open Astro config';
  if (target === 'content') return 'Open content.config';
  if (target === 'settings' && marked) return 'Open site settings';
  return 'Open site config';
}
