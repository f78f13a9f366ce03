// The value editors of the properties panel, one per property type: text, lists (with tags and aliases),
// number, checkbox, date and date-and-time, a mapping as a tree (mapping-editor.ts), and the read-only view of
// a mismatched value.
import type { PanelContext } from './context';
import { stopInputKeys } from './input-keys';
import { holdsCollections, isMapping, jsonEditor, jsonItemsEditor, mappingEditor, type TreeActions } from './mapping-editor';
import { COMMIT_PENDING } from './pending';
import { attachSuggestions, filterSuggestions } from './suggest';
import { cleanTag, hasTime, isPickableDate, keepDateForm, listHas, type PropertyType } from './types';

/** What an editor knows of its row. */
export interface RowModel {
  key: string;
  value: unknown;
  type: PropertyType;
  mismatch: boolean;
  readOnly: boolean;
}

/** What an editor may do. */
export interface EditorActions {
  ctx: PanelContext;
  set: (value: unknown) => void;
  notice: (text: string) => void;
  takeImages: (files: File[], path?: string) => void | Promise<void>;
  focusRow: () => void;
}

const FLASH_MS = 2000;
const WEB_ADDRESS = /\bhttps?:\/\/[^\s<>"'\])]+/g;
const WIKILINK = /\[\[[^\]\n]+\]\]/g;

function imageFiles(event: ClipboardEvent): File[] {
  return [...(event.clipboardData?.files ?? [])].filter((f) => f.type.startsWith('image/'));
}

/** The editor for a row's value. */
export function valueEditor(model: RowModel, actions: EditorActions): HTMLElement {
  const { value } = model;
  if (model.mismatch) return readOnlyValue(value, true);
  if (isMapping(value)) return mappingEditor(value, model.readOnly, treeActions(actions));
  if (Array.isArray(value) && holdsCollections(value)) {
    return value.every(isMapping)
      ? jsonItemsEditor(value, model.readOnly, treeActions(actions))
      : jsonEditor(value, model.readOnly, treeActions(actions));
  }
  switch (model.type) {
    case 'checkbox': return checkboxEditor(model, actions);
    case 'number': return numberEditor(model, actions);
    case 'multitext': case 'tags': case 'aliases': return listEditor(model, actions);
    case 'date': case 'datetime': {
      const text = value instanceof Date ? value.toISOString() : value === null || value === undefined ? '' : String(value);
      if (text === '' || isPickableDate(text)) return dateEditor(model, actions, text);
      return textEditor(model, actions);
    }
    default: return textEditor(model, actions);
  }
}

function readOnlyValue(value: unknown, collection: boolean): HTMLElement {
  const span = document.createElement('span');
  span.className = 'vk-fm-readonly';
  span.textContent = collection && typeof value === 'object' ? JSON.stringify(value) : String(value);
  return span;
}

/** Shows a text with its web addresses and wikilinks as links, built from text nodes only. */
function linkedText(into: HTMLElement, text: string, ctx: PanelContext): void {
  into.replaceChildren();
  const marks = [...text.matchAll(WEB_ADDRESS), ...text.matchAll(WIKILINK)].sort((a, b) => a.index! - b.index!);
  let at = 0;
  for (const mark of marks) {
    if (mark.index! < at) continue;
    into.append(document.createTextNode(text.slice(at, mark.index)));
    const link = document.createElement('span');
    link.className = mark[0].startsWith('[[') ? 'vk-fm-link vk-fm-wikilink' : 'vk-fm-link';
    link.textContent = mark[0];
    if (!mark[0].startsWith('[[')) {
      const url = mark[0];
      link.addEventListener('mousedown', (event) => {
        event.preventDefault();
        event.stopPropagation();
        ctx.openUrl(url);
      });
    }
    into.append(link);
    at = mark.index! + mark[0].length;
  }
  into.append(document.createTextNode(text.slice(at)));
}

function textEditor(model: RowModel, actions: EditorActions): HTMLElement {
  const { key, value } = model;
  const ctx = actions.ctx;
  const wrap = document.createElement('div');
  wrap.className = 'vk-fm-text';
  const area = document.createElement('div');
  area.className = 'vk-fm-text-area';
  area.dataset.placeholder = 'Empty';
  area.spellcheck = false;
  const text = value === null || value === undefined ? '' : value instanceof Date ? value.toISOString() : String(value);
  linkedText(area, text, ctx);
  if (!model.readOnly) {
    area.contentEditable = 'plaintext-only';
    if (area.contentEditable !== 'plaintext-only') area.contentEditable = 'true';
    area.tabIndex = 0;
  }
  const field = ctx.schemaFieldForKey(key);
  const eager = !!field && ((field.enumValues?.length ?? 0) > 0 || field.kind === 'reference');
  const suggest = attachSuggestions(area, {
    items: (typed) => filterSuggestions(ctx.knownValues(key), eager && typed === text ? '' : typed, false).map((t) => ({ text: t })),
    pick: (picked) => {
      area.textContent = picked;
      commit();
    },
    openOnFocus: eager,
    preselect: () => text,
  });
  let committed = false;
  const commit = () => {
    if (committed) return;
    const typed = (area.textContent ?? '').replace(/\n+$/, '');
    if (typed === text) return;
    committed = true;
    actions.set(typed === '' ? null : typed);
  };
  area.addEventListener('focus', () => {
    area.textContent = text;
    area.classList.add('vk-fm-editing');
    const selection = getSelection();
    if (selection) {
      const range = document.createRange();
      range.selectNodeContents(area);
      selection.removeAllRanges();
      selection.addRange(range);
    }
  });
  area.addEventListener(COMMIT_PENDING, commit);
  area.addEventListener('blur', () => {
    area.classList.remove('vk-fm-editing');
    commit();
    if (!committed) linkedText(area, text, ctx);
  });
  area.addEventListener('input', () => {
    const limit = field ? lengthProblem(field.minLength, field.maxLength, area.textContent ?? '') : false;
    wrap.closest('.vk-fm-row')?.classList.toggle('vk-fm-invalid', limit);
  });
  area.addEventListener('keydown', (event) => {
    if (suggest(event)) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === 'Enter' && !event.shiftKey) {
      event.preventDefault();
      event.stopPropagation();
      commit();
      actions.focusRow();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      area.textContent = text;
      actions.focusRow();
    } else stopInputKeys(event, area);
  });
  area.addEventListener('paste', (event) => {
    const files = imageFiles(event);
    if (files.length > 0) {
      event.preventDefault();
      void actions.takeImages(files);
    }
  });
  wrap.append(area);
  addPreview(wrap, model, actions);
  return wrap;
}

/** Enter commits and goes back to the row, Escape goes back without committing; other keys stay with the
 * input. */
function enterCommits(event: KeyboardEvent, input: HTMLElement, commit: () => void, actions: EditorActions): void {
  if (event.key === 'Enter' || event.key === 'Escape') {
    event.preventDefault();
    event.stopPropagation();
    if (event.key === 'Enter') commit();
    actions.focusRow();
  } else stopInputKeys(event, input);
}

function lengthProblem(min: number | undefined, max: number | undefined, text: string): boolean {
  if (text === '') return false;
  return (max !== undefined && text.length > max) || (min !== undefined && text.length < min);
}

/** A thumbnail after the value, for schema image fields and the content type's cover field. */
function addPreview(wrap: HTMLElement, model: RowModel, actions: EditorActions): void {
  const ctx = actions.ctx;
  const field = ctx.schemaFieldForKey(model.key);
  const isImage = (field?.kind === 'image' && !field.union) || ctx.isCoverField(model.key);
  if (!isImage || typeof model.value !== 'string' || model.value.trim() === '') return;
  const thumb = document.createElement('span');
  thumb.className = 'vk-fm-thumb';
  wrap.append(thumb);
  void ctx.imageFieldPreview(model.key, model.value).then((preview) => {
    if (preview === 'missing') {
      thumb.classList.add('vk-fm-thumb-missing');
      thumb.title = 'No image at this path, so the build will fail.';
      if (field?.kind === 'image') wrap.closest('.vk-fm-row')?.classList.add('vk-fm-invalid');
    } else if (preview) {
      const img = document.createElement('img');
      img.alt = '';
      img.src = preview;
      thumb.append(img);
    } else thumb.remove();
  });
}

function listEditor(model: RowModel, actions: EditorActions): HTMLElement {
  const { key } = model;
  const ctx = actions.ctx;
  const items = Array.isArray(model.value) ? model.value : [];
  const tags = model.type === 'tags';
  const wrap = document.createElement('div');
  wrap.className = 'vk-fm-list';
  const field = ctx.schemaFieldForKey(key);
  const dangling = new Set(ctx.danglingReferences(key, items).map(String));

  const pills = items.map((item, index) => {
    const pill = document.createElement('span');
    pill.className = 'vk-fm-pill';
    pill.tabIndex = model.readOnly ? -1 : 0;
    const label = document.createElement('span');
    label.textContent = String(item);
    pill.append(label);
    if (tags && cleanTag(String(item)) === null) {
      pill.classList.add('vk-fm-pill-bad');
      pill.title = 'Nothing in this tag can name a page, so a theme that gives each tag a page fails to build or writes over another one.';
    } else if (dangling.has(String(item))) {
      pill.classList.add('vk-fm-pill-bad');
      pill.title = 'No entry in the referenced collection has this id.';
    }
    if (!model.readOnly) {
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'vk-fm-pill-remove';
      remove.tabIndex = -1;
      remove.textContent = '×';
      remove.setAttribute('aria-label', `Remove ${String(item)}`);
      remove.addEventListener('click', () => removeAt(index));
      pill.append(remove);
    }
    pill.addEventListener('keydown', (event) => {
      event.stopPropagation();
      if (event.key === 'Backspace' || event.key === 'Delete') {
        event.preventDefault();
        removeAt(index);
      } else if (event.key === 'ArrowLeft') {
        event.preventDefault();
        (pill.previousElementSibling as HTMLElement | null)?.focus();
      } else if (event.key === 'ArrowRight') {
        event.preventDefault();
        (pill.nextElementSibling as HTMLElement | null)?.focus();
      } else if (event.key === 'Escape') {
        event.preventDefault();
        actions.focusRow();
      }
    });
    return pill;
  });

  const removeAt = (index: number) => {
    const next = items.filter((_, i) => i !== index);
    actions.set(next.length === 0 ? null : next);
  };

  const input = document.createElement('input');
  input.className = 'vk-fm-list-input';
  input.spellcheck = false;
  input.disabled = model.readOnly;
  input.placeholder = items.length === 0 ? 'Empty' : '';
  const add = (typed: string): boolean => {
    let item = typed.trim();
    if (item === '') return false;
    if (tags) {
      const tag = cleanTag(item);
      if (tag === null) {
        actions.notice('Invalid tag name');
        return false;
      }
      item = tag;
    }
    const existing = listHas(items, item);
    if (existing >= 0) {
      const pill = pills[existing];
      pill.classList.add('vk-fm-flash');
      setTimeout(() => pill.classList.remove('vk-fm-flash'), FLASH_MS);
      input.value = '';
      return false;
    }
    input.value = '';
    actions.set([...items, item]);
    return true;
  };
  const suggest = attachSuggestions(input, {
    items: (typed) => {
      const known = tags ? ctx.knownTags() : ctx.knownValues(key);
      const unused = known.filter((k) => listHas(items, k) < 0);
      const eager = !!field && ((field.enumValues?.length ?? 0) > 0 || field.kind === 'reference' || field.itemKind === 'reference');
      return typed === '' && !eager ? [] : filterSuggestions(unused, typed, false).map((text) => ({ text }));
    },
    pick: (text) => add(text),
    openOnFocus: !!field && ((field.enumValues?.length ?? 0) > 0 || field.itemKind === 'reference'),
  });
  input.addEventListener('keydown', (event) => {
    if (suggest(event)) {
      event.preventDefault();
      event.stopPropagation();
      return;
    }
    if (event.key === 'Enter') {
      event.preventDefault();
      event.stopPropagation();
      add(input.value);
    } else if (event.key === 'Backspace' && input.value === '' && pills.length > 0) {
      event.preventDefault();
      event.stopPropagation();
      pills[pills.length - 1].focus();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      input.value = '';
      actions.focusRow();
    } else stopInputKeys(event, input);
  });
  const addTyped = () => {
    if (input.value.trim() !== '') add(input.value);
  };
  input.addEventListener('blur', addTyped);
  input.addEventListener(COMMIT_PENDING, addTyped);
  input.addEventListener('paste', (event) => {
    if (tags) return;
    const files = imageFiles(event);
    if (files.length > 0) {
      event.preventDefault();
      void actions.takeImages(files);
    }
  });
  wrap.append(...pills, input);
  return wrap;
}

function numberEditor(model: RowModel, actions: EditorActions): HTMLElement {
  const input = document.createElement('input');
  input.type = 'number';
  input.step = 'any';
  input.className = 'vk-fm-number';
  input.disabled = model.readOnly;
  input.placeholder = 'Empty';
  const field = actions.ctx.schemaFieldForKey(model.key);
  if (field?.minimum !== undefined) input.min = String(field.minimum);
  if (field?.maximum !== undefined) input.max = String(field.maximum);
  const old = typeof model.value === 'number' ? model.value : null;
  input.value = old === null ? '' : String(old);
  const commit = () => {
    const text = input.value.trim();
    const n = text === '' ? null : Number(text);
    const next = n === null || !Number.isFinite(n) ? null : n;
    if (next !== old) actions.set(next);
  };
  input.addEventListener('keydown', (event) => enterCommits(event, input, commit, actions));
  input.addEventListener('blur', commit);
  input.addEventListener(COMMIT_PENDING, commit);
  return input;
}

function checkboxEditor(model: RowModel, actions: EditorActions): HTMLElement {
  const input = document.createElement('input');
  input.type = 'checkbox';
  input.className = 'vk-fm-checkbox';
  input.disabled = model.readOnly;
  input.checked = model.value === true;
  input.indeterminate = typeof model.value !== 'boolean';
  input.addEventListener('change', () => actions.set(input.checked));
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') {
      event.preventDefault();
      event.stopPropagation();
      actions.focusRow();
    } else stopInputKeys(event, input);
  });
  return input;
}

function dateEditor(model: RowModel, actions: EditorActions, text: string): HTMLElement {
  const ctx = actions.ctx;
  const withTime = text === '' ? ctx.emptyDateHasTime(model.key) || model.type === 'datetime' : hasTime(text);
  const wrap = document.createElement('div');
  wrap.className = 'vk-fm-date';
  const input = document.createElement('input');
  input.type = withTime ? 'datetime-local' : 'date';
  input.className = 'vk-fm-date-input';
  input.disabled = model.readOnly;
  const shown = /^(\d{4}-\d{2}-\d{2})(?:[T ](\d{2}:\d{2}))?/.exec(text);
  input.value = shown ? (withTime ? `${shown[1]}T${shown[2] ?? '00:00'}` : shown[1]) : '';
  const commit = () => {
    const picked = input.value;
    if (picked === '') {
      if (text !== '') actions.set(null);
      return;
    }
    const formed = keepDateForm(text, picked);
    if (formed === text) return;
    const { written } = ctx.pickedDate(model.key, formed, text === '');
    actions.set(written);
  };
  input.addEventListener('change', () => {
    if (document.activeElement !== input) commit();
  });
  input.addEventListener('blur', commit);
  input.addEventListener(COMMIT_PENDING, commit);
  input.addEventListener('keydown', (event) => enterCommits(event, input, commit, actions));
  const picker = document.createElement('button');
  picker.type = 'button';
  picker.className = 'vk-fm-date-picker';
  picker.title = 'Open date picker';
  picker.setAttribute('aria-label', 'Open date picker');
  picker.tabIndex = -1;
  picker.disabled = model.readOnly;
  picker.textContent = '▾';
  picker.addEventListener('click', () => {
    input.focus();
    try {
      (input as HTMLInputElement & { showPicker?: () => void }).showPicker?.();
    } catch {
      // A picker the platform cannot show leaves the typed input.
    }
  });
  wrap.append(input, picker);
  return wrap;
}

/** The tree's inputs leave to the row on Escape and keep the editor's keys to themselves. */
function treeActions(actions: EditorActions): TreeActions {
  return {
    set: actions.set,
    notice: actions.notice,
    inputKey: (event, input) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        actions.focusRow();
      } else stopInputKeys(event, input);
    },
  };
}
