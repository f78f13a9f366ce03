// How the open site builds a page title around an entry's title, and the thresholds the settings give.
import { settingsStore } from '../settings/settings.svelte';
import { siteChoices } from '../site/site-choices.svelte';
import { appState } from '../site/app-state';
import { seoThresholds, type SeoThresholds, type TitleParts } from './entry-audit';

/** The site's page title template when one is set; else the project's title prefix, suffix and template,
 * with " | " and the site's title as the suffix when all three are empty and the site has a title. */
export function pageTitleParts(): TitleParts {
  const template = siteChoices.choices.titleTemplate;
  if (template) return { template };
  const project = appState.site.project;
  if (!project) return {};
  const parts = { prefix: project.titlePrefix ?? '', suffix: project.titleSuffix ?? '', template: project.titleTemplate ?? '' };
  if (!parts.prefix && !parts.suffix && !parts.template && project.siteTitle) parts.suffix = ` | ${project.siteTitle}`;
  return parts;
}

/** The thresholds of the current settings. */
export const currentThresholds = (): SeoThresholds => seoThresholds(settingsStore.values);
