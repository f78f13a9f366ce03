import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { checkName, confirm, describeError, noticeKind, notices, notify, prompt } from '../notices';
import { answerPrompt, menuPosition, promptSelectionEnd } from './state.svelte';

describe('notices', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    notices.list = [];
  });
  afterEach(() => vi.useRealTimers());

  it.each([
    ['Could not open blog', 'error'],
    ['Permission denied', 'error'],
    ['Nothing to save', 'warn'],
    ['Already saved', 'warn'],
    ['Saved 10:42', 'success'],
    ['Recovered a.md. Undo to keep the saved version.', 'success'],
    ['Reloaded from disk', 'info'],
  ])('%s is a notice of kind %s', (text, kind) => {
    expect(noticeKind(text)).toBe(kind);
  });

  it('shows the same notice once, keeps errors until dismissed and lets a success go after 3.5 s', () => {
    notify('Disk full', 'error');
    notify(' Disk full ', 'error');
    notify('Saved', 'success');
    expect(notices.list.map((n) => n.text)).toEqual(['Disk full', 'Saved']);
    expect(notify('   ')).toBe(0);
    vi.advanceTimersByTime(3499);
    expect(notices.list).toHaveLength(2);
    vi.advanceTimersByTime(1);
    expect(notices.list.map((n) => n.kind)).toEqual(['error']);
    vi.advanceTimersByTime(60_000);
    expect(notices.list).toHaveLength(1);
  });
});

describe('dialogs', () => {
  it('a new prompt answers a pending one with null; answers are trimmed and blank is none', async () => {
    const first = prompt('Rename', { value: 'draft.post.md' });
    const second = prompt('Rename again');
    expect(await first).toBeNull();
    answerPrompt('  new name  ');
    expect(await second).toBe('new name');
    const third = prompt('Name');
    answerPrompt('   ');
    expect(await third).toBeNull();
  });

  it('a new confirmation answers a pending one with false', async () => {
    const first = confirm('Delete?');
    const second = confirm('Really?', { danger: true });
    expect(await first).toBe(false);
    const { answerConfirm } = await import('./state.svelte');
    answerConfirm(true);
    expect(await second).toBe(true);
  });

  it.each([
    ['draft.post.md', 10],
    ['.hidden', 7],
    ['README', 6],
  ])('a prompt holding %s selects up to %i', (value, end) => {
    expect(promptSelectionEnd(value)).toBe(end);
  });

  it('keeps the context menu inside the window, opening left or up when it would overflow', () => {
    expect(menuPosition(10, 10, 100, 50, 800, 600)).toEqual({ left: 10, top: 10 });
    expect(menuPosition(750, 580, 100, 50, 800, 600)).toEqual({ left: 650, top: 530 });
    expect(menuPosition(50, 40, 100, 300, 800, 200)).toEqual({ left: 50, top: 4 });
  });
});

describe('describeError', () => {
  it.each([
    ['No such file or directory (os error 2)', 'It is no longer there. It may have been moved or deleted outside Velk.'],
    ['Read-only file system (os error 30)', 'Permission was denied. The folder may be read-only or protected.'],
    ['Text file busy (os error 26)', 'It is open in another program. Close it there and try again.'],
    ['File exists (os error 17)', 'Something with that name already exists here.'],
    ['File name too long (os error 36)', 'That name, or the path it makes, is too long.'],
    ['No space left on device (os error 28)', 'The disk is full.'],
    ['Disk quota exceeded (os error 122)', 'The disk is full.'],
    ['Something odd (os error 5)', 'The file system refused.'],
    ['  ', 'The file system refused.'],
    ['path escapes vault: \\\\?\\C:\\x', 'path escapes vault: C:\\x'],
  ])('%s', (message, text) => {
    expect(describeError(message)).toBe(text);
    expect(describeError(new Error(message))).toBe(text);
  });
});

describe('checkName', () => {
  it.each([
    ['  ', 'A name cannot be empty.'],
    ['..', '".." is not a usable name.'],
    ['a/b', 'A name cannot contain any of these characters: \\ / : * ? " < > |'],
    ['tab\there', 'A name cannot contain any of these characters: \\ / : * ? " < > |'],
    ['com1.md', '"com1.md" is reserved by Windows. Try another name.'],
    ['name.', 'A name cannot end with a dot or a space.'],
    ['name ', 'A name cannot end with a dot or a space.'],
    ['console.md', null],
  ])('%j', (name, problem) => {
    expect(checkName(name)).toBe(problem);
  });
});
