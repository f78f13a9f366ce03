// The note services the editor carries in every note: spell checking, the context menu, link completion and
// the typing aids. What they need from the rest of the interface comes through hooks, so the editor does not
// import the screens built on it.
import type { Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { commands } from '../lib/commands';
import { settingsStore } from '../settings/settings.svelte';
import { brokenLinkMarks } from './broken-links';
import { editorContextMenu, type ContextHost } from './context-menu';
import { linkCompletion, type LinkTarget } from './link-completion';
import { checksSpelling } from './spell-locale';
import { spellcheckExtension } from './spellcheck';
import { typingAids } from './typing-aids';

export interface NoteServiceHooks {
  /** The pages a link written in a note of `fromFolder` can lead to. */
  linkTargets?: (fromFolder: string) => LinkTarget[];
  /** Whether a site-absolute address names no page of the site; null while the site's pages are unknown. */
  brokenSiteLink?: () => ((href: string) => boolean) | null;
  /** The context menu's host actions beyond opening an address. */
  contextHost?: () => ContextHost;
  /** Brings an image pasted into the editor into the active entry; without `file`, the clipboard is asked. */
  pasteImage?: (view: EditorView, file?: File) => void;
  /** The folder of the active note within the content root ("" at the root or with no note open). */
  activeFolder?: () => string;
}

export const noteServiceHooks: NoteServiceHooks = {};

function host(): ContextHost {
  return {
    openExternal: (url) => void commands.openUrl(url).catch(() => {}),
    ...noteServiceHooks.contextHost?.(),
  };
}

/** The marks on links that lead nowhere. */
export const noteLinkChecks = (): Extension => brokenLinkMarks({ brokenSiteLink: () => noteServiceHooks.brokenSiteLink?.() ?? null });

/** The spell checker, reading the setting and the note's language at each check. */
export const noteSpellcheck = (ref: { path: string }): Extension =>
  spellcheckExtension({ enabled: () => settingsStore.values.spellcheck && checksSpelling(ref.path) });

/** A pasted image file (after the typing aids had their say on a pasted address) goes to the image tools. */
const imagePaste = EditorView.domEventHandlers({
  paste(event, view) {
    const hook = noteServiceHooks.pasteImage;
    const data = event.clipboardData;
    if (!hook) return false;
    // WebKitGTK gives the paste event no data at all; the desktop's clipboard is asked instead, once the
    // webview's own paste has read it (two reads of one selection at once can stall the window).
    if (data && data.types.length === 0) {
      setTimeout(() => hook(view), 0);
      return false;
    }
    const file = [...(data?.files ?? [])].find((f) => f.type.startsWith('image/'));
    if (!file) return false;
    event.preventDefault();
    hook(view, file);
    return true;
  },
});

/** The context menu, link completion, typing aids and image paste. */
export const noteServices = (): Extension => [
  editorContextMenu(host),
  linkCompletion(() => noteServiceHooks.linkTargets?.(noteServiceHooks.activeFolder?.() ?? '') ?? []),
  typingAids(),
  imagePaste,
];
