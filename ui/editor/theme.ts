// The editor's look: the syntax style classes and a theme drawn from the app's colour and size properties,
// so a change of scheme, accent or font restyles the editor without reconfiguring it.
import { HighlightStyle } from '@codemirror/language';
import { EditorView } from '@codemirror/view';
import { tags as t } from '@lezer/highlight';
import { markdownTags } from './markdown';
import { visibleHighlighting } from './visible-highlighting';

/** Blinks of the caret (1.2 s each) after it moves, before it stays lit. */
export const CARET_BLINKS = 8;

/** The syntax style classes; the theme and the site's and user's snippets style them. */
export const markdownClasses = HighlightStyle.define([
  { tag: [t.heading1, t.heading2, t.heading3, t.heading4, t.heading5, t.heading6, t.heading], class: 'cm-hd' },
  { tag: t.strong, fontWeight: '700' },
  { tag: t.emphasis, fontStyle: 'italic' },
  { tag: t.strikethrough, textDecoration: 'line-through', opacity: '0.75' },
  { tag: t.monospace, class: 'cm-inline-code' },
  { tag: [t.link, markdownTags.wikilink], class: 'cm-md-linktext' },
  { tag: t.url, class: 'cm-md-url' },
  { tag: t.quote, class: 'cm-quote-text' },
  { tag: markdownTags.listMark, class: 'cm-list-mark' },
  { tag: [t.processingInstruction, t.meta, t.contentSeparator], class: 'cm-syntax' },
]);

/** Colours for code inside fenced blocks and for text files. */
export const codeColours = HighlightStyle.define([
  { tag: [t.keyword, t.operatorKeyword, t.modifier], color: 'var(--accent)' },
  { tag: [t.string, t.special(t.string), t.regexp], color: 'var(--accent-2)' },
  { tag: [t.number, t.bool, t.null, t.atom], color: 'var(--accent-2)' },
  { tag: [t.comment, t.lineComment, t.blockComment], color: 'var(--text-faint)', fontStyle: 'italic' },
  { tag: [t.typeName, t.className, t.propertyName, t.attributeName], color: 'var(--text)', fontWeight: '600' },
  { tag: [t.tagName, t.labelName], color: 'var(--accent)' },
]);

const MONO = "var(--mono-font, 'DejaVu Sans Mono', ui-monospace, monospace)";

const base = EditorView.theme({
  '&': {
    height: '100%',
    color: 'var(--text, #e6e6e6)',
    backgroundColor: 'transparent',
    fontSize: 'var(--editor-font-size, 16px)',
  },
  '&.cm-focused': { outline: 'none' },
  // The scroller takes its size from the pane, never from its lines: with size and layout contained, a
  // keystroke lays out the editor alone instead of the whole window.
  '.cm-scroller': {
    fontFamily: "var(--editor-font-family, system-ui, sans-serif)",
    lineHeight: 'var(--editor-line-height, 1.6)',
    contain: 'size layout',
  },
  '.cm-content': {
    maxWidth: 'var(--editor-measure, 46rem)',
    margin: '0 auto',
    padding: '2.5rem 1.5rem 40vh',
    caretColor: 'var(--accent, #8ab4ff)',
  },
  '.cm-cursor, .cm-dropCursor': { borderLeftColor: 'var(--accent, #8ab4ff)', borderLeftWidth: '2px' },
  // The caret blinks for about ten seconds after it last moved (or the editor took focus), then stays lit, as
  // the desktop's own text fields do: a blink that never ends repaints the window for ever while nobody types.
  '&.cm-focused > .cm-scroller > .cm-cursorLayer': { animationIterationCount: String(CARET_BLINKS) },
  '&.cm-focused > .cm-scroller > .cm-selectionLayer .cm-selectionBackground, .cm-selectionBackground, ::selection': {
    backgroundColor: 'var(--selection, rgba(120, 160, 255, 0.3))',
  },
  '.cm-gutters': { backgroundColor: 'transparent', border: 'none', color: 'var(--text-faint)' },
  '.cm-foldGutter .cm-gutterElement': { cursor: 'pointer', padding: '0 2px' },
  '.vk-fold': { opacity: '0', transition: 'opacity 120ms', fontSize: '0.8em' },
  '.cm-gutterElement:hover .vk-fold, .vk-fold.vk-folded': { opacity: '1' },
  '.cm-foldPlaceholder': { backgroundColor: 'var(--bg-3)', border: 'none', color: 'var(--text-dim)', padding: '0 0.4em' },
  '.cm-placeholder': { color: 'var(--text-faint)' },
  '.cm-panels': { backgroundColor: 'var(--bg-1)', color: 'var(--text)' },
  '.cm-searchMatch': { backgroundColor: 'var(--search-match)' },
  '.cm-searchMatch-selected': { backgroundColor: 'var(--search-match-sel)' },

  // Markdown syntax classes.
  '.cm-hd': { fontWeight: '700', color: 'var(--text)' },
  '.cm-line-h1': { fontSize: 'calc(1em * var(--heading-scale, 1) * 1.9)', lineHeight: '1.25', paddingTop: '0.5em' },
  '.cm-line-h2': { fontSize: 'calc(1em * var(--heading-scale, 1) * 1.5)', lineHeight: '1.3', paddingTop: '0.4em' },
  '.cm-line-h3': { fontSize: 'calc(1em * var(--heading-scale, 1) * 1.25)', paddingTop: '0.3em' },
  '.cm-line-h4': { fontSize: 'calc(1em * var(--heading-scale, 1) * 1.1)' },
  '.cm-line-h5, .cm-line-h6': { fontSize: '1em' },
  '.cm-line-h6': { color: 'var(--text-dim)' },
  '.cm-syntax': { color: 'var(--text-faint)' },
  '.cm-list-mark': { color: 'var(--text-dim)' },
  '.cm-inline-code': {
    fontFamily: MONO,
    fontSize: '0.9em',
    backgroundColor: 'var(--code-bg, rgba(127, 127, 127, 0.15))',
    borderRadius: '4px',
    padding: '0.1em 0.25em',
  },
  '.cm-md-linktext': { color: 'var(--link, var(--accent))', textDecoration: 'underline', textUnderlineOffset: '2px' },
  '.cm-md-url': { color: 'var(--text-faint)' },
  '.cm-quote-text': { color: 'var(--text-dim)' },
  '.cm-bq': { borderLeft: '3px solid var(--border, #444)', paddingLeft: '1em' },
  '.cm-codeline': { fontFamily: MONO, fontSize: '0.9em', backgroundColor: 'var(--code-bg, rgba(127, 127, 127, 0.12))' },
  '.cm-frontmatter': { fontFamily: MONO, fontSize: '0.85em', color: 'var(--text-dim)' },
  '&.cm-vk-source .cm-line': { fontFamily: MONO, fontSize: '0.95em' },

  // Live rendering.
  '.cm-vk-bullet': { color: 'var(--text-dim)', display: 'inline-block', minWidth: '0.9em' },
  '.cm-wikilink': { color: 'var(--link, var(--accent))', cursor: 'pointer' },
  '.cm-wikilink-active': { cursor: 'text' },
  '.vk-hl': { backgroundColor: 'var(--mark-bg, rgba(255, 214, 10, 0.35))', borderRadius: '2px' },
  '.vk-hl-mark': { color: 'var(--text-faint)' },
  '.vk-task-checkbox': {
    display: 'inline-block',
    width: '0.95em',
    height: '0.95em',
    margin: '0 0.45em 0 0',
    verticalAlign: '-0.12em',
    border: '1.5px solid var(--text-dim, #999)',
    borderRadius: '3px',
    cursor: 'pointer',
    boxSizing: 'border-box',
  },
  '.vk-task-checkbox.vk-checked': {
    position: 'relative',
    backgroundColor: 'var(--accent, #8ab4ff)',
    borderColor: 'var(--accent, #8ab4ff)',
  },
  // The tick is drawn in the accent's contrast colour, so it shows on light and dark accents alike.
  '.vk-task-checkbox.vk-checked::after': {
    content: '""',
    position: 'absolute',
    left: '28%',
    top: '8%',
    width: '28%',
    height: '55%',
    border: 'solid var(--accent-contrast, #fff)',
    borderWidth: '0 2px 2px 0',
    transform: 'rotate(45deg)',
  },
  '.vk-task-done': { textDecoration: 'line-through', opacity: '0.6' },
  '.vk-external-icon::after': { content: '"↗"', fontSize: '0.75em', marginLeft: '0.15em', color: 'var(--text-faint)' },
  '.cm-vk-unrendered': { textDecoration: 'underline wavy var(--text-faint)', textUnderlineOffset: '3px' },
  '.cm-vk-unrendered-line': { boxShadow: 'inset 3px 0 0 var(--text-faint)' },
  '&.cm-reading .cm-cursor': { display: 'none' },
});

/** The editor's theme and syntax styles. */
export function editorTheme() {
  return [base, visibleHighlighting([markdownClasses, codeColours])];
}
