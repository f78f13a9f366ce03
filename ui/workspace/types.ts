// Records the workspace store holds.

/** What an open tab shows: an editable text kind, or a file shown by the viewer. */
export type TabKind = 'markdown' | 'text' | BinaryKind;

/** Kinds the viewer shows from the file's bytes rather than the editor. */
export type BinaryKind = 'image' | 'audio' | 'video' | 'pdf' | 'other';

/** One open tab; `missing` when its file vanished on disk, `displaced` when the folder at its path now leads to
 * another folder of the site or out of it (it is then saved only elsewhere), `saveFailed` when its last save
 * failed, `copyFailed` when its unsaved text could not be kept as a recovery copy either. */
export interface Tab {
  path: string;
  name: string;
  dirty: boolean;
  kind: TabKind;
  missing?: boolean;
  displaced?: 'elsewhere' | 'outside';
  saveFailed?: boolean;
  copyFailed?: boolean;
}

/** One step of the navigation history. */
export interface NavEntry {
  path: string;
  kind: TabKind;
}

/** An entry changed on disk while it had unsaved edits. */
export interface Conflict {
  path: string;
  name: string;
  mine: string;
  theirs: string;
  /** The stamp of the file `theirs` was read from: keeping mine writes over exactly that. */
  stamp?: string;
}

/** Why a recovery copy was kept. */
export type RecoveryReason = 'backup' | 'crashed' | 'save-failed';

/** A recovery copy of unsaved text, as the core keeps it. */
export interface RecoveryRecord {
  timestamp: string;
  originalPath: string;
  vault: string;
  content: string;
  fileName: string;
  reason: RecoveryReason | (string & {});
  /** The window (process) that kept the copy; the core sets it. Copies from before it was kept have none. */
  window?: string;
}

/** A recovery copy offered back, with the text its file holds now. */
export interface RecoveryOffer extends RecoveryRecord {
  disk: string;
}

/** How the editor shows the active entry. */
export type { EditorMode } from '../editor/host';

/** The tabs of the right panel. */
export type RightTab = 'outline' | 'links' | 'tags' | 'translations' | 'seo' | 'preview';

/** The longest the back and forward histories grow. */
export const NAV_LIMIT = 50;

/** Whether a tab of this kind is shown by the file viewer rather than the editor. */
export function isBinaryKind(kind: TabKind): kind is BinaryKind {
  return kind !== 'markdown' && kind !== 'text';
}
