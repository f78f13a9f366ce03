import { EditorState } from '@codemirror/state';
import { drawSelection, EditorView } from '@codemirror/view';
import { afterEach, describe, expect, it } from 'vitest';
import { CARET_BLINKS, editorTheme } from './theme';

describe('the caret', () => {
  let view: EditorView | null = null;
  afterEach(() => {
    view?.destroy();
    view = null;
  });

  it('stops blinking after a while, so an idle window is not repainted for ever', () => {
    const parent = document.body.appendChild(document.createElement('div'));
    view = new EditorView({ state: EditorState.create({ doc: 'text', extensions: [drawSelection(), editorTheme()] }), parent });
    view.focus();
    view.dom.classList.add('cm-focused');
    const layer = view.dom.querySelector('.cm-cursorLayer')!;
    const style = getComputedStyle(layer);
    expect(style.animationIterationCount).toBe(String(CARET_BLINKS));
  });
});
