// What the editor reads from and writes to the app's state and the settings: kept in one place so the
// editor's modules do not depend on how the app puts them together.
import { settingsStore } from '../settings/settings.svelte';
import { autosaveDelay } from './autosave';
import { editorHost, type EditorMode } from './host';
import type { ImageGridRules } from '../markdown/dialect/grid-rules';
import type { DialectFeature } from '../markdown/dialect/features';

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
    return editorHost.mode.editorMode;
  },
  set editorMode(mode: EditorMode) {
    editorHost.mode.editorMode = mode;
  },
  set sourceMode(on: boolean) {
    editorHost.mode.sourceMode = on;
  },
  set words(n: number) {
    editorHost.mode.words = n;
  },
  get contentRoot(): string | null {
    return editorHost.vault.contentRoot;
  },
  get activeTab(): string | null {
    return editorHost.activeTab();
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
    editorHost.setDirty(path, dirty);
  },
  setStatus(text: string, ms: number): void {
    editorHost.setStatus(text, ms);
  },
  get autosaveMs(): number {
    return autosaveDelay(settingsStore.values.autosaveMs);
  },
};

/** Whether the site renders `feature`: on unless the dialect says it does not. */
export function featureOn(dialect: DialectView | null, feature: DialectFeature): boolean {
  return dialect?.features?.[feature]?.renders !== false;
}
