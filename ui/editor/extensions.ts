// The editor's extensions: the reconfigurable slots shared by all notes, the live extensions of a note, and
// the full sets for notes and for text files.
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { deleteMarkupBackward, insertNewlineContinueMarkup } from '@codemirror/lang-markdown';
import { foldGutter, foldKeymap, LanguageDescription } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { searchKeymap } from '@codemirror/search';
import { Compartment, EditorState, type Extension } from '@codemirror/state';
import {
  crosshairCursor,
  drawSelection,
  dropCursor,
  EditorView,
  type KeyBinding,
  keymap,
  placeholder,
  rectangularSelection,
  type ViewUpdate,
} from '@codemirror/view';
import { docRef, type DocRef } from './doc-ref';
import { editorHost } from './host';
import { blockNavigation, ruleBlocks, structureBlocks, trailingBlocks, typewriter } from './blocks';
import { toggleBold, toggleItalic } from './format/wrap';
import { findPanel } from './find-panel';
import { linkOpener } from './links';
import { noteLinkChecks, noteServices, noteSpellcheck } from './note-services';
import { foldMark, markdownFolding } from './live/folding';
import { lineClasses, presentationFor } from './live/lines';
import { externalLinkMarks, highlights, taskBoxClicks, taskBoxes, wikilinks } from './live/marks';
import { bullets, syntaxHiding } from './live/syntax-hiding';
import { unrenderedMarks } from './live/unrendered';
import { noteLanguage } from './markdown';
import { parseAhead } from './parse-ahead';
import { isMdxPath } from './mdx';
import { siteMdxExtensions } from './mdx/host';
import { type DialectView, type EditorMode, featureOn } from './store';
import { editorTheme } from './theme';

export { docRef, type DocRef };

/** Slots shared by every note, reconfigured when the mode or the site's dialect changes. Comments, link
 * checks and the spell checker fill theirs once they exist. */
export const slots = {
  readOnly: new Compartment(),
  comments: new Compartment(),
  unrendered: new Compartment(),
  linkChecks: new Compartment(),
  presentation: new Compartment(),
  spellcheck: new Compartment(),
};

/** The read-only slot's content for a mode: reading is read-only, not editable, and carries `cm-reading`. */
export function readOnlyFor(mode: EditorMode): Extension {
  if (mode !== 'reading') return [];
  return [EditorState.readOnly.of(true), EditorView.editable.of(false), EditorView.editorAttributes.of({ class: 'cm-reading' })];
}

/** The live extensions of a note, in their order; features the site does not render are left out. */
export function liveExtensions(ref: DocRef, dialect: DialectView | null): Extension[] {
  return [
    editorHost.propertiesPanel?.(ref) ?? [],
    blockNavigation,
    syntaxHiding,
    bullets,
    ruleBlocks,
    featureOn(dialect, 'wikilinks') ? wikilinks : [],
    externalLinkMarks,
    featureOn(dialect, 'highlights') ? highlights : [],
    taskBoxes,
    taskBoxClicks,
    structureBlocks(ref, dialect),
    trailingBlocks(ref, dialect),
  ];
}

const NOTE_DROPPED = new Set(['Ctrl-m', 'Shift-Mod-k', 'Mod-/', 'Alt-ArrowLeft', 'Alt-ArrowRight', 'Mod-Enter']);
const TEXT_DROPPED = new Set(['Ctrl-m', 'Shift-Mod-k', 'Alt-ArrowLeft', 'Alt-ArrowRight']);

function keyBindings(dropped: Set<string>, markdown: boolean): KeyBinding[] {
  return [
    ...(markdown
      ? [
          { key: 'Enter', run: insertNewlineContinueMarkup },
          { key: 'Backspace', run: deleteMarkupBackward },
          { key: 'Mod-b', run: toggleBold },
          { key: 'Mod-i', run: toggleItalic },
        ]
      : []),
    ...defaultKeymap.filter((b) => !b.key || !dropped.has(b.key)),
    ...historyKeymap.filter((b) => b.linux !== 'Ctrl-Shift-z'),
    ...searchKeymap.filter((b) => b.key !== 'Mod-f'),
    indentWithTab,
  ];
}

/** What every editor gets, notes and text files alike. */
function common(onChange: (update: ViewUpdate) => void): Extension[] {
  return [
    history(),
    drawSelection(),
    dropCursor(),
    EditorState.allowMultipleSelections.of(true),
    EditorView.clickAddsSelectionRange.of((event) => event.altKey),
    rectangularSelection({ eventFilter: (event) => event.altKey }),
    crosshairCursor({ key: 'Alt' }),
    EditorView.lineWrapping,
    editorTheme(),
    EditorView.contentAttributes.of({ spellcheck: 'false' }),
    findPanel,
    EditorView.updateListener.of((update) => {
      if (update.docChanged) onChange(update);
    }),
  ];
}

export interface NoteSetup {
  ref: DocRef;
  live: Compartment;
  mode: EditorMode;
  dialect: DialectView | null;
  onChange: (update: ViewUpdate) => void;
}

/** The extensions of a note (kind "markdown"). */
export function noteExtensions({ ref, live, mode, dialect, onChange }: NoteSetup): Extension[] {
  const shown = mode === 'source' ? 'source' : 'live';
  return [
    docRef.of(ref),
    live.of(shown === 'source' ? [] : liveExtensions(ref, dialect)),
    slots.presentation.of(presentationFor(shown)),
    slots.readOnly.of(readOnlyFor(mode)),
    slots.comments.of([]),
    slots.unrendered.of(unrenderedMarks(dialect)),
    slots.linkChecks.of(noteLinkChecks()),
    lineClasses,
    markdownFolding(),
    noteLanguage(),
    parseAhead,
    slots.spellcheck.of(noteSpellcheck(ref)),
    isMdxPath(ref.path) ? siteMdxExtensions(ref.path) : [],
    noteServices(),
    typewriter,
    linkOpener(ref),
    placeholder('Start writing…'),
    keymap.of(keyBindings(NOTE_DROPPED, true)),
    ...common(onChange),
  ];
}

/** The language slot of text files, filled once the language for the file's name has loaded. */
export const textLanguage = new Compartment();

/** The extensions of a text file (kind "text"): no live rendering. */
export function textExtensions(ref: DocRef, mode: EditorMode, onChange: (update: ViewUpdate) => void): Extension[] {
  return [
    docRef.of(ref),
    slots.readOnly.of(readOnlyFor(mode)),
    textLanguage.of([]),
    foldGutter({ markerDOM: foldMark }),
    keymap.of([...foldKeymap, ...keyBindings(TEXT_DROPPED, false)]),
    ...common(onChange),
  ];
}

/** The language of a text file by its name, loaded on demand; null when none is known. */
export async function languageForFile(path: string): Promise<Extension | null> {
  const name = path.split(/[\\/]/).pop() ?? path;
  const description = LanguageDescription.matchFilename(languages, name);
  if (!description) return null;
  try {
    return await description.load();
  } catch {
    return null;
  }
}
