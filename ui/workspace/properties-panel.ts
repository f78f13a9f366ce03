// The properties panel as the app's editor uses it: the context of the note the editor state belongs to, the
// reading-mode setting, and a redraw whenever the site model changes.
import { ViewPlugin } from '@codemirror/view';
import { activePath, editParkedDocument } from '../editor/documents';
import { replaceEntries } from '../frontmatter/note';
import { settingsStore } from '../settings/settings.svelte';
import { onSiteModelChange } from '../frontmatter/site-model.svelte';
import { appContext } from './panel-context';
import { frontmatterPanel, refreshPanels } from '../frontmatter/properties/panel';

const redraws = ViewPlugin.define((view) => {
  const stop = onSiteModelChange(() => queueMicrotask(() => view.dispatch({ effects: refreshPanels.of(null) })));
  return { destroy: stop };
});

/** The panel for the note whose path `ref` holds (the path follows a rename in place). */
export function propertiesPanel(ref: { path: string }) {
  return [
    frontmatterPanel({
      getContext: () => appContext(ref),
      hideInReading: () => settingsStore.values.hideFrontmatterInReadingView,
      owner: {
        isCurrent: () => activePath() === ref.path,
        writeParked: (entries) =>
          editParkedDocument(ref.path, (text) => {
            const edit = replaceEntries(text, entries);
            if (!edit.ok || !edit.change) return null;
            return text.slice(0, edit.change.from) + edit.change.insert + text.slice(edit.change.to);
          }),
      },
    }),
    redraws,
  ];
}
