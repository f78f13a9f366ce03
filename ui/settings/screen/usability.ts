// The Usability section's small rules: hidden-folder lines, date previews, and what the wrench list offers.
import { formatDate, isValidDateFormat } from '../date-format';
import type { Settings } from '../defaults';

export const DATE_SUGGESTIONS = [
  'YYYY-MM-DD', 'YYYY-MM-DDTHH:mm:ss', 'MMM D, YYYY', 'MMMM D, YYYY', 'D MMMM YYYY', 'MM/DD/YYYY', 'DD/MM/YYYY',
];

/** The Hidden folders text as stored: one trimmed path a line, "\" turned into "/", blank lines and lines that
 * start with "/" dropped. */
export function hiddenFolderList(text: string): string[] {
  return text
    .split(/\r?\n/)
    .map((line) => line.trim().replace(/\\/g, '/'))
    .filter((line) => line !== '' && !line.startsWith('/'));
}

/** What "Today reads" shows for a typed format. */
export function datePreview(format: string, today: Date): string {
  return isValidDateFormat(format) ? formatDate(today, format) : 'not a date format';
}

/** How the typewriter position reads. */
export function typewriterPositionText(position: number): string {
  return position === 50 ? 'Center' : `${position}% down`;
}

type Wrench = Settings['wrenchTarget'];

/** The wrench list for a site with or without marked settings. Without them "Site settings" is not offered
 * and a stored "settings" shows as "Site config", without being changed. */
export function wrenchChoices(marked: boolean, stored: Wrench): {
  options: [Wrench, string][];
  value: Wrench;
  description: string;
} {
  if (marked) {
    return {
      options: [['settings', 'Site settings'], ['site', 'Site config file'], ['astro', 'Astro config'], ['content', 'content.config']],
      value: stored,
      description:
        'On marked projects, Site settings opens the Site tab (same idea as Brevin / Tessaline). Pick a config file when you want the source instead. Your choice is kept; opening a vault never overrides it.',
    };
  }
  return {
    options: [['site', 'Site config'], ['astro', 'Astro config'], ['content', 'content.config']],
    value: stored === 'settings' ? 'site' : stored,
    description: 'The wrench next to New / Search opens this project config file.',
  };
}
