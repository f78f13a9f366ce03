// What the editor asks of the app built on it. The app hands its answers in once, as it starts, so the editor
// need not import the modules that give them; a view built without them (as in a test) sees no vault, no
// site and no tabs, and its status messages go nowhere.
import type { Extension } from '@codemirror/state';
import type { ComponentInfo, Node, NoteMeta } from '../lib/records';
import type { DocRef } from './doc-ref';

/** How the note in view is shown: drawn as it reads, as its Markdown, or read only. */
export type EditorMode = 'live' | 'source' | 'reading';

/** The open vault as the editor reads it. */
export interface VaultView {
  /** The vault's content folder; null while none is open. */
  readonly contentRoot: string | null;
  /** The vault's own listing. */
  readonly tree: readonly Node[];
  readonly notesIndex: readonly NoteMeta[];
}

/** The site behind the vault: its theme family ("starlight", …) and the components found in it. */
export interface SiteView {
  readonly themeFamily: string | null;
  readonly components: readonly ComponentInfo[];
}

/** The app's state of the editor: how notes are shown and the word count of the one in view. */
export interface ModeView {
  editorMode: EditorMode;
  sourceMode: boolean;
  words: number;
}

/** The app's panels the editor reads or opens: zen mode, and the component builder of MDX notes with the
 * occurrence it edits (null for a new insertion). */
export interface PanelsView {
  readonly zen: boolean;
  componentBuilderOpen: boolean;
  componentEdit: unknown;
}

export interface EditorHost {
  vault: VaultView;
  site: SiteView;
  mode: ModeView;
  panels: PanelsView;
  /** The path of the active tab, or null. */
  activeTab: () => string | null;
  /** Marks the tab of the note at `path` dirty or clean. */
  setDirty: (path: string, dirty: boolean) => void;
  /** Shows `text` on the status line for `ms` milliseconds. */
  setStatus: (text: string, ms: number) => void;
  /** `path` relative to the open vault with "/" separators when it lies within it, else the path itself. */
  vaultRelative: (path: string) => string;
  /** The diagram renderer the site's choices name, if they name one. */
  mermaidRenderer: () => 'pele' | 'mermaid' | 'merman' | undefined;
  /** Opens the note at `path` in its tab; false when it could not be opened. */
  openFile?: (path: string) => Promise<boolean>;
  /** The properties panel of the note `ref` holds, first of the live extensions. */
  propertiesPanel?: (ref: DocRef) => Extension;
}

export const editorHost: EditorHost = {
  vault: { contentRoot: null, tree: [], notesIndex: [] },
  site: { themeFamily: null, components: [] },
  mode: { editorMode: 'live', sourceMode: false, words: 0 },
  panels: { zen: false, componentBuilderOpen: false, componentEdit: null },
  activeTab: () => null,
  setDirty: () => {},
  setStatus: () => {},
  vaultRelative: (path) => path,
  mermaidRenderer: () => undefined,
};
