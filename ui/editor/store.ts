// What the editor reads from and writes to the workspace store and the settings: kept in one place so the
// editor's modules do not depend on how the store is put together.
import { settingsStore } from '../settings/settings.svelte';
import { autosaveDelay } from '../workspace/autosave';
import type { EditorMode } from '../workspace/types';
import type { ImageGridRules } from './images/grid-rules';
import type { DialectFeature } from '../markdown/dialect/features';
import { workspace } from '../workspace/workspace.svelte';

export type { EditorMode, DialectFeature };

interface DialectFeatureEntry {
  renders?: boolean | null;
  note?: string;
}

/** The dialect as the editor reads it: the features' `renders` and `note`, the site's diagram renderer and
 * its image-grid rules. */
export interface DialectView {
  features?: Partial<Record<DialectFeature, DialectFeatureEntry>>;
  mermaidRenderer?: 'pele' | 'mermaid' | 'merman';
  imageGrid?: ImageGridRules | null;
}

let siteDialect: DialectView | null = null;

export const store = {
  get editorMode(): EditorMode {
    return workspace.editor.editorMode;
  },
  set editorMode(mode: EditorMode) {
    workspace.editor.editorMode = mode;
  },
  set sourceMode(on: boolean) {
    workspace.editor.sourceMode = on;
  },
  set words(n: number) {
    workspace.editor.words = n;
  },
  get contentRoot(): string | null {
    return workspace.vault.contentRoot;
  },
  get activeTab(): string | null {
    return workspace.tabs.active;
  },
  /** The site's Markdown dialect with the user's corrections; null renders every feature. */
  get dialect(): DialectView | null {
    return siteDialect;
  },
  set dialect(dialect: DialectView | null) {
    siteDialect = dialect;
  },
  /** Mirrors a document's dirty state on its tab. */
  setDirty(path: string, dirty: boolean): void {
    const tab = workspace.findTab(path);
    if (tab && tab.dirty !== dirty) tab.dirty = dirty;
  },
  setStatus(text: string, ms: number): void {
    workspace.setStatus(text, ms);
  },
  get autosaveMs(): number {
    return autosaveDelay(settingsStore.values.autosaveMs);
  },
};

/** Whether the site renders `feature`: on unless the dialect says it does not. */
export function featureOn(dialect: DialectView | null, feature: DialectFeature): boolean {
  return dialect?.features?.[feature]?.renders !== false;
}
