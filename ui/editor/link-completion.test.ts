import { describe, expect, it } from 'vitest';
import { CompletionContext, type Completion } from '@codemirror/autocomplete';
import { ensureSyntaxTree } from '@codemirror/language';
import type { EditorView } from '@codemirror/view';
import { noteLanguage } from './markdown';
import { linkCompletionSource, type LinkTarget } from './link-completion';
import { markSelection, viewOf } from './test-support';

const target = (title: string, relPath: string, url = `/${relPath.replace(/\.md$/, '')}/`): LinkTarget => ({
  title, relPath, url, name: relPath.split('/').pop()!.replace(/\.md$/, ''), dest: url,
});

const targets = [
  target('Uninstalling', 'guides/remove.md'),
  target('Install guide', 'guides/install-guide.md'),
  target('Installation', 'docs/setup.md'),
  target('Setup notes', 'docs/install-notes.md'),
  target('Deep dive', 'instruments/deep.md'),
  target('Brackets [draft] note', 'blog/brackets.md'),
  target('Hidden page', 'data/hidden.md', ''),
  target('Blog home', 'blog/index.md', '/blog/'),
];

function view(marked: string) {
  const v = viewOf(marked, noteLanguage());
  ensureSyntaxTree(v.state, v.state.doc.length, 5000);
  return v;
}

function complete(v: EditorView) {
  const source = linkCompletionSource(() => targets);
  return source(new CompletionContext(v.state, v.state.selection.main.head, false));
}

function apply(v: EditorView, option: Completion) {
  const result = complete(v)!;
  if (typeof option.apply === 'function') option.apply(v, option, result.from, result.to ?? v.state.selection.main.head);
  else v.dispatch({ changes: { from: result.from, to: result.to, insert: option.apply ?? option.label } });
}

describe('wikilink completion', () => {
  it('ranks title prefix, title, name, then path; leaves out unrouted pages', () => {
    const labels = complete(view('see [[inst|'))!.options.map((o) => o.label);
    expect(labels).toEqual(['Installation', 'Install guide', 'Uninstalling', 'Setup notes', 'Deep dive']);
    expect(complete(view('[[hidden|'))!.options).toEqual([]);
  });

  it('offers the pages in index order without a query', () => {
    expect(complete(view('[[|'))!.options.map((o) => o.label)).toEqual(targets.filter((t) => t.url).map((t) => t.title));
  });

  it.each([
    ['in the frontmatter', '---\ntitle: [[x|\n---\n'],
    ['in inline code', 'a `[[x|` b'],
    ['in a fenced block', '```\n[[x|\n```'],
  ])('offers nothing %s', (_, marked) => {
    expect(complete(view(marked))).toBeNull();
  });

  it('offers nothing once the query holds "|"', () => {
    const v = viewOf('[[a|b', noteLanguage(), false);
    v.dispatch({ selection: { anchor: 5 } });
    expect(complete(v)).toBeNull();
  });

  it('inserts a Markdown link with brackets escaped, eating the closing brackets', () => {
    const v = view('see [[brack|]] now');
    const option = complete(v)!.options.find((o) => o.label.startsWith('Brackets'))!;
    apply(v, option);
    expect(markSelection(v.state)).toBe('see [Brackets \\[draft\\] note](/blog/brackets/)| now');
  });
});

describe('destination completion', () => {
  it('ranks destinations starting with the query first', () => {
    const labels = complete(view('a [text](/blog/|'))!.options.map((o) => o.label);
    expect(labels).toEqual(['/blog/', '/blog/brackets/']);
  });

  it.each([
    ['an image', '![alt](/blo|'],
    ['an external address', '[a](https://ex|'],
    ['a protocol-relative address', '[a](//ex|'],
  ])('offers nothing for %s', (_, marked) => {
    expect(complete(view(marked))).toBeNull();
  });

  it('adds the closing parenthesis only when missing and puts the cursor after the destination', () => {
    const v = view('[a](/docs/se|');
    apply(v, complete(v)!.options[0]);
    expect(markSelection(v.state)).toBe('[a](/docs/setup/|)');
    const w = view('[a](/docs/se|)');
    apply(w, complete(w)!.options[0]);
    expect(markSelection(w.state)).toBe('[a](/docs/setup/|)');
  });

  it('completes the headings of this note after "#"', () => {
    const v = view('# Getting Started\n\n## Set up\n\nsee [here](#set|');
    const result = complete(v)!;
    expect(result.options.map((o) => [o.label, o.detail])).toEqual([['Set up', '#set-up']]);
    apply(v, result.options[0]);
    expect(v.state.doc.toString().endsWith('[here](#set-up')).toBe(true);
  });
});
