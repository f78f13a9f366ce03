import { forceParsing, syntaxTree } from '@codemirror/language';
import { Compartment } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { noteExtensions } from '../extensions';
import { viewOf } from '../test-support';
import { catalogueNames, diagnose } from './diagnostics';
import { componentCatalogue } from './catalogue';
import { mdxExtensions } from './index';

const CATALOGUE = componentCatalogue([], 'starlight');
const views: EditorView[] = [];
afterEach(() => views.splice(0).forEach((v) => v.destroy()));

function mdx(text: string): EditorView {
  const view = viewOf(text, mdxExtensions({ catalogue: () => CATALOGUE, status: () => {} }));
  forceParsing(view, view.state.doc.length, 5000);
  view.dispatch({});
  views.push(view);
  return view;
}

/** The names of the nodes around the first occurrence of `needle`, innermost first, through nested parses. */
function nodesAt(view: EditorView, needle: string): string[] {
  const at = view.state.doc.toString().indexOf(needle);
  expect(at).toBeGreaterThanOrEqual(0);
  const names: string[] = [];
  for (let node: { name: string; parent: unknown } | null = syntaxTree(view.state).resolveInner(at + 1, 1); node; node = node.parent as typeof node) {
    names.push(node.name);
  }
  return names;
}

describe('Markdown inside block components', () => {
  const ASIDE = '<Aside type="tip">\n# Nested title\n\nSome *soft* and **strong** words.\n\n- first\n- second\n\n> quoted\n</Aside>\n\nAfter';
  it.each([
    ['# Nested title', 'ATXHeading1'],
    ['soft', 'Emphasis'],
    ['strong', 'StrongEmphasis'],
    ['second', 'BulletList'],
    ['quoted', 'Blockquote'],
  ])('%s is parsed as %s inside the Aside', (needle, node) => {
    const names = nodesAt(mdx(ASIDE), needle);
    expect(names).toContain(node);
    expect(names).toContain('MdxJsxBlock');
  });

  it('parses content on the opening tag line up to the closing tag as inline Markdown', () => {
    const view = mdx('<Aside>a *soft* `code` word</Aside>\n');
    expect(nodesAt(view, 'soft')).toEqual(expect.arrayContaining(['Emphasis', 'MdxJsxBlock']));
    expect(nodesAt(view, 'code')).toContain('InlineCode');
  });

  it('a component inside a block is a component of its own', () => {
    const view = mdx('<CardGrid>\n<Card title="One">\n## Inside *card*\n</Card>\n</CardGrid>\n');
    expect(nodesAt(view, 'Inside')).toEqual(expect.arrayContaining(['ATXHeading2', 'MdxJsxBlock']));
    expect(nodesAt(view, 'card*')).toContain('Emphasis');
    expect(nodesAt(view, 'Card title').filter((n) => n === 'MdxJsxBlock')).toHaveLength(2);
  });

  it('parses content down to six levels of nesting and no deeper', () => {
    const open = Array.from({ length: 7 }, (_, i) => `<Aside>\n# level ${i + 1}\n`).join('');
    const close = '</Aside>\n'.repeat(7);
    const view = mdx(`${open}${close}`);
    for (let level = 1; level <= 6; level++) expect(nodesAt(view, `level ${level}`)).toContain('ATXHeading1');
    expect(nodesAt(view, 'level 7')).not.toContain('ATXHeading1');
    // The seventh block is still recognised; only its content is left unparsed.
    expect(nodesAt(view, 'level 7').filter((n) => n === 'MdxJsxBlock')).toHaveLength(7);
  });

  it('an unclosed tag covers only itself; the Markdown after it stays Markdown', () => {
    const view = mdx('<Aside>\n# Heading after\n\n*text*\n');
    expect(nodesAt(view, '<Aside')).toContain('MdxJsxUnclosed');
    expect(nodesAt(view, 'Heading after')).toEqual(expect.arrayContaining(['ATXHeading1']));
    expect(nodesAt(view, 'Heading after')).not.toContain('MdxJsxUnclosed');
    expect(view.contentDOM.querySelectorAll('.cm-mdx-chip').length).toBe(0);
  });

  it('an unclosed tag inside a closed block degrades alone, its neighbours keep their Markdown', () => {
    const view = mdx('<Aside>\n<Card>\n# Still a heading\n</Aside>\n');
    expect(nodesAt(view, '<Card')).toContain('MdxJsxUnclosed');
    expect(nodesAt(view, 'Still')).toEqual(expect.arrayContaining(['ATXHeading1', 'MdxJsxBlock']));
  });

  it('the source shown while editing a block is styled as Markdown', () => {
    const view = viewOf('<Aside>\n## Styled heading\n</Aside>\n\nAfter',
      noteExtensions({ ref: { path: '/v/a.mdx' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} }), false);
    views.push(view);
    forceParsing(view, view.state.doc.length, 5000);
    view.dispatch({ selection: { anchor: view.state.doc.toString().indexOf('Styled') } });
    const line = [...view.contentDOM.querySelectorAll('.cm-line')].find((el) => el.textContent!.includes('Styled heading'));
    expect(line?.className).toContain('cm-line-h2');
  });

  it('a component used only inside another block counts as used, its closing tag named where it stands', () => {
    const view = mdx("import { Card, CardGrid } from '@astrojs/starlight/components';\n\n<CardGrid>\n<Card title=\"x\">\nBody\n</Card>\n</CardGrid>\n");
    expect(diagnose(view.state, view.state.field(catalogueNames))).toEqual([]);
    expect(nodesAt(view, '/CardGrid')).toEqual(expect.arrayContaining(['MdxTagName', 'MdxCloseTag']));
  });
});
