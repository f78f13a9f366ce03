// Typing near the end of a long note without reparsing all of it. When Lezer's Markdown parser starts from
// the top of a note it takes the unchanged blocks of the old tree one by one and rebuilds the document's
// node over all of them: in a note of tens of thousands of blocks that is tens of milliseconds a keystroke.
// This wrapper keeps the old tree's subtrees that lie wholly before the change as they are, lets the
// parser read only what follows, and joins the two. It sits inside the wrapper that parses fenced code in
// its own language, which then finds the kept subtrees already done.
import { type Input, type PartialParse, Tree, TreeBuffer, type TreeFragment } from '@lezer/common';
import type { BlockContext, MarkdownConfig, MarkdownParser } from '@lezer/markdown';

/** Blocks after which a following line can still belong to them, so parsing may not restart there. */
const OPEN_ENDED = new Set(['CodeBlock', 'ListItem', 'OrderedList', 'BulletList']);

/** Below this, reparsing everything is cheap enough. */
const MIN_PREFIX = 64 * 1024;

/** Whether parsing may restart on the line after `node`: its last block is closed. */
function closedAfter(node: Tree | TreeBuffer): boolean {
  let tree: Tree | TreeBuffer = node;
  while (tree instanceof Tree && tree.type.isAnonymous) {
    const last = tree.children[tree.children.length - 1];
    if (!last) return false;
    tree = last;
  }
  return tree instanceof Tree && tree.type.is('Block') && !OPEN_ENDED.has(tree.type.name);
}

/** Where the last blank line (only spaces and quote marks) before `to` begins: nothing after it is kept,
 * as the parser's own reuse keeps nothing after it. */
function lastBlankLine(input: Input, from: number, to: number): number {
  let inBlank = false;
  for (let pos = to; pos > from; ) {
    const start = Math.max(from, pos - 256);
    const chunk = input.read(start, pos);
    for (let i = chunk.length - 1; i >= 0; i--) {
      const ch = chunk.charCodeAt(i);
      if (ch === 10) {
        if (inBlank) return start + i;
        inBlank = true;
      } else if (ch !== 32 && ch !== 9 && ch !== 13 && ch !== 62) {
        inBlank = false;
      }
    }
    pos = start;
  }
  return from;
}

interface Prefix {
  children: (Tree | TreeBuffer)[];
  positions: number[];
  /** The end of the last kept block. */
  end: number;
}

/** The subtrees of the document node `tree` that end by `limit`, descending into the grouping nodes that
 * straddle it; the last kept block must be closed. */
function keptPrefix(tree: Tree, limit: number): Prefix | null {
  const children: (Tree | TreeBuffer)[] = [];
  const positions: number[] = [];
  const collect = (node: Tree, offset: number): void => {
    for (let i = 0; i < node.children.length; i++) {
      const child = node.children[i];
      const from = offset + node.positions[i];
      if (from + child.length <= limit) {
        children.push(child);
        positions.push(from);
      } else {
        if (child instanceof Tree && child.type.isAnonymous && from < limit) collect(child, from);
        return;
      }
    }
  };
  collect(tree, 0);
  while (children.length > 0 && !closedAfter(children[children.length - 1])) {
    children.pop();
    positions.pop();
  }
  if (children.length === 0) return null;
  const last = children.length - 1;
  return { children, positions, end: positions[last] + children[last].length };
}

/** The kept prefix for a parse of the whole of `input`, when the first fragment starts the old tree. */
function prefixFor(input: Input, fragments: readonly TreeFragment[], ranges: readonly { from: number; to: number }[]): Prefix | null {
  const first = fragments[0];
  if (ranges.length !== 1 || ranges[0].from !== 0 || !first || first.from !== 0 || first.offset !== 0) return null;
  const limit = first.openEnd ? lastBlankLine(input, 0, first.to) : first.to;
  if (limit < MIN_PREFIX) return null;
  const prefix = keptPrefix(first.tree, limit);
  // The kept blocks end a line; the parse restarts on the next one.
  if (!prefix || prefix.end < MIN_PREFIX || prefix.end >= ranges[0].to || input.read(prefix.end, prefix.end + 1) !== '\n') {
    return null;
  }
  return prefix;
}

/** The parser's configuration without its wrappers, to parse the rest of a note with. */
const bareParsers = new WeakMap<MarkdownParser, MarkdownParser>();
function bare(parser: MarkdownParser): MarkdownParser {
  let found = bareParsers.get(parser);
  if (!found) bareParsers.set(parser, (found = Object.create(parser, { wrappers: { value: [] } }) as MarkdownParser));
  return found;
}

/** The parse of what follows the kept prefix; its tree is joined to the prefix. */
class RestParse implements PartialParse {
  constructor(
    private readonly rest: PartialParse,
    private readonly prefix: Prefix,
    private readonly start: number,
  ) {}

  get parsedPos(): number {
    return this.rest.parsedPos;
  }

  get stoppedAt(): number | null {
    return this.rest.stoppedAt;
  }

  stopAt(pos: number): void {
    this.rest.stopAt(pos);
  }

  advance(): Tree | null {
    const rest = this.rest.advance();
    if (!rest) return null;
    const { children, positions } = this.prefix;
    const joined = new Tree(
      rest.type,
      [...children, ...rest.children],
      [...positions, ...rest.positions.map((p) => p + this.start)],
      this.start + rest.length,
      rest.propValues,
    );
    // Kept subtrees and each parse's new blocks pile up at the top; regroup them now and then.
    return joined.children.length > 64 ? joined.balance() : joined;
  }
}

/** Reuses the unchanged leading blocks of a long note whole. */
export const PrefixReuse: MarkdownConfig = {
  wrap: (inner, input, fragments, ranges) => {
    const prefix = prefixFor(input, fragments, ranges);
    if (!prefix) return inner;
    const start = prefix.end + 1;
    const parser = bare((inner as BlockContext).parser);
    return new RestParse(parser.startParse(input, fragments, [{ from: start, to: ranges[ranges.length - 1].to }]), prefix, start);
  },
};
