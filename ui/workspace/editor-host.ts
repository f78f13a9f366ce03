// The app's answers to what the editor asks of it.
import { editorHost } from '../editor/host';
import { propertiesPanel } from './properties-panel';
import { openFile } from './tabs';

/** Hands the editor the app's services; called once as the interface starts, before any note is shown. */
export function installEditorHost(): void {
  editorHost.openFile = (path) => openFile(path);
  editorHost.propertiesPanel = propertiesPanel;
}
