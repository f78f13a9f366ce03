// The properties panel's DOM: one row per frontmatter key with its icon, key and value editor, the field
// menu, adding and removing fields, and the keyboard. Every edit becomes the whole entry list handed to the
// host, which writes it into the note as one undoable change; the note's text stays the one source.
import { confirm, showContextMenu, type MenuEntry } from '../../shell/notices';
import { readEntries, type Entry } from '../entries';
import type { PanelHost, SlugInfo } from './context';
import { valueEditor, type RowModel } from './editors';
import { stopInputKeys } from './input-keys';
import { iconElement } from './icons';
import { openIconPicker } from './icon-picker';
import { setAtPath } from './mapping-editor';
import { COMMIT_PENDING } from './pending';
import { attachSuggestions, filterSuggestions } from './suggest';
import {
  commitKey, convertValue, effectiveType, fieldIcon, fits, fixedType, PROPERTY_TYPES, typeLabel,
  valueType, type PropertyType, type RowType,
} from './types';

/** The symbol under which a panel element carries its controller. */
export const CONTROLLER = Symbol.for('velk-frontmatter-controller');

const NOTICE_MS = 2500;
const FLASH_MS = 2000;
const EMPTY_ROW_GRACE_MS = 120;

type FocusPart = 'row' | 'key' | 'value';

/** The panel of one frontmatter block. */
export class PanelController {
  readonly dom: HTMLDivElement;
  #host: PanelHost;
  #body = '';
  #entries: Entry[] = [];
  #slug: SlugInfo | null = null;
  /** Keys of rows added but not yet named (empty), in order. */
  #pending = 0;
  #collapsed = false;
  #rowsEl: HTMLDivElement;
  #noticeEl: HTMLDivElement;
  #addEl: HTMLButtonElement;
  #noticeTimer: ReturnType<typeof setTimeout> | null = null;
  #refreshWhenBlurred = false;

  constructor(host: PanelHost, body: string) {
    this.#host = host;
    this.dom = document.createElement('div');
    this.dom.className = 'vk-fm-panel';
    this.dom.contentEditable = 'false';
    (this.dom as unknown as Record<symbol, unknown>)[CONTROLLER] = this;

    const head = document.createElement('div');
    head.className = 'vk-fm-head';
    head.tabIndex = 0;
    const caret = iconElement('caretDown', 'vk-fm-glyph vk-fm-caret');
    const title = document.createElement('span');
    title.textContent = 'Frontmatter';
    head.append(caret, title);
    head.addEventListener('click', () => this.toggleCollapsed());
    head.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        this.toggleCollapsed();
      } else if (event.key === 'ArrowDown' || (event.key === 'Tab' && !event.shiftKey)) {
        event.preventDefault();
        this.#focusRow(0, 'row');
      }
    });

    this.#rowsEl = document.createElement('div');
    this.#rowsEl.className = 'vk-fm-rows';
    this.#addEl = document.createElement('button');
    this.#addEl.type = 'button';
    this.#addEl.className = 'vk-fm-add';
    this.#addEl.append(iconElement('plus'), document.createTextNode('Add field'));
    this.#addEl.addEventListener('click', () => this.addField());
    this.#addEl.addEventListener('keydown', (event) => {
      if (event.key === 'ArrowUp' || (event.key === 'Tab' && event.shiftKey)) {
        event.preventDefault();
        this.#focusRow(this.#rowCount() - 1, 'row');
      } else if (event.key === 'ArrowDown') {
        event.preventDefault();
        this.#host.focusEditorBody();
      }
    });
    this.#noticeEl = document.createElement('div');
    this.#noticeEl.className = 'vk-fm-notice';
    this.#noticeEl.setAttribute('role', 'status');
    this.dom.append(head, this.#rowsEl, this.#addEl, this.#noticeEl);
    this.dom.addEventListener('focusout', (event) => {
      if (this.#refreshWhenBlurred && !this.dom.contains(event.relatedTarget as Node | null)) {
        this.#refreshWhenBlurred = false;
        queueMicrotask(() => this.rebuild());
      }
    });
    this.sync(body, true);
  }

  /** Takes a new block text: unchanged text does nothing; otherwise the rows are rebuilt, keeping the focus
   * on the row it was in. */
  sync(body: string, force = false): void {
    if (!force && body === this.#body) return;
    this.#body = body;
    this.#entries = readEntries(body).entries;
    this.rebuild();
  }

  /** The entries as the panel holds them (the note's frontmatter). */
  entries(): Entry[] {
    return this.#entries;
  }

  #frontmatter(): Record<string, unknown> {
    return Object.fromEntries(this.#entries.map((e) => [e.key, e.value]));
  }

  #rowEntries(): Entry[] {
    const hidden = this.#slug?.field?.toLowerCase();
    return this.#entries.filter((e) => !(hidden && e.key.toLowerCase() === hidden));
  }

  #rowCount(): number {
    return this.#rowsEl.querySelectorAll('.vk-fm-row').length;
  }

  /** Redraws every row, keeping the focus on the row (and part) that had it. */
  rebuild(): void {
    const focus = this.#focusedSpot();
    this.#slug = this.#host.ctx.getSlugInfo(this.#frontmatter());
    const rows: HTMLElement[] = [];
    if (this.#slug) rows.push(this.#slugRow(this.#slug));
    for (const entry of this.#rowEntries()) rows.push(this.#row(entry));
    for (let i = 0; i < this.#pending; i++) rows.push(this.#row({ key: '', value: null }));
    this.#rowsEl.replaceChildren(...rows);
    this.#rowsEl.hidden = this.#collapsed;
    this.#addEl.hidden = this.#collapsed || this.#host.readOnly();
    this.dom.classList.toggle('vk-fm-collapsed', this.#collapsed);
    if (focus) this.#restoreFocus(focus);
  }

  #focusedSpot(): { key: string; part: FocusPart } | null {
    const active = document.activeElement;
    if (!active || !this.dom.contains(active)) return null;
    const row = active.closest('.vk-fm-row') as HTMLElement | null;
    if (!row) return null;
    const part: FocusPart = active === row ? 'row' : active.closest('.vk-fm-key') ? 'key' : 'value';
    return { key: row.dataset.key ?? '', part };
  }

  #restoreFocus({ key, part }: { key: string; part: FocusPart }): void {
    const rows = [...this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row')];
    const index = rows.findIndex((row) => row.dataset.key === key);
    if (index >= 0) this.#focusRow(index, part);
  }

  #focusRow(index: number, part: FocusPart): void {
    const rows = [...this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row')];
    if (rows.length === 0 || index >= rows.length) {
      if (!this.#addEl.hidden) this.#addEl.focus();
      else this.#host.focusEditorBody();
      return;
    }
    if (index < 0) {
      (this.dom.querySelector('.vk-fm-head') as HTMLElement).focus();
      return;
    }
    const row = rows[index];
    const target =
      part === 'key' ? row.querySelector<HTMLElement>('.vk-fm-key')
      : part === 'value' ? row.querySelector<HTMLElement>('.vk-fm-value input, .vk-fm-value [contenteditable], .vk-fm-value textarea')
      : row;
    (target ?? row).focus();
    if (part === 'value' && target instanceof HTMLInputElement && target.type === 'text') target.select();
  }

  /** Folds the panel to its heading, or unfolds it. */
  toggleCollapsed(): void {
    this.#collapsed = !this.#collapsed;
    this.rebuild();
  }

  /** Shows a short notice under the rows. */
  notice(text: string): void {
    this.#noticeEl.textContent = text;
    if (this.#noticeTimer) clearTimeout(this.#noticeTimer);
    this.#noticeTimer = setTimeout(() => (this.#noticeEl.textContent = ''), NOTICE_MS);
  }

  // ---- edits --------------------------------------------------------------------------------------------

  /** Hands the entries to the host as one edit. */
  #commit(entries: Entry[]): void {
    if (this.#host.readOnly()) return;
    this.#host.commit(entries);
  }

  /** Sets one key's value (a new key is appended). */
  setValue(key: string, value: unknown): void {
    const at = this.#entries.findIndex((e) => e.key === key);
    const entries = at >= 0 ? this.#entries.map((e, i) => (i === at ? { key, value } : e)) : [...this.#entries, { key, value }];
    this.#commit(entries);
  }

  /** Removes a key's row. */
  removeField(key: string): void {
    this.#commit(this.#entries.filter((e) => e.key !== key));
  }

  /** Appends an empty row and focuses its key input. */
  addField(): void {
    if (this.#host.readOnly()) return;
    if (this.#collapsed) this.#collapsed = false;
    this.#pending += 1;
    this.rebuild();
    const rows = this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row');
    rows[rows.length - 1]?.querySelector<HTMLInputElement>('.vk-fm-key')?.focus();
  }

  #commitKey(row: HTMLElement, oldKey: string, typed: string): boolean {
    const keys = this.#rowEntries().map((e) => e.key);
    const index = oldKey === '' ? keys.length : keys.indexOf(oldKey);
    const list = oldKey === '' ? [...keys, ''] : keys;
    const decision = commitKey(list, index, typed);
    const input = row.querySelector<HTMLInputElement>('.vk-fm-key');
    switch (decision.kind) {
      case 'unchanged':
        return true;
      case 'empty':
        if (oldKey !== '') {
          this.notice('Field name cannot be empty.');
          if (input) input.value = oldKey;
        }
        return false;
      case 'exists': {
        this.notice('Field already exists');
        if (input) input.value = oldKey;
        const other = [...this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row')].find((r) => r.dataset.key === list[decision.other]);
        other?.classList.add('vk-fm-flash');
        setTimeout(() => other?.classList.remove('vk-fm-flash'), FLASH_MS);
        return false;
      }
      case 'set':
        if (oldKey === '') {
          this.#pending = Math.max(0, this.#pending - 1);
          row.dataset.key = decision.key;
          this.#commit([...this.#entries, { key: decision.key, value: null }]);
        } else {
          row.dataset.key = decision.key;
          this.#commit(this.#entries.map((e) => (e.key === oldKey ? { key: decision.key, value: e.value } : e)));
        }
        return true;
    }
  }

  // ---- rows ---------------------------------------------------------------------------------------------

  #typeOf(key: string, value: unknown): RowType {
    const ctx = this.#host.ctx;
    if (key === '') return { type: valueType(value), mismatch: false };
    const assigned = fixedType(key) ?? ctx.getType(key);
    const result = effectiveType(value, { assigned, heuristic: ctx.heuristicTypeForKey(key) });
    if (result.remember) ctx.rememberType(key, result.remember);
    return result;
  }

  #row(entry: Entry): HTMLElement {
    const { key, value } = entry;
    const ctx = this.#host.ctx;
    const readOnly = this.#host.readOnly();
    const row = document.createElement('div');
    row.className = 'vk-fm-row';
    row.tabIndex = -1;
    row.dataset.key = key;
    const rowType = this.#typeOf(key, value);
    const model: RowModel = { key, value, type: rowType.type, mismatch: rowType.mismatch, readOnly };

    const icon = document.createElement('button');
    icon.type = 'button';
    icon.className = 'vk-fm-icon';
    icon.tabIndex = -1;
    const typeIcon = PROPERTY_TYPES.find((t) => t.id === rowType.type)?.icon ?? 'textAlignLeft';
    if (rowType.mismatch) {
      icon.append(iconElement('warning'));
      icon.title = `Type mismatch, expected ${typeLabel(rowType.type)}`;
      row.classList.add('vk-fm-mismatch');
    } else {
      icon.append(iconElement(fieldIcon(key, ctx.fieldIcons()) ?? typeIcon));
      icon.title = typeLabel(rowType.type);
    }
    icon.addEventListener('click', (event) => this.#openMenu(event, row, model));

    const keyInput = document.createElement('input');
    keyInput.className = 'vk-fm-key';
    keyInput.value = key;
    keyInput.placeholder = 'Field name';
    keyInput.spellcheck = false;
    keyInput.disabled = readOnly;
    const used = () => new Set(this.#entries.map((e) => e.key.toLowerCase()));
    const keySuggest = attachSuggestions(keyInput, {
      items: (typed) => {
        const known = ctx.knownKeys().filter((k) => !used().has(k.key.toLowerCase()));
        const texts = filterSuggestions(known.map((k) => k.key), typed);
        return texts.map((text) => {
          const type = known.find((k) => k.key === text)?.type ?? 'text';
          return { text, icon: () => iconElement(PROPERTY_TYPES.find((t) => t.id === type)!.icon) };
        });
      },
      pick: (text) => {
        keyInput.value = text;
        this.#commitKey(row, key, text);
      },
    });
    keyInput.addEventListener('keydown', (event) => {
      if (keySuggest(event)) {
        event.preventDefault();
        event.stopPropagation();
        return;
      }
      if (event.key === 'Enter') {
        event.preventDefault();
        event.stopPropagation();
        const typed = keyInput.value;
        if (commitKey([key], 0, typed).kind === 'unchanged') this.#focusValue(row);
        else this.#commitKey(row, key, typed);
      } else if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        keyInput.value = key;
        row.focus();
      } else stopInputKeys(event, keyInput);
    });
    keyInput.addEventListener(COMMIT_PENDING, () => {
      if (keyInput.value.trim() !== key) this.#commitKey(row, key, keyInput.value);
    });
    keyInput.addEventListener('blur', () => {
      if (keyInput.value.trim() !== key) this.#commitKey(row, key, keyInput.value);
      if (key === '') {
        setTimeout(() => {
          if (row.isConnected && row.dataset.key === '' && !row.contains(document.activeElement)) {
            this.#pending = Math.max(0, this.#pending - 1);
            row.remove();
          }
        }, EMPTY_ROW_GRACE_MS);
      }
    });

    const valueEl = document.createElement('div');
    valueEl.className = 'vk-fm-value';
    if (key !== '') {
      valueEl.append(
        valueEditor(model, {
          ctx,
          set: (next) => this.setValue(key, next),
          notice: (text) => this.notice(text),
          takeImages: (files, path) => this.#takeImages(key, value, rowType.type, files, path),
          focusRow: () => row.focus(),
        }),
      );
    }
    row.append(icon, keyInput, valueEl);
    this.#markSchema(row, key, value);

    row.addEventListener('keydown', (event) => this.#rowKey(event, row, model));
    row.addEventListener('contextmenu', (event) => {
      if ((event.target as HTMLElement).closest('input, textarea, [contenteditable="true"], [contenteditable="plaintext-only"]')) return;
      this.#openMenu(event, row, model);
    });
    row.addEventListener('vk-fm-image-drop', (event) => {
      const files = (event as CustomEvent<File[]>).detail;
      const path = (event.target as HTMLElement).closest<HTMLElement>('[data-vk-path]')?.dataset.vkPath;
      void this.#takeImages(key, value, rowType.type, files, path);
    });
    row.addEventListener('dragover', (event) => {
      if (event.dataTransfer?.types.includes('Files')) event.preventDefault();
    });
    row.addEventListener('drop', (event) => {
      const files = [...(event.dataTransfer?.files ?? [])].filter((f) => f.type.startsWith('image/'));
      if (files.length === 0) return;
      event.preventDefault();
      event.stopPropagation();
      row.dispatchEvent(new CustomEvent('vk-fm-image-drop', { detail: files }));
    });
    return row;
  }

  #focusValue(row: HTMLElement): void {
    const rows = [...this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row')];
    this.#focusRow(rows.indexOf(row), 'value');
  }

  /** The slug row: the note's slug and its address; editing it sets the slug field or renames the note. */
  #slugRow(info: SlugInfo): HTMLElement {
    const row = document.createElement('div');
    row.className = 'vk-fm-row vk-fm-slug';
    row.tabIndex = -1;
    row.dataset.key = info.field ?? 'slug';
    const icon = document.createElement('span');
    icon.className = 'vk-fm-icon';
    icon.append(iconElement('link'));
    const label = document.createElement('input');
    label.className = 'vk-fm-key';
    label.value = 'slug';
    label.disabled = true;
    const value = document.createElement('div');
    value.className = 'vk-fm-value';
    const input = document.createElement('input');
    input.className = 'vk-fm-text-input';
    input.value = info.slug;
    input.spellcheck = false;
    const canEdit = !this.#host.readOnly() && (info.field !== null || this.#host.ctx.renameSlug !== undefined);
    input.disabled = !canEdit;
    const address = document.createElement('span');
    address.className = 'vk-fm-address';
    address.textContent = info.address;
    value.append(input, address);
    const done = async () => {
      const slug = input.value.trim();
      if (slug === '' || slug === info.slug) {
        input.value = info.slug;
        return;
      }
      if (info.field) {
        this.setValue(info.field, slug);
        return;
      }
      const rename = this.#host.ctx.renameSlug;
      if (!rename) return;
      input.disabled = true;
      const failure = await rename(slug);
      input.disabled = false;
      if (failure !== null) {
        input.value = info.slug;
        this.notice(failure || 'Could not rename');
      } else this.rebuild();
    };
    input.addEventListener('keydown', (event) => {
      if (event.key === 'Enter') {
        event.preventDefault();
        event.stopPropagation();
        input.blur();
      } else stopInputKeys(event, input);
    });
    input.addEventListener('blur', () => void done());
    row.append(icon, label, value);
    row.addEventListener('keydown', (event) => this.#navigate(event, row));
    return row;
  }

  #markSchema(row: HTMLElement, key: string, value: unknown): void {
    const ctx = this.#host.ctx;
    const field = ctx.schemaFieldForKey(key);
    const lines: string[] = [];
    const empty = value === null || value === undefined || value === '' || (Array.isArray(value) && value.length === 0);
    if (field) {
      if (field.description) lines.push(field.description);
      if (field.reference) lines.push(`References the ${field.reference} collection.`);
      if (field.enumValues?.length) lines.push(`Allowed: ${field.enumValues.join(', ')}`);
      if (field.required) {
        lines.push('Required by the collection schema.');
        row.classList.add('vk-fm-required');
        if (empty) row.classList.add('vk-fm-missing');
      }
      const dangling = ctx.danglingReferences(key, value);
      if (dangling.length > 0 && field.reference) {
        lines.push(`No entry in ${field.reference} has the id ${dangling.map((id) => `"${id}"`).join(', ')}, so the build will fail on it.`);
        row.classList.add('vk-fm-dangling');
      }
    }
    const problem = ctx.valueProblem(key, value);
    if (problem) {
      lines.push(problem);
      row.classList.add('vk-fm-invalid');
    }
    if (lines.length > 0) row.title = lines.join('\n');
  }

  // ---- the field menu -----------------------------------------------------------------------------------

  #openMenu(event: MouseEvent | KeyboardEvent, row: HTMLElement, model: RowModel): void {
    if (model.key === '' || this.#host.readOnly()) return;
    const ctx = this.#host.ctx;
    const fixed = fixedType(model.key) !== null;
    const assigned = ctx.getType(model.key);
    const shown = model.type;
    const entries: MenuEntry[] = [
      { label: 'Field type', run: () => {}, disabled: true },
      {
        label: assigned ? 'Automatic' : `Automatic (${typeLabel(valueType(model.value))})`,
        checked: !assigned,
        disabled: fixed,
        run: () => void this.#chooseType(model, null),
      },
      ...PROPERTY_TYPES.map((t) => ({
        label: t.label,
        checked: shown === t.id && (assigned !== null || fixed),
        disabled: fixed,
        run: () => void this.#chooseType(model, t.id),
      })),
      'separator',
      {
        label: ctx.fieldIcons()[model.key.toLowerCase()] ? 'Change icon' : 'Set icon',
        run: () => openIconPicker(row.querySelector('.vk-fm-icon') as HTMLElement, {
          current: fieldIcon(model.key, ctx.fieldIcons()),
          pick: (name) => {
            ctx.setFieldIcon(model.key, name);
            this.rebuild();
          },
        }),
      },
      { label: 'Remove', danger: true, run: () => this.removeField(model.key) },
    ];
    const mouse = event instanceof MouseEvent
      ? event
      : (() => {
          const rect = (row.querySelector('.vk-fm-icon') as HTMLElement).getBoundingClientRect();
          return new MouseEvent('contextmenu', { clientX: rect.left, clientY: rect.bottom });
        })();
    showContextMenu(mouse, entries);
  }

  async #chooseType(model: RowModel, type: PropertyType | null): Promise<void> {
    const ctx = this.#host.ctx;
    if (fixedType(model.key)) return;
    if (type && !fits(type, model.value)) {
      const label = typeLabel(type);
      const sure = await confirm(
        `Your ${typeLabel(model.type)} value does not fit ${label} and will be adapted to it, which can change or clear it.`,
        { title: `Display as ${label}?`, okLabel: `Display as ${label}`, danger: true },
      );
      if (!sure) return;
      ctx.setType(model.key, type);
      this.setValue(model.key, convertValue(model.value, type));
      return;
    }
    ctx.setType(model.key, type);
    this.rebuild();
  }

  // ---- images -------------------------------------------------------------------------------------------

  async #takeImages(key: string, value: unknown, type: PropertyType, files: File[], path?: string): Promise<void> {
    const ctx = this.#host.ctx;
    if (!key || files.length === 0) return;
    const isMap = typeof value === 'object' && value !== null && !Array.isArray(value);
    const objectKeys = ctx.imageObjectKeys(key, value);
    const field = ctx.schemaFieldForKey(key);
    const empty = value === null || value === undefined || value === '';
    if ((isMap && path) || objectKeys || field?.kind === 'object' || (empty && objectKeys)) {
      const sub = path ?? objectKeys?.key ?? 'src';
      const saved = await ctx.saveFieldImage(`${key}.${sub}`, files[0]);
      if (!saved) return;
      // Sub-keys are dotted paths into the mapping (the documentation theme's hero keeps its image at image.file).
      let next = setAtPath(isMap ? (value as Record<string, unknown>) : {}, sub.split('.'), saved.path);
      if (objectKeys?.alt && saved.description) next = setAtPath(next, objectKeys.alt.split('.'), saved.description);
      this.setValue(key, next);
      return;
    }
    if (type !== 'text' && type !== 'multitext' && type !== 'aliases') {
      this.notice('An image goes into a text or list field');
      return;
    }
    const list = type !== 'text';
    let current: unknown = value;
    let entries = this.#entries;
    for (const file of list ? files : files.slice(0, 1)) {
      const saved = await ctx.saveFieldImage(key, file);
      if (!saved) break;
      current = list ? [...(Array.isArray(current) ? current : []), saved.path] : saved.path;
      entries = setIn(entries, key, current);
      if (saved.altKey && saved.alt !== undefined) entries = setIn(entries, saved.altKey, saved.alt);
    }
    if (entries !== this.#entries) this.#commit(entries);
  }

  // ---- keyboard -----------------------------------------------------------------------------------------

  #rowKey(event: KeyboardEvent, row: HTMLElement, model: RowModel): void {
    if (event.target !== row) return;
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      this.#focusValue(row);
    } else if (event.key === 'ArrowLeft' || event.key === 'h') {
      event.preventDefault();
      row.querySelector<HTMLInputElement>('.vk-fm-key')?.focus();
    } else if (event.key === 'ArrowRight' || event.key === 'l') {
      event.preventDefault();
      this.#focusValue(row);
    } else if (event.key === 'o') {
      event.preventDefault();
      this.addField();
    } else if (event.key === 'Delete') {
      event.preventDefault();
      if (model.key) this.removeField(model.key);
    } else if (event.key === 'ContextMenu' || (event.key === 'F10' && event.shiftKey)) {
      event.preventDefault();
      this.#openMenu(event, row, model);
    } else this.#navigate(event, row);
  }

  #navigate(event: KeyboardEvent, row: HTMLElement): void {
    if (event.target !== row) return;
    const rows = [...this.#rowsEl.querySelectorAll<HTMLElement>('.vk-fm-row')];
    const index = rows.indexOf(row);
    const down = event.key === 'ArrowDown' || event.key === 'j' || (event.key === 'Tab' && !event.shiftKey);
    const up = event.key === 'ArrowUp' || event.key === 'k' || (event.key === 'Tab' && event.shiftKey);
    if (down || up) {
      event.preventDefault();
      this.#focusRow(index + (down ? 1 : -1), 'row');
    } else if (event.key === 'Escape') {
      event.preventDefault();
      this.#host.focusEditorBody();
    } else if (event.key.toLowerCase() === 'z' && (event.ctrlKey || event.metaKey)) {
      event.preventDefault();
      this.#host.undo();
    }
  }

  /** Rebuilds once the focus leaves the panel (after schemas or types changed while the user typed). */
  refreshWhenIdle(): void {
    if (this.dom.contains(document.activeElement)) this.#refreshWhenBlurred = true;
    else this.rebuild();
  }
}

function setIn(entries: Entry[], key: string, value: unknown): Entry[] {
  const at = entries.findIndex((e) => e.key.toLowerCase() === key.toLowerCase());
  return at >= 0 ? entries.map((e, i) => (i === at ? { key: e.key, value } : e)) : [...entries, { key, value }];
}
