// What MDX notes take from the workspace: the component catalogue, the status line and the builder.
import { EditorView } from '@codemirror/view';
import { site } from '../../frontmatter/site-model.svelte';
import { editorHost } from '../host';
import { componentCatalogue, type Component } from './catalogue';
import type { ChipPress } from './chips';
import { noteImportPath, parseTagForEdit, type TagEdit } from './edit';
import { mdxExtensions } from './index';

/** The occurrence the builder edits: where it is, the text expected there, and the tag read for editing. */
export interface ComponentEdit extends TagEdit {
  from: number;
  to: number;
  text: string;
}

let cached: { source: unknown; theme: string | null; list: Component[] } | null = null;

/** The open site's component catalogue. */
export function siteCatalogue(): Component[] {
  const source = editorHost.site.components;
  const theme = editorHost.site.themeFamily;
  if (!cached || cached.source !== source || cached.theme !== theme) {
    cached = { source, theme, list: componentCatalogue(source as Record<string, unknown>[], theme) };
  }
  return cached.list;
}

/** Opens the builder for a new insertion. */
export function openComponentBuilder(): void {
  editorHost.panels.componentEdit = null;
  editorHost.panels.componentBuilderOpen = true;
}

function editChip(_view: EditorView, press: ChipPress): void {
  const edit = parseTagForEdit(press.text, siteCatalogue());
  if (!edit) return;
  editorHost.panels.componentEdit = { ...edit, from: press.from, to: press.to, text: press.text } satisfies ComponentEdit;
  editorHost.panels.componentBuilderOpen = true;
}

/** The MDX extensions of the .mdx note at `notePath` in the app. */
export function siteMdxExtensions(notePath: string) {
  return mdxExtensions({
    catalogue: siteCatalogue,
    status: (text, ms) => editorHost.setStatus(text, ms),
    onChipPress: editChip,
    importPath: (component) => noteImportPath(component, notePath, site.projectRoot),
  });
}
