// What the editor asks of the app built on it. The app hands its answers in once, as it starts, so the editor
// need not import the modules that give them; a view built without them (as in a test) goes without these
// services.
import type { Extension } from '@codemirror/state';
import type { DocRef } from './doc-ref';

export interface EditorHost {
  /** Opens the note at `path` in its tab; false when it could not be opened. */
  openFile?: (path: string) => Promise<boolean>;
  /** The properties panel of the note `ref` holds, first of the live extensions. */
  propertiesPanel?: (ref: DocRef) => Extension;
}

export const editorHost: EditorHost = {};
