// The Settings screen's own state: lost when it closes, so opening it again starts afresh.
import { getContext, setContext } from 'svelte';
import { SvelteSet } from 'svelte/reactivity';

export class ScreenState {
  /** The section shown when no search is active. */
  section = $state('style');
  /** The text of "Search settings". */
  search = $state('');
  /** Open groups of the Content section; only Collections at first. */
  openGroups = new SvelteSet<string>(['collections']);
  /** Content-type ids whose card, or whose advanced block, is open. */
  openCards = new SvelteSet<string>();
  openAdvanced = new SvelteSet<string>();
  /** Bumped when the settings are restored, so fields that keep their own text read the settings again. */
  restored = $state(0);

  get searching(): boolean {
    return this.search.trim() !== '';
  }
}

const KEY = Symbol('settings-screen');

export function provideScreen(state: ScreenState): ScreenState {
  return setContext(KEY, state);
}

/** The open screen's state; a section drawn outside the screen (in a test) gets a fresh one. */
export function screenState(): ScreenState {
  return getContext<ScreenState | undefined>(KEY) ?? new ScreenState();
}
