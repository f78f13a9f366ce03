// After each test file, the editors it left open are closed: their timers (the background parse, the link
// checks) would otherwise fire once the file's page is gone and fail on what it no longer has.
import { EditorView } from '@codemirror/view';
import { afterAll } from 'vitest';

afterAll(() => {
  if (typeof document === 'undefined') return;
  for (const element of document.querySelectorAll<HTMLElement>('.cm-editor')) EditorView.findFromDOM(element)?.destroy();
});
