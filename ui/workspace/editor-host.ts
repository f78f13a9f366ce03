// The app's answers to what the editor asks of it.
import { editorHost } from '../editor/host';
import { propertiesPanel } from './properties-panel';
import { siteChoices } from '../site/site-choices.svelte';
import { openFile } from './tabs';
import { workspace } from './workspace.svelte';

/** Hands the editor the app's state and services; called once as the interface starts, before any note is
 * shown. The store's parts are handed over whole, so what the editor reads of them stays live. */
export function installEditorHost(): void {
  Object.assign(editorHost, {
    vault: workspace.vault,
    site: workspace.site,
    mode: workspace.editor,
    panels: workspace.panels,
    activeTab: () => workspace.tabs.active,
    setDirty: (path: string, dirty: boolean) => {
      const tab = workspace.findTab(path);
      if (tab && tab.dirty !== dirty) tab.dirty = dirty;
    },
    setStatus: (text: string, ms: number) => workspace.setStatus(text, ms),
    vaultRelative: (path: string) => workspace.vaultRelative(path),
    mermaidRenderer: () => siteChoices.choices.mermaidRenderer,
    openFile: (path: string) => openFile(path),
    propertiesPanel,
  } satisfies Partial<typeof editorHost>);
}
