// The MDX additions to the note grammar: import and export statements, JSX blocks and inline components,
// and expressions; in MDX, Markdown's indented code, autolinks and HTML give way to them.
import { HighlightStyle, LanguageSupport, syntaxHighlighting } from '@codemirror/language';
import type { Extension } from '@codemirror/state';
import { parseMixed, type Input, type Parser } from '@lezer/common';
import { Tag, tags as t } from '@lezer/highlight';
import type { BlockContext, Element, InlineContext, Line, MarkdownConfig } from '@lezer/markdown';
import { markdownWith } from '../markdown';
import { balancedEnd, matchingCloseTag, parseTag, skipQuoted, TAG_LIMIT, type ParsedTag } from './tags';

export const STATEMENT_LIMIT = 16_384;
export const STATEMENT_LINES = 64;
export const JSX_BLOCK_LIMIT = 262_144;
export const EXPRESSION_LIMIT = 32_768;
export const INLINE_TAG_LIMIT = 512;
/** How deep blocks inside component blocks still get their content parsed as Markdown. */
export const JSX_NESTING = 6;

export const mdxTags = {
  tagName: Tag.define(),
  attrName: Tag.define(),
  attrValue: Tag.define(),
};

/** The node names the MDX grammar adds. */
export const MDX_NODES = {
  esm: 'MdxEsm',
  block: 'MdxJsxBlock',
  selfClosing: 'MdxJsxSelfClosing',
  unclosed: 'MdxJsxUnclosed',
  flow: 'MdxFlowExpression',
  text: 'MdxTextExpression',
  inline: 'MdxInlineComponent',
  html: 'MdxHtmlTag',
  content: 'MdxJsxContent',
} as const;

const inputOf = (cx: BlockContext) => (cx as unknown as { input: Input }).input;

/** Where an import or export statement starting at `from` ends. */
export function statementEnd(doc: string, from: number): number {
  const limit = Math.min(doc.length, from + STATEMENT_LIMIT);
  let depth = 0;
  let breaks = 0;
  let blank = -1;
  let i = from;
  while (i < limit) {
    const skipped = skipQuoted(doc, i, limit);
    if (skipped !== i) {
      i = skipped;
      continue;
    }
    const ch = doc[i];
    if (ch === '\n') {
      if (depth <= 0) break;
      breaks++;
      if (blank < 0 && /^[ \t\r]*\n/.test(doc.slice(i + 1, i + 200))) blank = i;
      if (breaks >= STATEMENT_LINES) {
        i = blank >= 0 ? blank : i;
        break;
      }
    } else if (ch === '(' || ch === '[' || ch === '{') depth++;
    else if (ch === ')' || ch === ']' || ch === '}') depth--;
    i++;
  }
  while (i > from && /[ \t\r]/.test(doc[i - 1])) i--;
  return i;
}

/** Moves the block context past `end` and adds the element. */
function finish(cx: BlockContext, line: Line, elt: Element, end: number): true {
  while (cx.lineStart + line.text.length < end && cx.nextLine());
  cx.nextLine();
  cx.addElement(elt);
  return true;
}

/** Elements for a tag's name and attributes, offset by `base`. */
function tagParts(cx: BlockContext | InlineContext, tag: ParsedTag, base: number): Element[] {
  const parts: Element[] = [];
  if (!tag.fragment) parts.push(cx.elt('MdxTagName', base + tag.nameFrom, base + tag.nameTo));
  for (const attr of tag.attrs) {
    parts.push(cx.elt('MdxAttrName', base + attr.nameFrom, base + attr.nameTo));
    if (attr.valueFrom !== undefined) {
      parts.push(cx.elt(attr.value.kind === 'expression' ? 'MdxAttrExpression' : 'MdxAttrValue', base + attr.valueFrom, base + attr.valueTo!));
    }
  }
  return parts;
}

// The document itself is the one block around a top-level line.
const topLevel = (cx: BlockContext, line: Line) => cx.depth <= 1 && line.indent < 4;

export const mdxSyntax: MarkdownConfig = {
  defineNodes: [
    { name: MDX_NODES.esm, block: true, style: t.meta },
    { name: MDX_NODES.block, block: true },
    { name: MDX_NODES.selfClosing, block: true },
    { name: MDX_NODES.unclosed, block: true },
    { name: MDX_NODES.flow, block: true, style: t.meta },
    { name: MDX_NODES.text, style: t.meta },
    { name: MDX_NODES.inline },
    { name: MDX_NODES.html, style: t.meta },
    { name: 'MdxOpenTag' },
    { name: 'MdxCloseTag' },
    { name: MDX_NODES.content },
    { name: 'MdxTagName', style: mdxTags.tagName },
    { name: 'MdxAttrName', style: mdxTags.attrName },
    { name: 'MdxAttrValue', style: mdxTags.attrValue },
    { name: 'MdxAttrExpression', style: t.meta },
  ],
  remove: ['IndentedCode', 'Autolink', 'HTMLBlock', 'HTMLTag'],
  parseBlock: [
    {
      name: 'MdxEsm',
      before: 'ATXHeading',
      parse(cx, line) {
        if (!topLevel(cx, line) || !/^(?:import|export)[ \t{"'*]/.test(line.text.slice(line.pos))) return false;
        const doc = inputOf(cx);
        const from = cx.lineStart + line.pos;
        let text = doc.read(from, Math.min(doc.length, from + 1024));
        let end = from + statementEnd(text, 0);
        if (end - from >= text.length - 1 && text.length >= 1024) {
          text = doc.read(from, Math.min(doc.length, from + STATEMENT_LIMIT));
          end = from + statementEnd(text, 0);
        }
        return finish(cx, line, cx.elt(MDX_NODES.esm, from, end), end);
      },
    },
    {
      name: 'MdxJsx',
      before: 'ATXHeading',
      parse(cx, line) {
        if (!topLevel(cx, line) || !/^<[A-Za-z_$>]/.test(line.text.slice(line.pos))) return false;
        const doc = inputOf(cx);
        const from = cx.lineStart + line.pos;
        let text = doc.read(from, Math.min(doc.length, from + TAG_LIMIT));
        const tag = parseTag(text, 0);
        if (!tag || tag.closing) return false;
        const open = cx.elt('MdxOpenTag', from, from + tag.end, tagParts(cx, tag, from));
        if (tag.selfClosing) return finish(cx, line, cx.elt(MDX_NODES.selfClosing, from, from + tag.end, [open]), from + tag.end);
        // Read on in growing pieces: most blocks close within a few lines, and the limit is large.
        let close = null;
        for (let size = 4096; ; size *= 4) {
          const end = Math.min(doc.length, from + Math.min(size, JSX_BLOCK_LIMIT));
          text = doc.read(from, end);
          close = matchingCloseTag(text, tag.name, tag.end);
          if (close || end === doc.length || size >= JSX_BLOCK_LIMIT) break;
        }
        if (!close) return finish(cx, line, cx.elt(MDX_NODES.unclosed, from, from + tag.end, [open]), from + tag.end);
        const closeTag = parseTag(text, close.from)!;
        const closeElt = cx.elt('MdxCloseTag', from + close.from, from + close.to, tagParts(cx, closeTag, from));
        // Content sharing the opening tag's line with the closing tag is inline Markdown; content on lines of
        // its own is parsed as Markdown blocks by the nested parser the language mounts there.
        const firstBreak = text.indexOf('\n', tag.end);
        const lastBreak = text.lastIndexOf('\n', close.from);
        const content = firstBreak < 0 || firstBreak > close.from
          ? cx.parser.parseInline(text.slice(tag.end, close.from), from + tag.end)
          : lastBreak > firstBreak ? [cx.elt(MDX_NODES.content, from + firstBreak + 1, from + lastBreak)] : [];
        return finish(cx, line, cx.elt(MDX_NODES.block, from, from + close.to, [open, ...content, closeElt]), from + close.to);
      },
    },
    {
      name: 'MdxFlowExpression',
      before: 'ATXHeading',
      parse(cx, line) {
        if (!topLevel(cx, line) || line.text[line.pos] !== '{') return false;
        const doc = inputOf(cx);
        const from = cx.lineStart + line.pos;
        let text = doc.read(from, Math.min(doc.length, from + 1024));
        let balanced = balancedEnd(text, 0);
        if (balanced < 0 && text.length >= 1024) {
          text = doc.read(from, Math.min(doc.length, from + EXPRESSION_LIMIT));
          balanced = balancedEnd(text, 0);
        }
        const end = balanced > 0 ? from + balanced : cx.lineStart + line.text.length;
        return finish(cx, line, cx.elt(MDX_NODES.flow, from, end), end);
      },
    },
  ],
  parseInline: [
    {
      name: 'MdxInline',
      before: 'Emphasis',
      parse(cx, next, pos) {
        if (next === 123 /* { */) {
          const text = cx.slice(pos, Math.min(cx.end, pos + EXPRESSION_LIMIT));
          const end = balancedEnd(text, 0);
          return end > 0 ? cx.addElement(cx.elt(MDX_NODES.text, pos, pos + end)) : -1;
        }
        if (next !== 60 /* < */) return -1;
        const text = cx.slice(pos, Math.min(cx.end, pos + INLINE_TAG_LIMIT));
        if (/^<\/?[a-z]/.test(text)) {
          const tag = parseTag(text, 0);
          return tag ? cx.addElement(cx.elt(MDX_NODES.html, pos, pos + tag.end, tagParts(cx, tag, pos))) : -1;
        }
        const m = /^<[A-Z][\w$.]*(?:\s[^<>{}\n]*?)?\/>/.exec(text);
        if (!m) return -1;
        const tag = parseTag(text, 0);
        return tag ? cx.addElement(cx.elt(MDX_NODES.inline, pos, pos + m[0].length, tagParts(cx, tag, pos))) : -1;
      },
    },
  ],
};

/** How tag names, attribute names and values look. */
export const mdxHighlighting = syntaxHighlighting(HighlightStyle.define([
  { tag: mdxTags.tagName, class: 'cm-mdx-tagname' },
  { tag: mdxTags.attrName, class: 'cm-mdx-attrname' },
  { tag: mdxTags.attrValue, class: 'cm-mdx-attrvalue' },
]));

// One parser per nesting level: a block's content is parsed by the next level's parser, the last level
// mounts nothing, so nesting stops there.
const levels: Parser[] = [];
const languages: Extension[] = [];

function levelParser(depth: number): Parser {
  return (levels[depth] ??= (levelLanguage(depth) as LanguageSupport).language.parser);
}

function levelLanguage(depth: number): Extension {
  if (languages[depth]) return languages[depth];
  const nesting: MarkdownConfig = {
    wrap: parseMixed((node) => (node.type.name === MDX_NODES.content ? { parser: levelParser(depth + 1) } : null)),
  };
  return (languages[depth] = markdownWith(depth < JSX_NESTING ? [mdxSyntax, nesting] : [mdxSyntax]));
}

/** The note language with MDX, made once. */
export function mdxLanguage(): Extension {
  return levelLanguage(0);
}
