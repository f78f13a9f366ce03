import { beforeAll, describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { EditorState, type TransactionSpec } from '@codemirror/state';
import type { Tree } from '@lezer/common';
import { noteLanguage } from './markdown';

/** Every named node with its place, nested languages included. */
function shape(tree: Tree): string[] {
  const out: string[] = [];
  tree.iterate({ enter: (n) => void (n.type.isAnonymous || out.push(`${n.name}@${n.from}-${n.to}`)) });
  return out;
}

const fullTree = (doc: string) => ensureSyntaxTree(EditorState.create({ doc, extensions: noteLanguage() }), doc.length, 1e9)!;

/** About 100 kB of notes with the constructs whose ends decide where a parse may restart. */
function longNote(): string {
  const parts = ['---\ntitle: Long\n---\n'];
  for (let n = 0; parts.join('').length < 100_000; n++) {
    parts.push(
      `## Part ${n}\n\nText ${n} with *emphasis* and ==marks==\nand a lazy line.\n\n- one\n- two\n\n  more of two\n\n` +
        `    indented code ${n}\n\n\`\`\`js\nconst x${n} = ${n};\n\`\`\`\n\n> quoted ${n}\n\n<div>\nhtml ${n}\n</div>\n\n` +
        `| a | b |\n|---|---|\n| ${n} | x |\n\nSetext ${n}\n---\n\n`,
    );
  }
  return parts.join('');
}

describe('reparsing a long note after an edit', () => {
  beforeAll(async () => {
    // Fenced code is parsed by its own language once that has loaded.
    await languages.find((l) => l.name === 'JavaScript')!.load();
  });

  it('gives the tree a full parse gives', () => {
    const doc = longNote();
    let state = EditorState.create({ doc, extensions: noteLanguage() });
    ensureSyntaxTree(state, doc.length, 1e9);
    const end = () => state.doc.length;
    const edits: ((s: EditorState) => TransactionSpec)[] = [
      () => ({ changes: { from: end(), insert: 'typed at the end' } }),
      () => ({ changes: { from: end(), insert: '\n===\n' } }),
      () => ({ changes: { from: end(), insert: '\n\n- item\n\n      still the item\n' } }),
      () => ({ changes: { from: end(), insert: '\n```js\nlet open = 1;\n' } }),
      () => ({ changes: { from: end(), insert: '```\n\nafter the fence\n' } }),
      (s) => ({ changes: { from: s.doc.length - 5000, insert: '\n```\nunclosed fence\n' } }),
      (s) => ({ changes: { from: s.doc.length - 5000, to: s.doc.length - 4980 } }),
      (s) => ({ changes: { from: Math.floor(s.doc.length / 2), insert: '<details>\n' } }),
      () => ({ changes: { from: 4, insert: 'draft: true\n' } }),
    ];
    for (const edit of edits) {
      state = state.update(edit(state)).state;
      const tree = ensureSyntaxTree(state, state.doc.length, 1e9)!;
      expect(shape(tree)).toEqual(shape(fullTree(state.doc.toString())));
    }
  }, 60_000);

  it('keeps the unchanged subtrees of the old tree', () => {
    const doc = longNote();
    let state = EditorState.create({ doc, extensions: noteLanguage() });
    const before = ensureSyntaxTree(state, doc.length, 1e9)!;
    state = state.update({ changes: { from: doc.length, insert: 'x' } }).state;
    const after = ensureSyntaxTree(state, state.doc.length, 1e9)!;
    expect(after.children[0]).toBe(before.children[0]);
  }, 30_000);
});
