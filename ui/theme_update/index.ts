// Theme updates of the open site: the store and its actions.
export {
  themeUpdate, refreshTheme, checkTheme, checkThemeOnOpen, prepareThemeUpdate, applyThemeUpdate, undoThemeUpdate,
  resetThemeUpdate, forgetThemeUndo, keepFailedThemeUpdate, closeThemeUpdate,
} from './store.svelte';
