import { beforeAll, describe, expect, it } from 'vitest';
import { ensureSyntaxTree } from '@codemirror/language';
import { languages } from '@codemirror/language-data';
import { EditorState } from '@codemirror/state';
import { type Tree } from '@lezer/common';
import { highlightTree } from '@lezer/highlight';
import { noteLanguage } from './markdown';
import { codeColours, markdownClasses } from './theme';
import { visibleSlice } from './visible-highlighting';

const styles = [markdownClasses, codeColours];

function spans(tree: Tree, from: number, to: number): string[] {
  const out: string[] = [];
  highlightTree(tree, styles, (start, end, style) => out.push(`${start}-${end} ${style}`), from, to);
  return out;
}

/** A note long enough that the parser groups its blocks, with nested code and containers. */
function longNote(): string {
  const parts = ['---\ntitle: Long\n---\n'];
  for (let n = 0; parts.join('').length < 60_000; n++) {
    parts.push(
      `## Part ${n}\n\nText ${n} with *emphasis*, **strong**, ==marks== and [[Note ${n}]].\n\n- [ ] task\n- two\n\n` +
        `\`\`\`js\nconst x${n} = "${n}"; // note\n\`\`\`\n\n> quoted *${n}*\n\n| a | b |\n|---|---|\n| ${n} | x |\n\n`,
    );
  }
  return parts.join('');
}

describe('highlighting only the visible blocks', () => {
  beforeAll(async () => {
    await languages.find((l) => l.name === 'JavaScript')!.load();
  });

  it('gives the classes highlighting the whole tree gives, for any range', () => {
    const doc = longNote();
    const state = EditorState.create({ doc, extensions: noteLanguage() });
    const tree = ensureSyntaxTree(state, doc.length, 1e9)!;
    const end = doc.length;
    const fence = doc.indexOf('```js', end / 2);
    const ranges: [string, number, number][] = [
      ['the start, frontmatter included', 0, 300],
      ['the middle', Math.floor(end / 2), Math.floor(end / 2) + 1500],
      ['from inside a code block', fence + 8, fence + 400],
      ['one character', fence + 12, fence + 13],
      ['the end', end - 1200, end],
      ['empty', 5000, 5000],
      ['everything', 0, end],
    ];
    for (const [what, from, to] of ranges) {
      expect(spans(visibleSlice(tree, from, to), from, to), what).toEqual(spans(tree, from, to));
    }
  });

  it('keeps only a few blocks of a long note', () => {
    const doc = longNote();
    const tree = ensureSyntaxTree(EditorState.create({ doc, extensions: noteLanguage() }), doc.length, 1e9)!;
    const slice = visibleSlice(tree, doc.length - 200, doc.length);
    expect(slice.children.length).toBeLessThan(10);
    expect(slice.length).toBe(tree.length);
  });
});
