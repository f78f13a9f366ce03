// Where a transaction changed what the block renderers read: the text it edited and the part of the syntax
// tree that differs. Lezer hands unchanged blocks over to the new tree as the same objects, so walking the
// old and new trees' top-level blocks side by side, from the start and from the end, skipping subtrees the
// two share, finds the changed part in a few steps even when an edit turns the rest of the note into code.
import { syntaxTree } from '@codemirror/language';
import type { ChangeDesc, Transaction } from '@codemirror/state';
import { NodeProp, Tree, type TreeBuffer } from '@lezer/common';

export interface Region {
  from: number;
  to: number;
}

interface Frame {
  node: Tree;
  offset: number;
  index: number;
}

/** A node the walk looks through: an anonymous grouping node that holds no other language. */
const isGroup = (node: Tree | TreeBuffer): node is Tree => node instanceof Tree && node.type.isAnonymous && !node.prop(NodeProp.mounted);

/** Steps through the top-level blocks of a tree in one direction, entering grouping nodes only when asked. */
class BlockWalk {
  private readonly stack: Frame[];

  constructor(
    tree: Tree,
    private readonly forward: boolean,
  ) {
    this.stack = [{ node: tree, offset: 0, index: forward ? 0 : tree.children.length - 1 }];
  }

  /** The current node and its start, or null at the end. */
  current(): { node: Tree | TreeBuffer; from: number } | null {
    for (;;) {
      const top = this.stack[this.stack.length - 1];
      if (!top) return null;
      if (top.index >= 0 && top.index < top.node.children.length) {
        return { node: top.node.children[top.index], from: top.offset + top.node.positions[top.index] };
      }
      // A finished grouping node: its parent moved past it when it was entered.
      this.stack.pop();
    }
  }

  next(): void {
    const top = this.stack[this.stack.length - 1];
    if (top) top.index += this.forward ? 1 : -1;
  }

  enter(node: Tree, from: number): void {
    this.stack.push({ node, offset: from, index: this.forward ? 0 : node.children.length - 1 });
  }
}

/** Walks two trees in step while they share their nodes; `place` maps an old position into the new text.
 * Returns where they part, in the new text's positions, or null when they share every block. */
function walkShared(older: Tree, newer: Tree, forward: boolean, place: (pos: number) => number): number | null {
  const a = new BlockWalk(older, forward);
  const b = new BlockWalk(newer, forward);
  for (;;) {
    const x = a.current();
    const y = b.current();
    if (!x && !y) return null;
    if (!x || !y) {
      if (forward) return x ? place(x.from) : y!.from;
      return x ? place(x.from + x.node.length) : y!.from + y!.node.length;
    }
    const xFrom = place(x.from);
    if (x.node === y.node && xFrom === y.from) {
      a.next();
      b.next();
      continue;
    }
    // Regrouped runs of the same blocks: look inside the larger grouping node first, to line them up.
    const xGroup = isGroup(x.node);
    const yGroup = isGroup(y.node);
    const sameEdge = forward ? xFrom === y.from : place(x.from + x.node.length) === y.from + y.node.length;
    if (sameEdge && xGroup && (!yGroup || x.node.length >= y.node.length)) {
      a.next();
      a.enter(x.node as Tree, x.from);
    } else if (sameEdge && yGroup) {
      b.next();
      b.enter(y.node as Tree, y.from);
    } else {
      if (forward) return Math.min(xFrom, y.from);
      return Math.max(place(x.from + x.node.length), y.from + y.node.length);
    }
  }
}

/** The part of the new tree that differs from the old one (old positions mapped through `changes`), or
 * null when the trees are the same. */
export function treeDifference(older: Tree, newer: Tree, changes: ChangeDesc): Region | null {
  if (older === newer) return null;
  const forwardPlace = (pos: number) => changes.mapPos(pos, -1);
  const backwardPlace = (pos: number) => changes.mapPos(pos, 1);
  const from = walkShared(older, newer, true, forwardPlace);
  if (from === null) return null;
  const to = walkShared(older, newer, false, backwardPlace) ?? from;
  return { from: Math.min(from, to), to: Math.max(from, to) };
}

const regions = new WeakMap<Transaction, Region | null>();

/** The text a transaction edited and the part of the tree that changed, as one range of the new text. */
export function changedRegion(tr: Transaction): Region | null {
  if (regions.has(tr)) return regions.get(tr)!;
  let from = Infinity;
  let to = -Infinity;
  tr.changes.iterChangedRanges((_fromA, _toA, fromB, toB) => {
    from = Math.min(from, fromB);
    to = Math.max(to, toB);
  });
  const tree = treeDifference(syntaxTree(tr.startState), syntaxTree(tr.state), tr.changes);
  if (tree) {
    from = Math.min(from, tree.from);
    to = Math.max(to, tree.to);
  }
  // Past where the new tree stops, the parse has not caught up yet: what was found there stays until the
  // tree grows over it, as the grown part is then looked at again.
  const known = syntaxTree(tr.state).length;
  if (known < tr.state.doc.length) to = Math.min(to, known);
  const region = from <= to ? { from, to } : null;
  regions.set(tr, region);
  return region;
}
