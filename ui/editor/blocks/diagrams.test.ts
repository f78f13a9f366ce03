import { ensureSyntaxTree } from '@codemirror/language';
import { EditorState } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { noteLanguage } from '../markdown';
import { diagrams, type DiagramRenderer, shortError } from './diagrams';
import { allCandidates, blockFields } from './registry';

const CHART = 'x\n\n```mermaid\nxychart-beta\n  x-axis [jan, feb]\n  bar [1, 2]\n```\n';

/** The code each diagram of `text` is drawn from, once the whole text is parsed (on a busy machine the
 * parse at creation may stop early). */
function drawnCode(text: string, renderer: DiagramRenderer): string[] {
  let state = EditorState.create({ doc: text, extensions: [noteLanguage(), diagrams(() => renderer)] });
  ensureSyntaxTree(state, state.doc.length, 5000);
  state = state.update({}).state;
  return state.facet(blockFields).flatMap((f) => allCandidates(state.field(f)).map((c) => (c as unknown as { code: string }).code));
}

describe('diagrams', () => {
  it.each<[DiagramRenderer, string]>([
    ['merman', 'xychart-beta\n  x-axis ["jan", "feb"]\n  bar [1, 2]'],
    ['mermaid', 'xychart-beta\n  x-axis [jan, feb]\n  bar [1, 2]'],
  ])('an xychart is read as the %s renderer reads it', (renderer, code) => {
    expect(drawnCode(CHART, renderer)).toEqual([code]);
  });

  it.each([
    ['Parse error on line 2:\n...\n---^\nExpecting X', 'Parse error on line 2: Expecting X'],
    ['Lexical error.\n-----^', 'Lexical error'],
    ['', 'This diagram could not be drawn'],
  ])('shortens the error %j', (message, short) => expect(shortError(message)).toBe(short));
});
