// A plain text area standing in for the editor component, behind the same document lifecycle. It keeps one
// buffer per open document (its text and its saved copy, both with "\n" line ends), the file's line ends,
// the dirty marks of the tabs and the autosave timer.
import { settingsStore } from '../settings/settings.svelte';
import { pathKey } from '../shell/paths';
import { autosaveDelay, createAutosave } from '../workspace/autosave';
import { workspace } from '../workspace/workspace.svelte';
import type { TabKind } from '../workspace/types';

interface Doc {
  text: string;
  saved: string;
  kind: TabKind;
}

const docs = new Map<string, Doc>();
const crlfPaths = new Set<string>();
let area: HTMLTextAreaElement | null = null;
let viewPath: string | null = null;
const autosave = createAutosave(() => autosaveDelay(settingsStore.values.autosaveMs));

const lf = (text: string) => text.replace(/\r\n?/g, '\n');
const countWords = (text: string) => (text.match(/[\p{L}\p{N}][\p{L}\p{N}'’_-]*/gu) ?? []).length;

function keyOf(path: string): string | undefined {
  if (docs.has(path)) return path;
  const key = pathKey(path);
  for (const stored of docs.keys()) if (pathKey(stored) === key) return stored;
  return undefined;
}

function docOf(path: string): Doc | undefined {
  const key = keyOf(path);
  return key === undefined ? undefined : docs.get(key);
}

function noteLineEnds(path: string, diskText: string) {
  const first = diskText.indexOf('\n');
  if (first < 0) return;
  if (first > 0 && diskText[first - 1] === '\r') crlfPaths.add(path);
  else crlfPaths.delete(path);
}

function markTab(path: string) {
  const doc = docOf(path);
  const tab = workspace.findTab(path);
  if (doc && tab) tab.dirty = doc.text !== doc.saved;
}

function render() {
  if (!area) return;
  const doc = viewPath === null ? undefined : docs.get(viewPath);
  area.value = doc?.text ?? '';
  area.hidden = !doc;
  workspace.editor.words = doc ? countWords(doc.text) : 0;
}

function onInput() {
  if (!area || viewPath === null) return;
  const doc = docs.get(viewPath);
  if (!doc) return;
  doc.text = area.value;
  const dirty = doc.text !== doc.saved;
  markTab(viewPath);
  workspace.editor.words = countWords(doc.text);
  autosave.changed(viewPath, dirty);
}

/** Makes `container` hold the editor's text area and shows the active document. */
export function mountEditor(container: HTMLElement): () => void {
  if (!area) {
    area = document.createElement('textarea');
    area.className = 'cm-content vk-plain-editor';
    area.spellcheck = false;
    area.setAttribute('aria-label', 'Editor');
    area.addEventListener('input', onInput);
  }
  container.appendChild(area);
  if (viewPath === null && workspace.tabs.active && docOf(workspace.tabs.active)) viewPath = keyOf(workspace.tabs.active)!;
  render();
  return () => area?.remove();
}

/** Opens a document from its disk text (kept if it is open already) and shows it. */
export function openDocument(path: string, text: string, kind: TabKind = 'markdown'): void {
  if (!docOf(path)) {
    noteLineEnds(path, text);
    const clean = lf(text);
    docs.set(path, { text: clean, saved: clean, kind });
  }
  showDocument(path);
}

/** Shows an open document in the editor, saving the one leaving the view if it is dirty. */
export function showDocument(path: string): void {
  const key = keyOf(path);
  if (key === undefined) return;
  if (viewPath !== null && viewPath !== key) flushAutosave();
  viewPath = key;
  render();
}

/** Leaves the editor empty (a binary tab is shown), saving the document leaving the view if it is dirty. */
export function parkActiveDocument(): void {
  flushAutosave();
  viewPath = null;
  render();
}

export function closeDocument(path: string): void {
  const key = keyOf(path);
  if (key === undefined) return;
  autosave.cancel(key);
  docs.delete(key);
  crlfPaths.delete(key);
  if (viewPath === key) {
    viewPath = null;
    render();
  }
}

export function renameDocument(oldPath: string, newPath: string): void {
  const key = keyOf(oldPath);
  if (key === undefined) return;
  const doc = docs.get(key)!;
  docs.delete(key);
  docs.set(newPath, doc);
  if (crlfPaths.delete(key)) crlfPaths.add(newPath);
  if (viewPath === key) viewPath = newPath;
  if (autosave.pendingPath() === key) autosave.changed(newPath, true);
}

/** Drops every document (another vault is opened). */
export function resetEditor(): void {
  autosave.cancel();
  docs.clear();
  crlfPaths.clear();
  viewPath = null;
  render();
}

/** Takes an outside change into a clean document without an undo step; answers whether anything changed. */
export function reloadCleanDocument(path: string, diskText: string): boolean {
  const doc = docOf(path);
  if (!doc) return false;
  noteLineEnds(keyOf(path)!, diskText);
  const clean = lf(diskText);
  autosave.cancel(path);
  const changed = doc.text !== clean;
  doc.text = clean;
  doc.saved = clean;
  markTab(path);
  if (viewPath === keyOf(path)) render();
  return changed;
}

function replaceVisible(text: string) {
  if (!area) return;
  area.focus();
  area.select();
  // An edit through the page keeps the text area's own undo step; a plain assignment is the fallback.
  const undoable = typeof document.execCommand === 'function' && document.execCommand('insertText', false, text);
  if (!undoable || area.value !== text) area.value = text;
}

/** Reloads the active document from disk as an edit the user can undo; its saved copy becomes the disk text. */
export function reloadActiveDocument(path: string, diskText: string): void {
  const doc = docOf(path);
  if (!doc) return;
  noteLineEnds(keyOf(path)!, diskText);
  const clean = lf(diskText);
  doc.saved = clean;
  autosave.cancel(path);
  if (viewPath === keyOf(path)) replaceVisible(clean);
  doc.text = clean;
  markTab(path);
  if (viewPath === keyOf(path)) render();
}

/** Replaces the visible document's whole text as one edit; answers whether it did. */
export function replaceActiveText(path: string, text: string): boolean {
  const key = keyOf(path);
  if (key === undefined || key !== viewPath) return false;
  const doc = docs.get(key)!;
  if (doc.text === text) return false;
  replaceVisible(text);
  onInputFrom(text);
  return true;
}

function onInputFrom(text: string) {
  if (area) area.value = text;
  onInput();
}

/** Saves the visible document now if it differs from its saved copy. */
export function flushAutosave(): void {
  const pending = autosave.pendingPath();
  autosave.cancel();
  const path = viewPath ?? pending;
  if (path !== null && isDocumentDirty(path)) saveHandler(path);
}

let saveHandler: (path: string) => void = () => {};

/** Sets what a due autosave calls. */
export function setAutosaveHandler(save: (path: string) => void): void {
  saveHandler = save;
  autosave.setHandler(save);
}

export function cancelAutosave(path: string): void {
  autosave.cancel(path);
}

export const dirtyDocuments = (): string[] => [...docs].filter(([, d]) => d.text !== d.saved).map(([p]) => p);
export const isDocumentDirty = (path: string): boolean => {
  const doc = docOf(path);
  return !!doc && doc.text !== doc.saved;
};
export const hasDocument = (path: string): boolean => docOf(path) !== undefined;
export function markSaved(path: string, text: string): void {
  const doc = docOf(path);
  if (!doc) return;
  doc.saved = text;
  markTab(path);
}
export const savedText = (path: string): string | undefined => docOf(path)?.saved;
export const currentText = (path: string): string | undefined => docOf(path)?.text;
export const activeText = (): string | undefined => (viewPath === null ? undefined : docs.get(viewPath)?.text);
export const activePath = (): string | null => viewPath;

/** The text to write: "\r\n" line ends where the file had them. */
export function restoreLineEndings(path: string, text: string): string {
  const key = keyOf(path) ?? path;
  return crlfPaths.has(key) ? lf(text).replace(/\n/g, '\r\n') : text;
}

export function applyEditorMode(): void {}
export function toggleSourceFor(): void {}

export function focusEditor(): void {
  area?.focus();
}

export function insertAtSelection(text: string): void {
  if (!area || viewPath === null) return;
  area.setRangeText(text, area.selectionStart, area.selectionEnd, 'end');
  onInput();
  area.focus();
}
