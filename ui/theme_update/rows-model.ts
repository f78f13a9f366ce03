// What the Settings screen's theme rows say and offer, read from the theme-update store and the site's theme
// choice.
import type { Applied, Latest, Theme } from '../lib/records';
import { BUSY_STEPS, type ThemeStep } from './store.svelte';

/** What the rows read of the store. */
export interface RowsState {
  theme: Theme | null;
  latest: Latest | null;
  checking: boolean;
  checkError: string;
  applied: Applied | null;
  committed: boolean;
  step: ThemeStep;
}

export interface ThemeOption {
  value: string;
  label: string;
}

export type RowButton =
  | { label: string; action: 'undo' }
  | { label: string; action: 'prepare' }
  | { label: 'Check now'; action: 'check'; disabled: boolean };

/** The description of the "Theme" row. */
export function themeDescription(state: Pick<RowsState, 'theme'>, choice: string | null): string {
  if (choice === 'off') return 'Update checks are off for this site.';
  const theme = state.theme;
  if (!theme) return 'Velk does not recognize the theme this site is built on.';
  const found = theme.foundBy === 'choice' ? '' : `, recognized from its ${theme.foundBy}`;
  return `${theme.name} ${theme.version}${found}.`;
}

/** The theme menu's choices; "auto" stands for automatic detection. */
export function themeOptions(state: Pick<RowsState, 'theme'>, choice: string | null): ThemeOption[] {
  const auto = choice ? 'Detect automatically' : state.theme ? `Detected (${state.theme.name})` : 'Detected';
  return [
    { value: 'auto', label: auto },
    { value: 'brevin', label: 'Brevin' },
    { value: 'vintor', label: 'Vintor' },
    { value: 'tessaline', label: 'Tessaline' },
    { value: 'off', label: 'Off' },
  ];
}

/** An update is in the site and no step is working on it. */
export function appliedAndIdle(state: Pick<RowsState, 'applied' | 'step'>): boolean {
  return state.applied !== null && !BUSY_STEPS.includes(state.step);
}

/** The description of the "Theme updates" row. */
export function updatesDescription(state: RowsState): string {
  if (appliedAndIdle(state) && state.applied) {
    return state.committed
      ? `Updated to ${state.applied.to}. Undo stays until you publish.`
      : `The update to ${state.applied.to} is in the site, uncommitted, since it did not finish.`;
  }
  if (state.checking) return 'Checking...';
  if (state.checkError) return state.checkError;
  if (state.latest?.newer && state.theme) return `${state.theme.name} ${state.latest.latest} is out. Your posts and settings stay as they are.`;
  if (state.latest) return 'Up to date.';
  return 'Velk checks once a day when the site opens.';
}

/** The button of the "Theme updates" row. */
export function updatesButton(state: RowsState): RowButton {
  if (appliedAndIdle(state)) return { label: 'Undo update', action: 'undo' };
  if (state.latest?.newer) return { label: `Update to ${state.latest.latest}`, action: 'prepare' };
  return { label: 'Check now', action: 'check', disabled: state.checking };
}
