// The editor component: one editor view moved between tabs, one editor state per open document, the saved
// copies that decide what is dirty, the autosave timer and the file forms (line ends, byte-order mark) to
// write back. The workspace actions read and write the files; this module holds the text in between.
import { tick } from 'svelte';
import { Compartment, EditorSelection, EditorState, type Text, Transaction } from '@codemirror/state';
import { EditorView, type ViewUpdate } from '@codemirror/view';
import { pathKey } from '../lib/paths';
import {
  type DocRef,
  languageForFile,
  liveExtensions,
  noteExtensions,
  readOnlyFor,
  slots,
  textExtensions,
  textLanguage,
} from './extensions';
import { noteServiceHooks } from './note-services';
import { presentationFor } from './live/lines';
import { textBytes } from './text-body';
import { changedRange } from './text-change';
import { unrenderedMarks } from './live/unrendered';
import { type DialectView, type EditorMode, store } from './store';
import { countDocWords, detectForm, diskText, editorText, type FileForm, initialCursor, minimalChange } from './text';
import { AUTOSAVE_MAX_WAIT_MS, BACKUP_IDLE_MS, BACKUP_MAX_WAIT_MS, createPacedTimer } from './autosave';

export type DocumentKind = 'markdown' | 'text';

let view: EditorView | null = null;
const documents = new Map<string, EditorState>();
const kinds = new Map<string, DocumentKind>();
/** Each document's saved copy: the text as read or written, or the document text that was written. */
const saved = new Map<string, string | Text>();
/** For each document, the stamp of its file as last read or written: what its next write expects on disk. */
const stamps = new Map<string, string>();
/** For each document whose saved copy is a text of the editor's known to be the file's bytes of its stamp, that
 * stamp: recovery copies of a long note hold only what changed since. */
const baseStamps = new Map<string, string>();
const sourceNotes = new Set<string>();
const fileForms = new Map<string, FileForm>();
const scrollSnapshots = new Map<string, { top: number; left: number }>();
const liveSlots = new Map<string, Compartment>();
const docRefs = new Map<string, DocRef>();
const shownBefore = new Set<string>();
let activeDocPath: string | null = null;
let viewPath: string | null = null;

let saveHandler: ((path: string) => void) | null = null;
let backupHandler: ((path: string) => void) | null = null;
const autosave = createPacedTimer({
  idle: () => store.autosaveMs,
  maxWait: () => AUTOSAVE_MAX_WAIT_MS,
  run: (path) => saveHandler?.(path),
});
const backup = createPacedTimer({
  idle: () => BACKUP_IDLE_MS,
  maxWait: () => BACKUP_MAX_WAIT_MS,
  run: (path) => backupHandler?.(path),
});
let wordTimer: ReturnType<typeof setTimeout> | null = null;

/** The key under which `path` is stored: itself, or a stored key naming the same file. */
function keyOf(path: string): string | null {
  if (documents.has(path)) return path;
  const wanted = pathKey(path);
  for (const key of documents.keys()) if (pathKey(key) === wanted) return key;
  return null;
}

function isView(path: string): boolean {
  return viewPath !== null && view !== null && pathKey(viewPath) === pathKey(path);
}

/** The document's current state: the view's while it shows it. */
function stateOf(path: string): EditorState | null {
  const key = keyOf(path);
  if (key === null) return null;
  return isView(key) ? view!.state : documents.get(key)!;
}

// ---- words ----------------------------------------------------------------------------------------------

const WORD_DELAY = 250;

/** Recounts the words of the shown document; `soon` waits for a pause in typing (long notes take a while). */
function recountWords(soon = false): void {
  if (wordTimer) clearTimeout(wordTimer);
  wordTimer = null;
  const count = () => {
    wordTimer = null;
    const path = activeDocPath;
    const state = path ? stateOf(path) : null;
    store.words = state && kinds.get(keyOf(path!)!) === 'markdown' ? countDocWords(state.doc) : 0;
  };
  if (soon) wordTimer = setTimeout(count, WORD_DELAY);
  else count();
}

// ---- autosave -------------------------------------------------------------------------------------------

/** Registers what saves a document when its autosave timer fires (the workspace's quiet save). */
export function setAutosaveHandler(handler: ((path: string) => void) | null): void {
  saveHandler = handler;
}

/** Registers what keeps a recovery copy of a document with unsaved text (shortly after each change, and every
 * few seconds while changes keep coming). */
export function setBackupHandler(handler: ((path: string) => void) | null): void {
  backupHandler = handler;
}

/** Cancels a pending autosave for `path`. */
export function cancelAutosave(path: string): void {
  autosave.cancel(path);
}

function cancelAnyAutosave(): void {
  autosave.cancel();
}

/** Cancels the timer and saves the shown document now if it differs from its saved copy. */
export function flushAutosave(): void {
  backup.flush();
  cancelAnyAutosave();
  if (viewPath && isDocumentDirty(viewPath)) saveHandler?.(viewPath);
}

function changed(path: string, update: ViewUpdate): void {
  if (!isView(path) || update.view !== view) return;
  const dirty = differs(update.state, saved.get(path) ?? '');
  store.setDirty(path, dirty);
  recountWords(true);
  autosave.changed(path, dirty);
  backup.changed(path, dirty);
}

// ---- states ---------------------------------------------------------------------------------------------

function modeFor(path: string): EditorMode {
  if (store.editorMode === 'reading') return 'reading';
  return sourceNotes.has(path) ? 'source' : 'live';
}

function createState(path: string, text: string, kind: DocumentKind, cursor: number): EditorState {
  const ref: DocRef = { path };
  docRefs.set(path, ref);
  const onChange = (update: ViewUpdate) => changed(ref.path, update);
  const mode = modeFor(path);
  let extensions;
  if (kind === 'markdown') {
    const live = new Compartment();
    liveSlots.set(path, live);
    extensions = noteExtensions({ ref, live, mode, dialect: store.dialect, onChange });
  } else {
    extensions = textExtensions(ref, mode, onChange);
    void languageForFile(path).then((language) => {
      const key = keyOf(ref.path);
      if (!language || key === null) return;
      const effects = textLanguage.reconfigure(language);
      if (isView(key)) view!.dispatch({ effects });
      else documents.set(key, documents.get(key)!.update({ effects }).state);
    });
  }
  return EditorState.create({ doc: text, selection: EditorSelection.cursor(cursor), extensions });
}

function clampedSelection(state: EditorState): EditorState {
  const len = state.doc.length;
  if (state.selection.ranges.every((r) => r.to <= len)) return state;
  const selection = EditorSelection.create(
    state.selection.ranges.map((r) => EditorSelection.range(Math.min(r.anchor, len), Math.min(r.head, len))),
    state.selection.mainIndex,
  );
  return state.update({ selection }).state;
}

/** Keeps the view's state and scroll position for the document it shows. */
function storeViewState(): void {
  if (!view || !viewPath) return;
  const key = keyOf(viewPath);
  if (key === null) return;
  documents.set(key, clampedSelection(view.state));
  scrollSnapshots.set(key, { top: view.scrollDOM.scrollTop, left: view.scrollDOM.scrollLeft });
}

// ---- lifecycle ------------------------------------------------------------------------------------------

/** Creates the view in `container`, or moves the existing one there, then shows the active document. */
export function mountEditor(container: HTMLElement): EditorView {
  if (!view) {
    const ref: DocRef = { path: '' };
    const live = new Compartment();
    view = new EditorView({
      parent: container,
      state: EditorState.create({
        extensions: noteExtensions({ ref, live, mode: 'live', dialect: store.dialect, onChange: () => {} }),
      }),
    });
    view.scrollDOM.addEventListener('scroll', recordScroll, { passive: true });
  } else if (view.dom.parentElement !== container) {
    container.appendChild(view.dom);
  }
  const target = activeDocPath ?? (store.activeTab && keyOf(store.activeTab));
  if (target && keyOf(target) !== null) {
    viewPath = null;
    showDocument(target);
  }
  return view;
}

let scrollFrame = 0;
/** Records the scroll position at most once per frame while the view scrolls. */
function recordScroll(): void {
  if (scrollFrame) return;
  scrollFrame = requestAnimationFrame(() => {
    scrollFrame = 0;
    if (view && viewPath) scrollSnapshots.set(viewPath, { top: view.scrollDOM.scrollTop, left: view.scrollDOM.scrollLeft });
  });
}

/** Opens a document (once) and shows it. The text may have "\r\n" line ends and a byte-order mark; the
 * editor holds it without them and gives them back on save. `stamp` is that of the file's bytes `text` came
 * from. */
export function openDocument(
  path: string, text: string, kind: DocumentKind = 'markdown', stamp?: string | null, show: ShowOptions = {},
): void {
  if (keyOf(path) === null) {
    fileForms.set(path, detectForm(text, fileForms.get(path)));
    const clean = editorText(text);
    kinds.set(path, kind);
    const state = createState(path, clean, kind, initialCursor(clean, kind === 'markdown'));
    documents.set(path, state);
    if (stamp) setDiskStamp(path, stamp);
    if (!saved.has(path)) keepSaved(path, stamp ? state.doc : clean, stamp);
  }
  showDocument(path, show);
}

/** How a document is shown: `focus: false` leaves the focus where it is (a dialog took it while the file was read). */
export interface ShowOptions {
  focus?: boolean;
}

/** Makes a document the visible one (putting its state into the view), in its mode, and focuses the editor. */
export function showDocument(path: string, { focus = true }: ShowOptions = {}): void {
  const key = keyOf(path);
  if (key === null) return;
  if (view && viewPath && !isView(key)) {
    flushAutosave();
    storeViewState();
  }
  activeDocPath = key;
  if (!view) {
    recountWords();
    return;
  }
  let mode: EditorMode = store.editorMode;
  if (mode === 'reading') sourceNotes.delete(key);
  else if (sourceNotes.has(key)) mode = 'source';
  else if (mode === 'source') mode = 'live';
  store.editorMode = mode;
  store.sourceMode = mode === 'source';
  if (!isView(key)) {
    view.setState(clampedSelection(documents.get(key)!));
    viewPath = key;
  }
  view.dispatch({ effects: modeEffects(key, mode) });
  if (focus) view.focus();
  const snapshot = scrollSnapshots.get(key);
  if (snapshot) {
    view.scrollDOM.scrollTop = snapshot.top;
    view.scrollDOM.scrollLeft = snapshot.left;
  } else if (!shownBefore.has(key)) {
    view.scrollDOM.scrollTop = 0;
    view.dispatch({ effects: EditorView.scrollIntoView(view.state.selection.main.head, { y: 'nearest', yMargin: 48 }) });
  }
  shownBefore.add(key);
  recountWords();
}

/** The reconfigurations that put a document into `mode`. */
function modeEffects(key: string, mode: EditorMode) {
  const live = liveSlots.get(key);
  const effects = [slots.readOnly.reconfigure(readOnlyFor(mode))];
  if (kinds.get(key) === 'markdown') {
    const dialect = store.dialect;
    effects.push(
      slots.presentation.reconfigure(presentationFor(mode === 'source' ? 'source' : 'live')),
      slots.unrendered.reconfigure(unrenderedMarks(dialect)),
    );
    if (live) effects.push(live.reconfigure(mode === 'source' ? [] : liveExtensions(docRefs.get(key)!, dialect)));
  }
  return effects;
}

/** Leaves the editor for a tab it does not show: saves what is pending and keeps the view's state. */
export function parkActiveDocument(): void {
  flushAutosave();
  storeViewState();
}

/** Forgets a document. */
export function closeDocument(path: string): void {
  cancelAutosave(path);
  const key = keyOf(path) ?? path;
  for (const map of [documents, kinds, saved, stamps, baseStamps, fileForms, scrollSnapshots, liveSlots, docRefs] as Map<string, unknown>[]) {
    map.delete(key);
  }
  sourceNotes.delete(key);
  shownBefore.delete(key);
  if (viewPath && pathKey(viewPath) === pathKey(key)) viewPath = null;
  if (activeDocPath && pathKey(activeDocPath) === pathKey(key)) activeDocPath = null;
}

/** Moves everything held for `oldPath` to `newPath`. */
export function renameDocument(oldPath: string, newPath: string): void {
  const from = keyOf(oldPath);
  if (from === null) return;
  for (const map of [documents, kinds, saved, stamps, baseStamps, fileForms, scrollSnapshots, liveSlots, docRefs] as Map<string, unknown>[]) {
    if (map.has(from)) {
      const value = map.get(from);
      map.delete(from);
      map.set(newPath, value);
    }
  }
  for (const set of [sourceNotes, shownBefore]) {
    if (set.delete(from)) set.add(newPath);
  }
  const ref = docRefs.get(newPath);
  if (ref) ref.path = newPath;
  autosave.rename(from, newPath);
  backup.rename(from, newPath);
  if (viewPath === from) viewPath = newPath;
  if (activeDocPath === from) activeDocPath = newPath;
}

/** Drops every document and timer and empties the view (another vault is opening). */
export function resetEditor(): void {
  cancelAnyAutosave();
  backup.cancel();
  if (wordTimer) clearTimeout(wordTimer);
  for (const container of [documents, kinds, saved, stamps, baseStamps, fileForms, scrollSnapshots, liveSlots, docRefs, sourceNotes, shownBefore]) {
    container.clear();
  }
  activeDocPath = null;
  viewPath = null;
  if (view) {
    const ref: DocRef = { path: '' };
    view.setState(
      EditorState.create({
        extensions: noteExtensions({ ref, live: new Compartment(), mode: 'live', dialect: store.dialect, onChange: () => {} }),
      }),
    );
  }
  store.words = 0;
}

/** Applies `next` to a document's text as the smallest change. */
function applyText(key: string, next: string, options: { undoable: boolean; userEvent?: string }): boolean {
  const state = stateOf(key)!;
  const change = minimalChange(state.doc.toString(), next);
  if (!change) return false;
  const spec = {
    changes: change,
    annotations: options.undoable ? [] : [Transaction.addToHistory.of(false)],
    userEvent: options.userEvent,
  };
  if (isView(key)) view!.dispatch(spec);
  else documents.set(key, state.update(spec).state);
  return true;
}

/** Takes the disk text of a clean document that changed on disk, outside the undo history. Returns whether
 * anything changed. */
export function reloadCleanDocument(path: string, diskTextNow: string): boolean {
  const key = keyOf(path);
  if (key === null) return false;
  fileForms.set(key, detectForm(diskTextNow, fileForms.get(key)));
  const next = editorText(diskTextNow);
  const didChange = applyText(key, next, { undoable: false });
  keepSaved(key, next);
  cancelAutosave(key);
  store.setDirty(key, false);
  if (activeDocPath === key) recountWords();
  return didChange;
}

/** Reloads the active document from disk as an edit that can be undone. */
export function reloadActiveDocument(path: string, diskTextNow: string): void {
  const key = keyOf(path);
  if (key === null) return;
  fileForms.set(key, detectForm(diskTextNow, fileForms.get(key)));
  const next = editorText(diskTextNow);
  keepSaved(key, next);
  applyText(key, next, { undoable: true, userEvent: 'reload' });
  cancelAutosave(key);
  store.setDirty(key, isDocumentDirty(key));
}

/** Applies `edit` to a document's text while the editor shows another one (a properties field written as its
 * tab was left): an edit that can be undone there, saved as the editor's own edits are unless `save` is false
 * (the caller is saving it already). */
export function editParkedDocument(path: string, edit: (text: string) => string | null, { save = true } = {}): void {
  const key = keyOf(path);
  if (key === null) return;
  const next = edit(stateOf(key)!.doc.toString());
  if (next === null || !applyText(key, next, { undoable: true, userEvent: 'input.frontmatter' })) return;
  const dirty = isDocumentDirty(key);
  store.setDirty(key, dirty);
  if (dirty && save) saveHandler?.(key);
}

/** Replaces the whole text of the visible document when it differs. */
export function replaceActiveText(path: string, text: string): boolean {
  if (!isView(path)) return false;
  const change = minimalChange(view!.state.doc.toString(), editorText(text));
  if (!change) return false;
  view!.dispatch({ changes: change, userEvent: 'input.replace' });
  return true;
}

// ---- queries --------------------------------------------------------------------------------------------

/** The paths whose text differs from their saved copy. */
export function dirtyDocuments(): string[] {
  return [...documents.keys()].filter((path) => isDocumentDirty(path));
}

export function isDocumentDirty(path: string): boolean {
  const key = keyOf(path);
  if (key === null) return false;
  return differs(stateOf(key)!, saved.get(key) ?? '');
}

/** For a document's text found equal to a saved copy, that copy: asked again about the same two, the answer
 * needs no comparison of a long note's whole text. */
const equalTo = new WeakMap<Text, string>();

/** Whether a state's text differs from its saved copy. The length decides most keystrokes in long notes
 * cheaply; a copy that is the document text itself needs no comparison at all. */
function differs(state: EditorState, copy: string | Text): boolean {
  if (typeof copy !== 'string') return state.doc !== copy && (state.doc.length !== copy.length || !state.doc.eq(copy));
  if (equalTo.get(state.doc) === copy) return false;
  if (state.doc.length !== copy.length) return true;
  const same = state.doc.toString() === copy;
  if (same) equalTo.set(state.doc, copy);
  return !same;
}

/** Records a saved copy. A document text recorded with the stamp the document holds, the stamp of the very
 * bytes that text was read from or written as, becomes the base of recovery copies; any other copy ends it. */
function keepSaved(key: string, copy: string | Text, stamp?: string | null): void {
  saved.set(key, copy);
  if (stamp && typeof copy !== 'string' && stamps.get(key) === stamp) baseStamps.set(key, stamp);
  else baseStamps.delete(key);
}

/** Records the saved copy: a text as written (any line ends), or the document text that was written, with the
 * stamp that write answered when there is one. */
export function markSaved(path: string, text: string | Text, stamp?: string | null): void {
  const key = keyOf(path) ?? path;
  keepSaved(key, typeof text === 'string' ? editorText(text) : text, stamp);
  if (keyOf(key) !== null) store.setDirty(key, isDocumentDirty(key));
}

/** Whether a document is open for `path`. */
export function hasDocument(path: string): boolean {
  return keyOf(path) !== null;
}

/** The stamp of a document's file as last read or written, if one is known. */
export function diskStamp(path: string): string | undefined {
  return stamps.get(keyOf(path) ?? path);
}

/** Records the stamp of the file a document's saved copy now matches. */
export function setDiskStamp(path: string, stamp: string | null | undefined): void {
  const key = keyOf(path) ?? path;
  if (stamp) stamps.set(key, stamp);
  else stamps.delete(key);
  if (baseStamps.get(key) !== stamp) baseStamps.delete(key);
}

/** Below this length a recovery copy or a save holds the whole text: it is cheap to send. */
export const CHANGED_COPY_MIN = 128 * 1024;

/** The one range in which `doc` differs from a long document's saved copy, with the stamp of the file's bytes
 * that copy is. Null when the whole text should go: a short document, one whose saved copy is not known to be
 * a file's bytes, or one that differs too widely. */
function changeSinceSaved(key: string, doc: Text): { base: string; from: number; to: number; insert: string } | null {
  const base = baseStamps.get(key);
  const copy = saved.get(key);
  if (!base || copy === undefined || typeof copy === 'string' || doc.length < CHANGED_COPY_MIN) return null;
  const change = changedRange(copy, doc);
  if (!change || change.insert.length > doc.length / 2) return null;
  return { base, ...change };
}

/** What a recovery copy of a long document needs to hold: the one range that differs from its saved copy, and
 * the stamp of the file's bytes that copy is; null when the whole text should go. */
export function recoveryChange(path: string): { base: string; from: number; to: number; insert: string } | null {
  const key = keyOf(path);
  return key === null ? null : changeSinceSaved(key, stateOf(key)!.doc);
}

/** What a save of a long document's text `doc` needs to send: the one range that differs from the saved copy,
 * which must be the file's bytes of the stamp the write expects, and the file's form to write it in. Null
 * when the whole text should go. */
export function savedChange(path: string, doc: Text): ({ from: number; to: number; insert: string } & FileForm) | null {
  const key = keyOf(path);
  const change = key === null ? null : changeSinceSaved(key, doc);
  if (!change || change.base !== stamps.get(key!)) return null;
  const { base: _, ...range } = change;
  return { ...range, ...(fileForms.get(key!) ?? { crlf: false, bom: false }) };
}

export function savedText(path: string): string | undefined {
  const key = keyOf(path);
  const copy = key === null ? saved.get(path) : saved.get(key);
  return copy === undefined || typeof copy === 'string' ? copy : copy.toString();
}

export function currentText(path: string): string | undefined {
  return stateOf(path)?.doc.toString();
}

/** The document's text as CodeMirror holds it: the same object for as long as the text does not change. */
export function currentDoc(path: string): Text | undefined {
  return stateOf(path)?.doc;
}

/** The text of the shown document. */
export function activeText(): string | undefined {
  return activeDocPath ? currentText(activeDocPath) : undefined;
}

/** The document the workspace shows. */
export function activePath(): string | null {
  return activeDocPath;
}

/** The text to write for a document: its file's line ends and byte-order mark put back. */
export function restoreLineEndings(path: string, text: string): string {
  const key = keyOf(path) ?? path;
  return diskText(text, fileForms.get(key) ?? { crlf: false, bom: false });
}

/** The bytes to write for a document's text `doc`, in its file's form, built between other work. */
export function fileBytes(path: string, doc: Text): Promise<Uint8Array> {
  const key = keyOf(path) ?? path;
  return textBytes(doc, fileForms.get(key) ?? { crlf: false, bom: false });
}

// ---- modes ----------------------------------------------------------------------------------------------

/** Sets the editor mode; "source" is remembered for the note. */
export function applyEditorMode(mode: EditorMode, path: string | null = activeDocPath): void {
  store.editorMode = mode;
  store.sourceMode = mode === 'source';
  const key = path ? keyOf(path) : null;
  if (key === null) return;
  if (mode === 'source') sourceNotes.add(key);
  else sourceNotes.delete(key);
  const effects = modeEffects(key, mode);
  if (isView(key)) view!.dispatch({ effects });
  else documents.set(key, documents.get(key)!.update({ effects }).state);
}

/** Switches a note between source and live. */
export function toggleSourceFor(path: string | null = activeDocPath): void {
  if (!path) return;
  const key = keyOf(path);
  const inSource = key !== null && sourceNotes.has(key) && store.editorMode === 'source';
  applyEditorMode(inSource ? 'live' : 'source', path);
}

/** Takes the site's Markdown dialect (null: every feature rendered) and redraws every note for it. */
export function setSiteDialect(dialect: DialectView | null): void {
  store.dialect = dialect;
  refreshLiveExtensions();
}

/** Reconfigures the live extensions and unrendered marks after the site's dialect changed. */
export function refreshLiveExtensions(): void {
  if (!viewPath || !view) return;
  view!.dispatch({ effects: modeEffects(viewPath, store.editorMode) });
  for (const key of documents.keys()) {
    if (!isView(key)) documents.set(key, documents.get(key)!.update({ effects: modeEffects(key, modeFor(key)) }).state);
  }
}

// ---- editing operations ---------------------------------------------------------------------------------

/** The editor view, once mounted. */
export function editorView(): EditorView | null {
  return view;
}

export function focusEditor(): void {
  if (!view) return;
  view.focus();
  if (view.hasFocus) return;
  // The pane may be shown only by the update that made this entry active; focus once it is drawn, unless
  // something else has taken the focus meanwhile.
  const before = document.activeElement;
  void tick().then(() => {
    if (view && !view.hasFocus && document.activeElement === before) view.focus();
  });
}

/** The main selection's text. */
export function selectedText(): string {
  if (!view) return '';
  const { from, to } = view.state.selection.main;
  return view.state.sliceDoc(from, to);
}

/** Replaces the selection with `text` and focuses the editor. */
export function insertAtSelection(text: string): void {
  if (!view) return;
  view.dispatch(view.state.replaceSelection(text), { userEvent: 'input', scrollIntoView: true });
  view.focus();
}

/** "Insert link": "[selection]()" with the cursor in the parentheses, or "[]()" with it in the brackets. */
export function insertLinkMarkup(): void {
  if (!view || view.state.readOnly) return;
  const { from, to } = view.state.selection.main;
  const selected = view.state.sliceDoc(from, to);
  const insert = `[${selected}]()`;
  const cursor = selected ? from + insert.length - 1 : from + 1;
  view.dispatch({ changes: { from, to, insert }, selection: { anchor: cursor }, userEvent: 'input', scrollIntoView: true });
  view.focus();
}

/** Selects `offset`, scrolls it to the top with a margin and focuses the editor. */
export function revealPosition(offset: number): void {
  if (!view) return;
  const pos = Math.max(0, Math.min(offset, view.state.doc.length));
  view.dispatch({ selection: { anchor: pos }, effects: EditorView.scrollIntoView(pos, { y: 'start', yMargin: 48 }) });
  view.focus();
}

/** Goes to the start of line `n`, clamped to the first and last line. */
export function goToLine(n: number): void {
  if (!view) return;
  const line = Math.max(1, Math.min(Math.round(n), view.state.doc.lines));
  revealPosition(view.state.doc.line(line).from);
}

/** Whether the active document is a note, and whether it is MDX. */
export function isMarkdownActive(): boolean {
  return activeDocPath !== null && kinds.get(activeDocPath) === 'markdown';
}

export function isMdxActive(): boolean {
  return activeDocPath !== null && /\.mdx$/i.test(activeDocPath);
}

/** The active note's folder relative to the content root ("" at the top). */
export function activeNoteFolder(): string {
  const root = store.contentRoot;
  if (!activeDocPath || !root) return '';
  const rel = activeDocPath.replace(/\\/g, '/');
  const base = root.replace(/\\/g, '/').replace(/\/+$/, '');
  if (!rel.startsWith(`${base}/`)) return '';
  const inner = rel.slice(base.length + 1);
  return inner.includes('/') ? inner.slice(0, inner.lastIndexOf('/')) : '';
}

// Link completion offers the pages as seen from the active note's folder.
noteServiceHooks.activeFolder = activeNoteFolder;
