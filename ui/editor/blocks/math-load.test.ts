// KaTeX is not part of the interface's start: a formula shown before it is loaded stands as its source, then
// is drawn in place. Its own file, so that KaTeX is not loaded yet when the test begins.
import type { EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { loadKatex } from './math';
import { noteView } from './test-view';

let view: EditorView;
afterEach(() => view?.destroy());

describe('math before KaTeX is loaded', () => {
  it('shows the source, then draws the formula in place once KaTeX is there', async () => {
    view = noteView('x\n\n$$\nE = mc^2\n$$\n\nand $a^2$ inline');
    const block = view.contentDOM.querySelector('.vk-math-block')!;
    expect(block.classList.contains('vk-math-pending')).toBe(true);
    expect(block.textContent).toBe('E = mc^2');
    expect(view.contentDOM.querySelector('.vk-math-inline.vk-math-pending')?.textContent).toBe('a^2');
    await loadKatex();
    await Promise.resolve();
    expect(view.contentDOM.querySelector('.vk-math-pending')).toBeNull();
    expect(view.contentDOM.querySelector('.vk-math-block .katex')).not.toBeNull();
    expect(view.contentDOM.querySelector('.vk-math-inline .katex')).not.toBeNull();
  }, 30_000);
});
