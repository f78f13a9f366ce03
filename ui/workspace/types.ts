// Records the workspace store holds.

/** What an open tab shows. */
export type TabKind = 'note' | 'image' | 'pdf' | 'media' | 'text' | 'other' | (string & {});

/** One open tab; `missing` when its file vanished on disk, `saveFailed` when its last save failed. */
export interface Tab {
  path: string;
  name: string;
  dirty: boolean;
  kind: TabKind;
  missing?: boolean;
  saveFailed?: boolean;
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
}

/** A data collection of the site. */
export interface DataCollection {
  name: string;
  loader: string;
  enabled: boolean;
}

/** A section (sub-folder) of a content type on the dashboard. */
export interface DashSection {
  typeId: string;
  path: string;
}

/** The longest the back and forward histories grow. */
export const NAV_LIMIT = 50;
