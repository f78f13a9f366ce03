// Marks on components the catalogue does not know, that the note does not import, and imports it never uses.
import { syntaxTree } from '@codemirror/language';
import { type EditorState, type Extension, StateEffect, StateField } from '@codemirror/state';
import { Decoration, type DecorationSet, EditorView } from '@codemirror/view';
import { moduleImports } from '../../frontmatter/config/imports';
import { MDX_NODES } from './grammar';
import { isProseEdit, parsedTo } from './changes';

export type DiagKind = 'unknown' | 'missing' | 'unused';

export const DIAG_TITLES: Record<DiagKind, string> = {
  unknown: 'Unknown component (not in project catalog)',
  missing: 'Component used but not imported',
  unused: 'Imported but unused in this file',
};

/** Tells the note the catalogue's component names changed. */
export const setCatalogueNames = StateEffect.define<readonly string[]>();

export const catalogueNames = StateField.define<readonly string[]>({
  create: () => [],
  update(names, tr) {
    for (const effect of tr.effects) if (effect.is(setCatalogueNames)) return effect.value;
    return names;
  },
});

const COMPONENT_NODES = new Set<string>([MDX_NODES.block, MDX_NODES.selfClosing, MDX_NODES.unclosed]);
const CAPITAL = /^[A-Z]/;

export interface Diagnostic {
  from: number;
  to: number;
  kind: DiagKind;
}

/** The diagnostics of a note: one per component or import name at fault. */
export function diagnose(state: EditorState, catalogue: readonly string[]): Diagnostic[] {
  const known = new Set(catalogue);
  const imports = new Map<string, { from: number; to: number }>();
  const used = new Set<string>();
  const components: { name: string; from: number; to: number }[] = [];
  const tree = syntaxTree(state);
  for (let node = tree.topNode.firstChild; node; node = node.nextSibling) {
    if (node.name === MDX_NODES.esm) {
      const text = state.sliceDoc(node.from, node.to);
      for (const entry of moduleImports(text)) {
        for (const name of entry.names) {
          if (!CAPITAL.test(name.local)) continue;
          const at = text.search(new RegExp(`(?<![\\w$])${name.local.replace(/\$/g, '\\$')}(?![\\w$])`));
          imports.set(name.local, { from: node.from + Math.max(0, at), to: node.from + Math.max(0, at) + name.local.length });
        }
      }
    } else if (COMPONENT_NODES.has(node.name)) {
      const nameNode = node.node.getChild('MdxOpenTag')?.getChild('MdxTagName');
      if (nameNode) components.push({ name: state.sliceDoc(nameNode.from, nameNode.to), from: nameNode.from, to: nameNode.to });
    }
  }
  tree.iterate({
    enter: (ref) => {
      if (ref.name === MDX_NODES.inline || ref.name === 'MdxCloseTag') {
        const name = ref.node.getChild('MdxTagName');
        if (name) used.add(state.sliceDoc(name.from, name.to).split('.')[0]);
      }
      return ref.name === MDX_NODES.esm ? false : undefined;
    },
  });
  const out: Diagnostic[] = [];
  for (const c of components) {
    const base = c.name.split('.')[0];
    used.add(base);
    if (!CAPITAL.test(c.name)) continue;
    if (!known.has(c.name) && !known.has(base)) out.push({ from: c.from, to: c.to, kind: 'unknown' });
    else if (!imports.has(base)) out.push({ from: c.from, to: c.to, kind: 'missing' });
  }
  for (const [name, range] of imports) if (!used.has(name)) out.push({ ...range, kind: 'unused' });
  return out.sort((a, b) => a.from - b.from);
}

const marks = Object.fromEntries((Object.keys(DIAG_TITLES) as DiagKind[]).map((kind) =>
  [kind, Decoration.mark({ class: `cm-mdx-diag cm-mdx-diag-${kind}`, attributes: { title: DIAG_TITLES[kind] } })])) as Record<DiagKind, Decoration>;

interface DiagnosticSet {
  list: Diagnostic[];
  set: DecorationSet;
  /** Whether this set only moved with the text since it was worked out. */
  mapped: boolean;
  parsed: number;
}

function build(state: EditorState): DiagnosticSet {
  const list = diagnose(state, state.field(catalogueNames));
  return { list, set: Decoration.set(list.map((d) => marks[d.kind].range(d.from, d.to))), mapped: false, parsed: syntaxTree(state).length };
}

export const diagnostics = StateField.define<DiagnosticSet>({
  create: build,
  update(value, tr) {
    const namesChanged = tr.effects.some((e) => e.is(setCatalogueNames));
    const caughtUp = !tr.docChanged && syntaxTree(tr.state) !== syntaxTree(tr.startState) && parsedTo(tr) > value.parsed;
    if (namesChanged || caughtUp || !isProseEdit(tr, value.set)) return build(tr.state);
    if (!tr.docChanged) return value;
    const list = value.list.map((d) => ({ ...d, from: tr.changes.mapPos(d.from, 1), to: tr.changes.mapPos(d.to, -1) }));
    return { list, set: value.set.map(tr.changes), mapped: true, parsed: parsedTo(tr) };
  },
  provide: (field) => EditorView.decorations.from(field, (value) => value.set),
});

export const mdxDiagnostics: Extension = diagnostics;
