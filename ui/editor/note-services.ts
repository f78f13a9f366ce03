// The note services the editor carries in every note: spell checking and the context menu.
import type { Extension } from '@codemirror/state';
import { commands } from '../shell/commands';
import { settingsStore } from '../settings/settings.svelte';
import { editorContextMenu, type ContextHost } from './context-menu';
import { spellcheckExtension } from './spellcheck';

function host(): ContextHost {
  return {
    openExternal: (url) => void commands.openUrl(url).catch(() => {}),
  };
}

/** The spell checker, reading the setting at each check. */
export const noteSpellcheck = (): Extension => spellcheckExtension({ enabled: () => settingsStore.values.spellcheck });

/** The context menu and the other note services. */
export const noteServices = (): Extension => [editorContextMenu(host)];
