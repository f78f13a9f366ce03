// The MDX extension bundle of .mdx notes: the grammar (over the note language), tag styles, chips and the
// import strip, diagnostics and the slash menu.
import { Prec, type Extension } from '@codemirror/state';
import { EditorView } from '@codemirror/view';
import { chipPressHandler, mdxChips, type ChipPress } from './chips';
import { catalogueNames, mdxDiagnostics } from './diagnostics';
import type { Component } from './catalogue';
import { componentImportPath } from './edit';
import { mdxHighlighting, mdxLanguage } from './grammar';
import { mdxHost, mdxSlashMenu, type MdxHost } from './slash';

export interface MdxOptions extends MdxHost {
  /** A press on a component chip: the host opens the builder. */
  onChipPress?: (view: EditorView, press: ChipPress) => void;
  /** The path the note imports a component from; the scan's import path when absent. */
  importPath?: (component: Component) => string;
}

const theme = EditorView.baseTheme({
  '.cm-mdx-tagname': { color: 'var(--accent, #4a7bd0)' },
  '.cm-mdx-attrname': { color: 'var(--text-dim, #777)' },
  '.cm-mdx-attrvalue': { color: 'var(--green, #3b8a3b)' },
  '.cm-mdx-chip': {
    display: 'inline-flex', alignItems: 'center', gap: '6px', padding: '1px 8px', margin: '2px 0', borderRadius: '6px',
    border: '1px solid var(--border, #ccc)', background: 'var(--bg-alt, rgba(127,127,127,0.08))', cursor: 'pointer',
    fontSize: '0.92em', lineHeight: '1.6', maxWidth: '100%', overflow: 'hidden', whiteSpace: 'nowrap',
  },
  '.cm-mdx-chip-block': { display: 'flex', width: 'fit-content' },
  '.cm-mdx-chip-icon': { color: 'var(--accent, #4a7bd0)' },
  '.cm-mdx-chip-name': { fontWeight: '600' },
  '.cm-mdx-chip-prop': { color: 'var(--text-dim, #777)', fontFamily: 'var(--font-mono, monospace)', fontSize: '0.9em' },
  '.cm-mdx-chip-lines': {
    color: 'var(--text-faint, #999)', fontSize: '0.85em', paddingLeft: '6px', borderLeft: '1px solid var(--border, #ccc)',
  },
  '.cm-mdx-chip-reveal': {
    border: 'none', background: 'none', color: 'var(--text-faint, #999)', cursor: 'pointer', font: 'inherit', fontSize: '0.85em', padding: '0 2px',
  },
  '.cm-mdx-strip': {
    display: 'flex', flexWrap: 'wrap', gap: '6px', alignItems: 'center', padding: '2px 8px', margin: '2px 0', borderRadius: '6px',
    color: 'var(--text-dim, #777)', background: 'var(--bg-alt, rgba(127,127,127,0.08))', cursor: 'pointer', fontSize: '0.88em', width: 'fit-content',
  },
  '.cm-mdx-strip-count': { fontWeight: '600' },
  '.cm-mdx-strip-name': { fontFamily: 'var(--font-mono, monospace)' },
  '.cm-mdx-esm, .cm-mdx-expression': { color: 'var(--text-dim, #777)', fontFamily: 'var(--font-mono, monospace)' },
  '.cm-mdx-active': { background: 'var(--bg-alt, rgba(127,127,127,0.06))' },
  '.cm-mdx-degraded': { boxShadow: 'inset 3px 0 0 var(--warning, #c90)' },
  '.cm-mdx-diag': { textDecoration: 'underline wavy', textUnderlineOffset: '3px' },
  '.cm-mdx-diag-unknown, .cm-mdx-diag-missing': { textDecorationColor: 'var(--danger, #c33)' },
  '.cm-mdx-diag-unused': { textDecorationColor: 'var(--text-faint, #999)' },
  '.cm-mdx-chip.cm-mdx-diag-unknown, .cm-mdx-chip.cm-mdx-diag-missing': { borderColor: 'var(--danger, #c33)' },
  '.cm-mdx-slash': { minWidth: '240px', maxHeight: '320px', overflowY: 'auto', padding: '4px 0', fontSize: '0.92em' },
  '.cm-mdx-slash-header': { padding: '4px 10px 2px', fontSize: '0.8em', fontWeight: '600', color: 'var(--text-dim, #777)', textTransform: 'uppercase' },
  '.cm-mdx-slash-item': { display: 'flex', justifyContent: 'space-between', gap: '12px', padding: '3px 10px', cursor: 'pointer' },
  '.cm-mdx-slash-item[aria-selected=true]': { background: 'var(--selection, rgba(74,123,208,0.18))' },
  '.cm-mdx-slash-path': { color: 'var(--text-faint, #999)', fontSize: '0.85em' },
});

/** Everything an .mdx note adds to a note. */
export function mdxExtensions(options: MdxOptions): Extension[] {
  return [
    Prec.high(mdxLanguage()),
    mdxHighlighting,
    mdxHost.of({ catalogue: options.catalogue, status: options.status }),
    options.importPath ? componentImportPath.of(options.importPath) : [],
    catalogueNames.init(() => options.catalogue().map((c) => c.name)),
    mdxDiagnostics,
    mdxChips,
    options.onChipPress ? chipPressHandler.of(options.onChipPress) : [],
    mdxSlashMenu,
    theme,
  ];
}

export const isMdxPath = (path: string) => /\.mdx$/i.test(path);
