// The slash menu of MDX notes: typing "/" at the start of a line offers components (with their import) and
// Markdown blocks.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Extension, Facet, Prec, StateEffect, StateField } from '@codemirror/state';
import { EditorView, keymap, showTooltip, type Tooltip } from '@codemirror/view';
import { propKind, type Component } from './catalogue';
import { importChange, writtenImportPath } from './edit';

const COMPONENT_LIMIT = 30;

/** The components the note can use, and what to say after an import was added. */
export interface MdxHost {
  catalogue: () => readonly Component[];
  status: (text: string, ms: number) => void;
}

export const mdxHost = Facet.define<MdxHost, MdxHost>({
  combine: (values) => values[0] ?? { catalogue: () => [], status: () => {} },
});

interface Block {
  label: string;
  text: string;
  /** Where the cursor goes, from the start of the text. */
  cursor: number;
}

const TABLE = '| Column | Column |\n| --- | --- |\n|  |  |';
export const BLOCKS: Block[] = [
  { label: 'Heading 1', text: '# ', cursor: 2 },
  { label: 'Heading 2', text: '## ', cursor: 3 },
  { label: 'Heading 3', text: '### ', cursor: 4 },
  { label: 'Bullet list', text: '- ', cursor: 2 },
  { label: 'Numbered list', text: '1. ', cursor: 3 },
  { label: 'Quote', text: '> ', cursor: 2 },
  { label: 'Callout', text: '> [!note] ', cursor: 10 },
  { label: 'Code block', text: '```\n\n```', cursor: 4 },
  { label: 'Divider', text: '---\n', cursor: 4 },
  { label: 'Table', text: TABLE, cursor: 2 },
];

export type SlashItem = { kind: 'component'; component: Component } | { kind: 'block'; block: Block };

function rank(name: string, query: string): number {
  const n = name.toLowerCase();
  return query === '' || n.startsWith(query) ? 0 : n.includes(query) ? 1 : -1;
}

/** The menu's items for a query: matching components, then matching blocks. */
export function slashItems(catalogue: readonly Component[], query: string): SlashItem[] {
  const q = query.toLowerCase();
  const ranked = <T>(list: readonly T[], name: (item: T) => string) => list
    .map((item) => ({ item, rank: rank(name(item), q) }))
    .filter((r) => r.rank >= 0)
    .sort((a, b) => a.rank - b.rank || name(a.item).localeCompare(name(b.item)))
    .map((r) => r.item);
  const components = ranked(catalogue, (c) => c.name).slice(0, COMPONENT_LIMIT).map((component) => ({ kind: 'component' as const, component }));
  const blocks = BLOCKS.filter((b) => rank(b.label, q) >= 0)
    .sort((a, b) => rank(a.label, q) - rank(b.label, q))
    .map((block) => ({ kind: 'block' as const, block }));
  return [...components, ...blocks];
}

interface SlashState {
  /** Where the "/" is. */
  from: number;
  query: string;
  items: SlashItem[];
  selected: number;
}

const move = StateEffect.define<number>();
const dismiss = StateEffect.define<number>();

/** The "/" the user dismissed the menu for; it stays closed until that "/" changes. */
const dismissed = StateField.define<number | null>({
  create: () => null,
  update(at, tr) {
    for (const e of tr.effects) if (e.is(dismiss)) return e.value;
    if (at === null) return null;
    if (!tr.docChanged) return at;
    const mapped = tr.changes.mapPos(at, 1, 1);
    const touched = tr.changes.touchesRange(at, at + 1);
    return touched || mapped === null || tr.state.sliceDoc(mapped, mapped + 1) !== '/' ? null : mapped;
  },
});

const SKIP = new Set(['FencedCode', 'CodeBlock', 'InlineCode', 'Frontmatter', 'CodeText']);

function currentQuery(state: EditorState): { from: number; query: string } | null {
  const range = state.selection.main;
  if (!range.empty) return null;
  const line = state.doc.lineAt(range.head);
  const m = /^([ \t]*)\/([\w-]*)$/.exec(state.sliceDoc(line.from, range.head));
  if (!m) return null;
  for (let node: ReturnType<typeof syntaxTree>['topNode'] | null = syntaxTree(state).resolveInner(range.head, -1); node; node = node.parent) {
    if (SKIP.has(node.name)) return null;
  }
  return { from: line.from + m[1].length, query: m[2] };
}

const slashState = StateField.define<SlashState | null>({
  create: () => null,
  update(value, tr) {
    const found = currentQuery(tr.state);
    if (!found || tr.state.field(dismissed) === found.from) return null;
    let selected = value && value.from === found.from && value.query === found.query ? value.selected : 0;
    const items = value && value.from === found.from && value.query === found.query && !tr.docChanged
      ? value.items : slashItems(tr.state.facet(mdxHost).catalogue(), found.query);
    if (items.length === 0) return null;
    for (const e of tr.effects) if (e.is(move)) selected = (selected + e.value + items.length) % items.length;
    return { ...found, items, selected };
  },
  provide: (field) => showTooltip.from(field, (s): Tooltip | null => (s ? { pos: s.from, above: false, create: (view) => menuDom(view) } : null)),
});

function menuDom(view: EditorView) {
  const dom = document.createElement('div');
  dom.className = 'cm-mdx-slash';
  dom.setAttribute('role', 'listbox');
  const draw = () => {
    const s = view.state.field(slashState);
    dom.textContent = '';
    if (!s) return;
    let header = '';
    s.items.forEach((item, i) => {
      const group = item.kind === 'component' ? 'Components' : 'Blocks';
      if (group !== header) {
        header = group;
        const h = dom.appendChild(document.createElement('div'));
        h.className = 'cm-mdx-slash-header';
        h.textContent = group;
      }
      const row = dom.appendChild(document.createElement('div'));
      row.className = 'cm-mdx-slash-item';
      row.setAttribute('role', 'option');
      row.setAttribute('aria-selected', String(i === s.selected));
      const name = row.appendChild(document.createElement('span'));
      name.textContent = item.kind === 'component' ? item.component.name : item.block.label;
      if (item.kind === 'component') {
        const path = row.appendChild(document.createElement('span'));
        path.className = 'cm-mdx-slash-path';
        path.textContent = item.component.importPath;
      }
      row.addEventListener('mousedown', (event) => {
        event.preventDefault();
        applySlashItem(view, item);
      });
      if (i === s.selected) requestAnimationFrame(() => row.scrollIntoView?.({ block: 'nearest' }));
    });
  };
  draw();
  return { dom, update: () => draw() };
}

const SIMPLE = (type: string) => {
  const t = type.trim();
  return /^(?:string|number|boolean)$/.test(t) || /^(['"])[^'"]*\1(?:\s*\|\s*(['"])[^'"]*\2)*$/.test(t);
};

/** The text a component inserts from the menu, and where the cursor goes in it. */
export function slashComponentText(component: Component): { text: string; cursor: number } {
  const required = component.props.filter((p) => !p.optional && SIMPLE(p.type)).slice(0, 3);
  let text = `<${component.name}`;
  let cursor = -1;
  for (const prop of required) {
    const kind = propKind(prop.type);
    if (kind === 'boolean') text += ` ${prop.name}`;
    else if (kind === 'number') text += ` ${prop.name}={0}`;
    else {
      text += ` ${prop.name}="`;
      if (cursor < 0) cursor = text.length;
      text += '"';
    }
  }
  if (component.acceptsChildren) {
    text += '>\n';
    if (cursor < 0) cursor = text.length;
    text += `\n</${component.name}>`;
  } else {
    text += ' />';
    if (cursor < 0) cursor = text.length;
  }
  return { text, cursor };
}

/** Applies a menu item in place of the "/" and its query. */
export function applySlashItem(view: EditorView, item: SlashItem): void {
  const s = view.state.field(slashState);
  if (!s) return;
  const to = s.from + 1 + s.query.length;
  if (item.kind === 'block') {
    view.dispatch({ changes: { from: s.from, to, insert: item.block.text }, selection: { anchor: s.from + item.block.cursor } });
    return;
  }
  const { text, cursor } = slashComponentText(item.component);
  const imported = importChange(view.state, item.component);
  const changes = view.state.changes([{ from: s.from, to, insert: text }, ...(imported ? [imported] : [])]);
  view.dispatch({ changes, selection: { anchor: changes.mapPos(s.from, -1) + cursor }, scrollIntoView: true });
  if (imported) view.state.facet(mdxHost).status(`Imported ${item.component.name} from ${writtenImportPath(view.state, item.component)}`, 3000);
}

const slashKeys = Prec.highest(keymap.of([
  { key: 'ArrowDown', run: (view) => (view.state.field(slashState) ? (view.dispatch({ effects: move.of(1) }), true) : false) },
  { key: 'ArrowUp', run: (view) => (view.state.field(slashState) ? (view.dispatch({ effects: move.of(-1) }), true) : false) },
  ...['Enter', 'Tab'].map((key) => ({
    key,
    run: (view: EditorView) => {
      const s = view.state.field(slashState);
      if (!s) return false;
      applySlashItem(view, s.items[s.selected]);
      return true;
    },
  })),
  { key: 'Escape', run: (view) => {
    const s = view.state.field(slashState);
    if (!s) return false;
    view.dispatch({ effects: dismiss.of(s.from) });
    return true;
  } },
]));

/** Whether the slash menu is open, and its items (for tests and the host). */
export function slashMenu(state: EditorState): { items: SlashItem[]; selected: number } | null {
  return state.field(slashState, false) ?? null;
}

export const mdxSlashMenu: Extension = [dismissed, slashState, slashKeys];
