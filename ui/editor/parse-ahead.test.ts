import { ensureSyntaxTree, syntaxTree } from '@codemirror/language';
import { Compartment } from '@codemirror/state';
import type { EditorView } from '@codemirror/view';
import { afterEach, expect, it, vi } from 'vitest';
import { noteExtensions } from './extensions';
import { viewOf } from './test-support';

let view: EditorView;
afterEach(() => view?.destroy());

it('parses a long note to its end in the background, and again after an edit', async () => {
  const text = Array.from({ length: 6000 }, (_, n) => `## Part ${n}\n\nSome *words* of part ${n}.\n`).join('\n');
  view = viewOf(text, noteExtensions({ ref: { path: '/vault/long.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} }), false);
  expect(syntaxTree(view.state).length).toBeLessThan(view.state.doc.length);
  await vi.waitFor(() => expect(syntaxTree(view.state).length).toBe(view.state.doc.length), { timeout: 60_000, interval: 20 });
  view.dispatch({ changes: { from: 0, insert: '```\n' } });
  await vi.waitFor(() => expect(syntaxTree(view.state).length).toBe(view.state.doc.length), { timeout: 60_000, interval: 20 });
  expect(syntaxTree(view.state).topNode.firstChild?.name).toBe('FencedCode');
}, 120_000);

it('a change made before the tree reaches the visible lines reparses only what was parsed', () => {
  const text = Array.from({ length: 20000 }, (_, n) => `## Part ${n}\n\nSome *words* of part ${n}.\n`).join('\n');
  view = viewOf(text, noteExtensions({ ref: { path: '/vault/long.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} }), false);
  const end = view.state.doc.length;
  view.dispatch({ selection: { anchor: end }, scrollIntoView: true });
  const parsed = syntaxTree(view.state).length;
  expect(parsed).toBeLessThan(view.viewport.to);
  for (const key of 'typed') view.dispatch({ changes: { from: view.state.doc.length, insert: key } });
  // A parse stops at the end of a block, a line or two past where it was asked to.
  expect(syntaxTree(view.state).length).toBeLessThan(parsed + 1000);
});

it('a change right after the state takes a longer tree still reparses only what was parsed', () => {
  const text = Array.from({ length: 20000 }, (_, n) => `## Part ${n}\n\nSome *words* of part ${n}.\n`).join('\n');
  view = viewOf(text, noteExtensions({ ref: { path: '/vault/long.md' }, live: new Compartment(), mode: 'live', dialect: null, onChange: () => {} }), false);
  const end = view.state.doc.length;
  view.dispatch({ selection: { anchor: end }, scrollIntoView: true });
  // The background parse reaches a little further, and the state takes its tree.
  ensureSyntaxTree(view.state, syntaxTree(view.state).length + 50_000, 1e9);
  view.dispatch({});
  const parsed = syntaxTree(view.state).length;
  view.dispatch({ changes: { from: end, insert: 'k' } });
  // The reparse that comes with a change has a time budget: on a busy machine it may stop a block short.
  expect(syntaxTree(view.state).length).toBeGreaterThan(parsed - 1000);
  expect(syntaxTree(view.state).length).toBeLessThan(parsed + 1000);
});
