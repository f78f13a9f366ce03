// The Markdown language of notes: Lezer's GFM parser with the syntax this editor draws on top of it
// (frontmatter, ==highlights==, [[wikilinks]] and ![[embeds]]), fenced-code languages loaded on demand.
import { markdown, markdownLanguage } from '@codemirror/lang-markdown';
import { html } from '@codemirror/lang-html';
import { foldNodeProp, Language, LanguageSupport, LRLanguage } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import type { Extension } from '@codemirror/state';
import type { Input } from '@lezer/common';
import { parser as htmlParser } from '@lezer/html';
import { styleTags, Tag, tags as t } from '@lezer/highlight';
import type { BlockContext, InlineContext, Line, MarkdownConfig, MarkdownParser } from '@lezer/markdown';
import { PrefixReuse } from './prefix-reuse';

/** Tags of our own, so list marks and highlights can be styled apart from other marks. */
export const markdownTags = {
  listMark: Tag.define(t.processingInstruction),
  highlight: Tag.define(),
  wikilink: Tag.define(t.link),
};

const FRONTMATTER_LIMIT = 200;
const FRONTMATTER_CLOSE = /^(?:---|\.\.\.)[ \t]*$/;

/** Whether the "---" opening the document is closed within the first lines. */
function frontmatterCloses(cx: BlockContext): boolean {
  // The parser keeps its input to itself; without it, an opening line is taken as a block.
  const input = (cx as unknown as { input?: Input }).input;
  if (!input) return true;
  const head = input.read(0, Math.min(input.length, 64 * 1024)).split('\n', FRONTMATTER_LIMIT);
  return head.slice(1).some((line) => FRONTMATTER_CLOSE.test(line.replace(/\r$/, '')));
}

/** A YAML block that opens the document with "---" and closes with "---" or "..."; without it the closing
 * line would turn the YAML into a setext heading. */
const Frontmatter: MarkdownConfig = {
  defineNodes: [
    { name: 'Frontmatter', block: true, style: t.meta },
    { name: 'FrontmatterMark', style: t.processingInstruction },
  ],
  parseBlock: [
    {
      name: 'Frontmatter',
      before: 'HorizontalRule',
      parse(cx: BlockContext, line: Line) {
        if (cx.lineStart !== 0 || line.text.replace(/^\uFEFF/, '').trimEnd() !== '---') return false;
        if (!frontmatterCloses(cx)) return false;
        const marks = [cx.elt('FrontmatterMark', 0, line.text.length)];
        let end = line.text.length;
        let count = 1;
        while (cx.nextLine() && count++ < FRONTMATTER_LIMIT) {
          end = cx.lineStart + line.text.length;
          if (FRONTMATTER_CLOSE.test(line.text)) {
            marks.push(cx.elt('FrontmatterMark', cx.lineStart, end));
            cx.nextLine();
            break;
          }
        }
        cx.addElement(cx.elt('Frontmatter', 0, end, marks));
        return true;
      },
    },
  ],
};

const HighlightDelim = { resolve: 'Highlight', mark: 'HighlightMark' };
const PUNCTUATION = /[!-/:-@[-`{-~\p{P}\p{S}]/u;

/** "==text==", delimited like strikethrough. */
const Highlight: MarkdownConfig = {
  defineNodes: [
    { name: 'Highlight', style: { 'Highlight/...': markdownTags.highlight } },
    { name: 'HighlightMark', style: t.processingInstruction },
  ],
  parseInline: [
    {
      name: 'Highlight',
      after: 'Emphasis',
      parse(cx: InlineContext, next: number, pos: number) {
        if (next !== 61 || cx.char(pos + 1) !== 61 || cx.char(pos + 2) === 61) return -1;
        const before = cx.slice(pos - 1, pos);
        const after = cx.slice(pos + 2, pos + 3);
        const sBefore = /\s|^$/.test(before);
        const sAfter = /\s|^$/.test(after);
        const pBefore = PUNCTUATION.test(before);
        const pAfter = PUNCTUATION.test(after);
        return cx.addDelimiter(
          HighlightDelim,
          pos,
          pos + 2,
          !sAfter && (!pBefore || sBefore || pAfter),
          !sBefore && (!pAfter || sAfter || pBefore),
        );
      },
    },
  ],
};

/** "[[target]]" or "[[target|alias]]", and the embed form with a leading "!". */
export const WikiLinks: MarkdownConfig = {
  defineNodes: [
    { name: 'WikiLink', style: { 'WikiLink/...': markdownTags.wikilink } },
    { name: 'WikiEmbed' },
    { name: 'WikiLinkMark', style: t.processingInstruction },
  ],
  parseInline: [
    {
      name: 'WikiLink',
      before: 'Link',
      parse(cx: InlineContext, next: number, pos: number) {
        const embed = next === 33;
        const open = embed ? pos + 1 : pos;
        if ((next !== 91 && !embed) || cx.char(open) !== 91 || cx.char(open + 1) !== 91) return -1;
        let end = open + 2;
        for (; end < cx.end; end++) {
          const c = cx.char(end);
          if (c === 93) break;
          if (c === 91 || c === 10) return -1;
        }
        if (end === open + 2 || end + 1 >= cx.end + 1 || cx.char(end + 1) !== 93) return -1;
        const link = cx.elt('WikiLink', open, end + 2, [
          cx.elt('WikiLinkMark', open, open + 2),
          cx.elt('WikiLinkMark', end, end + 2),
        ]);
        return cx.addElement(embed ? cx.elt('WikiEmbed', pos, end + 2, [link]) : link);
      },
    },
  ],
};

/** List marks get a tag of their own; blocks do not fold by their syntax (notes fold by headings and list
 * items only, see the folding service). */
const NoteProps: MarkdownConfig = {
  props: [
    styleTags({ ListMark: markdownTags.listMark }),
    foldNodeProp.add(() => null as unknown as undefined),
  ],
};

let language: Extension | null = null;

/** HTML in notes, with its tags' completion and closing, but script and style contents left as plain
 * text: they are not part of the note's prose, and highlighting them as code made the block look like it. */
function noteHtml(): LanguageSupport {
  const plain = LRLanguage.define({ name: 'html', parser: htmlParser.configure({ dialect: 'noMatch' }) });
  return new LanguageSupport(plain, html({ matchClosingTags: false }).support);
}

/** The Markdown language of notes with `extra` syntax, without its own key bindings (the editor adds them
 * itself). */
export function markdownWith(extra: MarkdownConfig[]): Extension {
  // Reuse goes first, so that the fenced-code parsing around it finds the reused blocks done.
  const base = markdownLanguage.parser as MarkdownParser;
  return markdown({
    base: new Language(markdownLanguage.data, base.configure([PrefixReuse])),
    codeLanguages: languages,
    htmlTagLanguage: noteHtml(),
    addKeymap: false,
    extensions: [Frontmatter, Highlight, WikiLinks, NoteProps, ...extra],
  });
}

/** The Markdown language of notes; made once, since configuring the parser is not free. */
export function noteLanguage(): Extension {
  return (language ??= markdownWith([]));
}
