// The right panel's switches: showing and hiding it, choosing its tab, and the other screens it sends the user
// to. Its open state and tab are kept in the settings between runs.
import { settingsStore } from '../settings/settings.svelte';
import { requestDevServer } from '../site/dev-server';
import { workspace } from './workspace.svelte';
import { toggleSeo } from './seo-actions';
import type { RightTab } from './types';

/** Shows `tab` in the right panel; the SEO view audits the active entry, and the preview asks for the dev
 * server as the preview policy allows. */
export function chooseRightTab(tab: RightTab): void {
  workspace.panels.rightTab = tab;
  if (tab === 'seo') toggleSeo();
  if (tab === 'preview') void requestDevServer('preview');
}

/** Shows or hides the right panel; opening it on the preview asks for the dev server. */
export function toggleRightPanel(): void {
  const panels = workspace.panels;
  panels.rightOpen = !panels.rightOpen;
  if (panels.rightOpen && panels.rightTab === 'preview') void requestDevServer('preview');
}

/** Closes the panel when the preview is shown, else opens it on the preview. */
export function togglePreview(): void {
  const panels = workspace.panels;
  if (panels.rightOpen && panels.rightTab === 'preview') {
    panels.rightOpen = false;
    return;
  }
  panels.rightOpen = true;
  chooseRightTab('preview');
}

/** Opens the panel on its tags, when the settings show them. */
export function openTagsPanel(): void {
  if (!settingsStore.values.showTags) return;
  workspace.panels.rightOpen = true;
  workspace.panels.rightTab = 'tags';
}

/** Shows the dashboard, when the settings show one. */
export function openDashboard(): void {
  if (settingsStore.values.showDashboard) workspace.panels.view = 'dashboard';
}

/** Shows the dashboard filtered by one tag. */
export function filterDashboardByTag(tag: string): void {
  workspace.panels.dashTagFilter = [tag];
  workspace.panels.view = 'dashboard';
}

/** Puts the panel's kept open state and tab into the store (once, at start). */
export function applyRightPanelSettings(): void {
  workspace.panels.rightOpen = settingsStore.values.rightOpen;
  workspace.panels.rightTab = settingsStore.values.rightTab;
}

/** Keeps the panel's open state and tab in the settings when they differ. */
export function keepRightPanelSettings(rightOpen: boolean, rightTab: RightTab): void {
  const values = settingsStore.values;
  if (values.rightOpen !== rightOpen || values.rightTab !== rightTab) void settingsStore.update({ rightOpen, rightTab });
}
