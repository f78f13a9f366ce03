// A mapping value in the properties panel, edited as a tree: nested mappings are collapsible groups, lists of
// plain items one comma-separated input, booleans checkboxes and other leaves text inputs. Groups deeper than
// the tree shows, and lists holding collections, are edited as JSON, one input per item. Every leaf carries
// its dotted path (`data-vk-path`), so an image dropped on it lands in that sub-key.
import { COMMIT_PENDING } from './pending';

/** How many levels of nested mappings the tree shows before a group is edited as JSON. */
export const MAX_TREE_DEPTH = 6;

const PLAIN_NUMBER = /^-?(?:\d+(?:\.\d+)?|\.\d+)(?:[eE][+-]?\d+)?$/;

export function isMapping(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof Date);
}

/** Whether a list holds a mapping or a list, and so is edited as JSON. */
export function holdsCollections(value: unknown[]): boolean {
  return value.some((item) => typeof item === 'object' && item !== null && !(item instanceof Date));
}

/** A leaf's text read back: a leaf that held text keeps it as text; otherwise true, false, null, a plain
 * number, JSON for text opening with "{" or "[", else the text. */
export function readLeaf(text: string, old: unknown): unknown {
  if (typeof old === 'string') return text;
  const trimmed = text.trim();
  if (trimmed === 'true') return true;
  if (trimmed === 'false') return false;
  if (trimmed === 'null' || (trimmed === '' && (old === null || old === undefined))) return null;
  if (PLAIN_NUMBER.test(trimmed)) return Number(trimmed);
  if (trimmed.startsWith('{') || trimmed.startsWith('[')) {
    try {
      return JSON.parse(trimmed);
    } catch {
      // Not JSON after all: kept as the text it is.
    }
  }
  return text;
}

/** A comma-separated list read back; items become numbers again when every old one was a number. */
export function readListItems(text: string, old: unknown[]): unknown[] {
  const items = text.split(',').map((item) => item.trim()).filter((item) => item !== '');
  const numbers = old.length > 0 && old.every((item) => typeof item === 'number') && items.every((item) => PLAIN_NUMBER.test(item));
  return numbers ? items.map(Number) : items;
}

/** A copy of `root` with the value at `path` replaced; the mappings on the way keep their key order. */
export function setAtPath(root: Record<string, unknown>, path: readonly string[], value: unknown): Record<string, unknown> {
  const [head, ...rest] = path;
  if (head === undefined) return root;
  const child = root[head];
  return { ...root, [head]: rest.length === 0 ? value : setAtPath(isMapping(child) ? child : {}, rest, value) };
}

/** What the tree needs of its row. */
export interface TreeActions {
  /** Stores the row's new value. */
  set: (value: unknown) => void;
  /** Says why a text was not taken. */
  notice: (text: string) => void;
  /** Handles a key pressed in one of the tree's inputs (Escape leaves the tree, its text already restored). */
  inputKey: (event: KeyboardEvent, input: HTMLElement) => void;
}

const asText = (value: unknown): string =>
  value instanceof Date ? value.toISOString().slice(0, 10) : value === null || value === undefined ? '' : String(value);

const toJson = (value: unknown): string =>
  JSON.stringify(value, (_key, v: unknown) => (v instanceof Date ? v.toISOString() : v), 2);

/** The tree of a mapping value. */
export function mappingEditor(value: Record<string, unknown>, readOnly: boolean, actions: TreeActions): HTMLElement {
  const tree = document.createElement('div');
  tree.className = 'vk-fm-tree';
  const store = (path: string[], next: unknown) => actions.set(setAtPath(value, path, next));
  tree.append(group(value, [], 1, readOnly, store, actions));
  return tree;
}

/** The JSON input of a value the tree does not show. */
export function jsonEditor(value: unknown, readOnly: boolean, actions: TreeActions): HTMLElement {
  return jsonInput(value, readOnly, actions, actions.set);
}

/** One input per item of a list of mappings, each edited as JSON. */
export function jsonItemsEditor(items: unknown[], readOnly: boolean, actions: TreeActions): HTMLElement {
  const wrap = document.createElement('div');
  wrap.className = 'vk-fm-json-items';
  items.forEach((item, index) => {
    wrap.append(jsonInput(item, readOnly, actions, (next) => actions.set(items.map((old, i) => (i === index ? next : old)))));
  });
  return wrap;
}

type Store = (path: string[], value: unknown) => void;

function group(value: Record<string, unknown>, path: string[], depth: number, readOnly: boolean, store: Store, actions: TreeActions): HTMLElement {
  const list = document.createElement('div');
  list.className = 'vk-fm-tree-group';
  for (const [key, child] of Object.entries(value)) {
    const childPath = [...path, key];
    if (isMapping(child) && depth < MAX_TREE_DEPTH) {
      const details = document.createElement('details');
      details.className = 'vk-fm-tree-branch';
      details.open = true;
      const summary = document.createElement('summary');
      summary.className = 'vk-fm-tree-key';
      summary.textContent = key;
      details.append(summary, group(child, childPath, depth + 1, readOnly, store, actions));
      list.append(details);
      continue;
    }
    const item = document.createElement('div');
    item.className = 'vk-fm-tree-item';
    item.dataset.vkPath = childPath.join('.');
    const label = document.createElement('span');
    label.className = 'vk-fm-tree-key';
    label.textContent = key;
    item.append(label, leaf(child, readOnly, actions, (next) => store(childPath, next)));
    list.append(item);
  }
  return list;
}

function leaf(value: unknown, readOnly: boolean, actions: TreeActions, store: (value: unknown) => void): HTMLElement {
  if (isMapping(value) || (Array.isArray(value) && holdsCollections(value))) {
    return Array.isArray(value) && value.every(isMapping)
      ? jsonItemsEditor(value, readOnly, { ...actions, set: store })
      : jsonInput(value, readOnly, actions, store);
  }
  if (typeof value === 'boolean') {
    const box = document.createElement('input');
    box.type = 'checkbox';
    box.className = 'vk-fm-checkbox';
    box.checked = value;
    box.disabled = readOnly;
    box.addEventListener('change', () => store(box.checked));
    box.addEventListener('keydown', (event) => actions.inputKey(event, box));
    return box;
  }
  const list = Array.isArray(value) ? value : null;
  const shown = list ? list.map(asText).join(', ') : asText(value);
  return textInput(shown, readOnly, actions, (text) => store(list ? readListItems(text, list) : readLeaf(text, value)));
}

function textInput(shown: string, readOnly: boolean, actions: TreeActions, commit: (text: string) => void): HTMLInputElement {
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'vk-fm-tree-input';
  input.value = shown;
  input.disabled = readOnly;
  input.spellcheck = false;
  const done = () => {
    if (input.value !== shown) commit(input.value);
  };
  input.addEventListener('blur', done);
  input.addEventListener(COMMIT_PENDING, done);
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      done();
    } else if (event.key === 'Escape') {
      input.value = shown;
    }
    actions.inputKey(event, input);
  });
  return input;
}

function jsonInput(value: unknown, readOnly: boolean, actions: TreeActions, store: (value: unknown) => void): HTMLTextAreaElement {
  const area = document.createElement('textarea');
  area.className = 'vk-fm-json';
  area.spellcheck = false;
  area.disabled = readOnly;
  area.title = 'Edit as JSON';
  const old = toJson(value);
  area.value = old;
  area.rows = Math.min(8, old.split('\n').length);
  const done = () => {
    if (area.value === old) return;
    try {
      store(JSON.parse(area.value));
    } catch {
      area.closest('.vk-fm-row')?.classList.add('vk-fm-invalid');
      actions.notice('This is not valid JSON; the field keeps its old value.');
    }
  };
  area.addEventListener('blur', done);
  area.addEventListener(COMMIT_PENDING, done);
  area.addEventListener('keydown', (event) => {
    if (event.key === 'Escape') area.value = old;
    actions.inputKey(event, area);
  });
  return area;
}
