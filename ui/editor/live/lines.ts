// Line classes of notes (headings, quotes, code, frontmatter) and the presentation that decides them: in
// source mode only code lines carry a class. Snippets of the site and the user style these classes.
import { syntaxTree } from '@codemirror/language';
import { Facet } from '@codemirror/state';
import { Decoration, EditorView } from '@codemirror/view';
import { DecorationCollector, livePlugin } from './reveal';

export type Presentation = 'live' | 'source';

/** How the note is presented; the editor's presentation slot provides it. */
export const presentation = Facet.define<Presentation, Presentation>({
  combine: (values) => values[0] ?? 'live',
});

/** The presentation slot's content for a mode. */
export function presentationFor(mode: Presentation) {
  return [
    presentation.of(mode),
    EditorView.editorAttributes.of({ class: mode === 'source' ? 'cm-vk-source' : 'cm-vk-live' }),
  ];
}

const lineClass = new Map<string, Decoration>();
function line(cls: string): Decoration {
  let deco = lineClass.get(cls);
  if (!deco) lineClass.set(cls, (deco = Decoration.line({ class: cls })));
  return deco;
}

function classFor(name: string): string | null {
  const heading = /^(?:ATXHeading|SetextHeading)([1-6])$/.exec(name);
  if (heading) return `cm-line-h${heading[1]}`;
  switch (name) {
    case 'Blockquote':
      return 'cm-bq';
    case 'FencedCode':
    case 'CodeBlock':
      return 'cm-codeline';
    case 'Frontmatter':
      return 'cm-frontmatter';
    default:
      return null;
  }
}

/** Marks every visible line of each block with its class. */
export const lineClasses = livePlugin((view) => {
  const { state } = view;
  const source = state.facet(presentation) === 'source';
  const out = new DecorationCollector();
  const tree = syntaxTree(state);
  const seen = new Set<string>();
  for (const visible of view.visibleRanges) {
    tree.iterate({
      from: visible.from,
      to: visible.to,
      enter: (ref) => {
        const cls = classFor(ref.name);
        if (!cls) return ref.name === 'Paragraph' ? false : undefined;
        if (source && cls !== 'cm-codeline') return undefined;
        let pos = Math.max(ref.from, visible.from);
        const end = Math.min(ref.to, visible.to);
        while (pos <= end) {
          const l = state.doc.lineAt(pos);
          const key = `${l.from}:${cls}`;
          if (!seen.has(key)) {
            seen.add(key);
            out.add(l.from, l.from, line(cls));
          }
          pos = l.to + 1;
        }
        return cls === 'cm-bq' ? undefined : false;
      },
    });
  }
  return out.finish();
}, false);
