import { syntaxTree } from '@codemirror/language';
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
