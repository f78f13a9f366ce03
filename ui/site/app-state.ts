// What the site's models read of the app: the open vault, what the workspace learned of the site behind it,
// the dev server's state, the open tabs and the status line. The workspace store hands its parts in as it is
// made, so these modules need not import it; without it (a model tested alone) no vault is open.
import type { Node, NoteMeta, ProjectInfo, SiteConfigPaths } from '../lib/records';

/** Where the dev server's address points until it announces a port. */
export const DEFAULT_DEV_URL = 'http://localhost:4321';

export interface AppState {
  vault: {
    /** The vault's content folder; null while none is open. */
    readonly contentRoot: string | null;
    readonly tree: readonly Node[];
    readonly notesIndex: NoteMeta[];
  };
  site: {
    /** What `detect_project` found for the open vault, or null. */
    project: ProjectInfo | null;
    readonly siteConfigs: SiteConfigPaths | null;
    /** The theme family project learning reported ("starlight", …), or null. */
    themeFamily: string | null;
  };
  /** The site's dev server as far as the interface knows. */
  dev: {
    devStatus: 'off' | 'starting' | 'running' | 'failed';
    devUrl: string;
    devError: string;
    devProgress: string;
  };
  tabs: { readonly list: readonly { readonly path: string; readonly dirty: boolean }[] };
  /** Shows `text` on the status line (and as a notice) for `ms` milliseconds. */
  setStatus(text: string, ms: number): void;
  /** The notes index's entry of the note at `path`. */
  noteMeta(path: string): NoteMeta | undefined;
  /** `path` relative to the open vault with "/" separators when it lies within it, else the path itself. */
  vaultRelative(path: string): string;
}

export const appState: AppState = {
  vault: { contentRoot: null, tree: [], notesIndex: [] },
  site: { project: null, siteConfigs: null, themeFamily: null },
  dev: { devStatus: 'off', devUrl: DEFAULT_DEV_URL, devError: '', devProgress: '' },
  tabs: { list: [] },
  setStatus: () => {},
  noteMeta: () => undefined,
  vaultRelative: (path) => path,
};
