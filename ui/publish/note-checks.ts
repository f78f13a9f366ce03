// What the Publish dialog looks for in a note's text besides its frontmatter: "%%" comments a site may not
// remove, and links to the site's own pages. Both read the note with the editor's Markdown parser, so code
// and the frontmatter never count.
import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { noteLanguage } from '../editor/markdown';
import { comments, findComments } from '../editor/blocks/comments';

/** How long the parser may take over one note, in milliseconds; a note it cannot finish gives what it has. */
const PARSE_MS = 500;

function parsed(text: string) {
  const state = EditorState.create({ doc: text, extensions: [noteLanguage(), comments(false)] });
  return { state, tree: ensureSyntaxTree(state, state.doc.length, PARSE_MS) };
}

/** The "%%" … "%%" spans of a note, outside code and the frontmatter. */
export function commentSpans(text: string): { from: number; to: number }[] {
  if (!text.includes('%%')) return [];
  return findComments(parsed(text).state).map(({ from, to }) => ({ from, to }));
}

/** The site-absolute links of a note: Markdown links (not images) and reference definitions whose target
 * starts with "/". */
export function internalLinks(text: string): { href: string; from: number }[] {
  if (!text.includes('](/') && !text.includes(']: /') && !text.includes(']:/')) return [];
  const { state, tree } = parsed(text);
  const links: { href: string; from: number }[] = [];
  tree?.iterate({
    enter(node) {
      if (node.name !== 'Link' && node.name !== 'LinkReference') return;
      const url = node.node.getChild('URL');
      if (!url) return false;
      let href = state.doc.sliceString(url.from, url.to);
      if (href.startsWith('<') && href.endsWith('>')) href = href.slice(1, -1);
      if (href.startsWith('/')) links.push({ href, from: node.from });
      return false;
    },
  });
  return links;
}
