// Text typed into a properties field is written when the field is confirmed or left; a save asked for while
// the field still has the focus asks it to write first.

/** The event a field takes as "write what you hold now", without leaving the field. */
export const COMMIT_PENDING = 'vk-fm-commit-pending';

/** Writes into the note what the focused field of a properties panel holds but has not written yet (text
 * typed and not yet confirmed by Enter or by leaving the field), so a save right then keeps it. The field
 * stays focused with the caret at its end, so typing goes on where it was. */
export function commitFocusedField(): void {
  if (typeof document === 'undefined') return;
  const active = document.activeElement;
  if (!(active instanceof HTMLElement) || !active.closest('.vk-fm-panel')) return;
  active.dispatchEvent(new Event(COMMIT_PENDING));
  const now = document.activeElement;
  if (now instanceof HTMLTextAreaElement || (now instanceof HTMLInputElement && now.type === 'text')) {
    now.setSelectionRange(now.value.length, now.value.length);
  } else if (now instanceof HTMLElement && now.isContentEditable) getSelection()?.collapseToEnd();
}
