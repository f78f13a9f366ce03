import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import ConflictDialog from './ConflictDialog.svelte';
import { workspace } from '../workspace.svelte';

afterEach(() => {
  workspace.editor.conflicts = [];
  cleanup();
});

describe('the "Changed in two places" dialog', () => {
  it('shows what differs, and keeps the keys while it asks', async () => {
    const editor = document.createElement('textarea');
    document.body.append(editor);
    editor.focus();
    render(ConflictDialog);
    workspace.editor.conflicts = [{ path: '/v/a.md', name: 'A', mine: 'one\ntwo MINE\nthree', theirs: 'one\ntwo\nthree\n\nOUTSIDE\n' }];
    await tick();
    const changes = screen.getByRole('group', { name: 'What keeping your version changes in the file on disk' });
    expect([...changes.querySelectorAll('.vk-line')].map((line) => line.textContent?.trim())).toEqual([
      '−two', '−three', '−', '−OUTSIDE', '+two MINE', '+three',
    ]);
    const dialog = screen.getByRole('dialog');
    expect(dialog.contains(document.activeElement)).toBe(true);
    // No button has the focus, so a key still being typed chooses nothing; the editor cannot take it back.
    expect(document.activeElement?.tagName).not.toBe('BUTTON');
    editor.focus();
    expect(dialog.contains(document.activeElement)).toBe(true);
    await fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).not.toBeNull();
    editor.remove();
  });
});
