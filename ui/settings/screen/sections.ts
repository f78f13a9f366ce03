// The sections of the Settings screen. Each registers its component here, so a section can live with the
// subsystem it belongs to and the screen needs no change to host it.
import type { Component } from 'svelte';

/** One section of the rail. */
export interface SettingsSection {
  id: string;
  label: string;
  component: Component;
  /** False hides the section (and its rail button); absent means always shown. */
  shown?: () => boolean;
  /** False keeps the section out of a settings search. */
  searchable?: boolean;
}

// The rail's order; a section not named here follows them in the order it registered.
const RAIL_ORDER = ['style', 'usability', 'content', 'features', 'hotkeys', 'about', 'site'];

let sections: SettingsSection[] = [];

/** Adds a section, or replaces the one with its id. */
export function registerSettingsSection(section: SettingsSection): void {
  const rank = (id: string) => {
    const at = RAIL_ORDER.indexOf(id);
    return at < 0 ? RAIL_ORDER.length : at;
  };
  const rest = sections.filter((s) => s.id !== section.id);
  sections = [...rest, section].sort((a, b) => rank(a.id) - rank(b.id));
}

/** The registered sections in rail order, shown or not. */
export function allSettingsSections(): readonly SettingsSection[] {
  return sections;
}

/** Whether a section is shown now. */
export function sectionShown(section: SettingsSection): boolean {
  try {
    return section.shown?.() !== false;
  } catch {
    return false;
  }
}

/** The id a request to open `id` lands on: the site's section while it is absent sends to Content, an id
 * no section has to Style. */
export function landingSection(id: string): string {
  const section = sections.find((s) => s.id === id);
  if (id === 'site' && !(section && sectionShown(section))) return 'content';
  return section ? id : 'style';
}
