// The Settings screen's number entry and its keyboard rules.

/** A number box's value: `text` as a number held between `min` and `max`; a blank or unreadable box keeps
 * `current` (an empty field is not zero). */
export function clampedEntry(text: string, current: number, min: number, max: number): number {
  const value = text.trim() === '' ? Number.NaN : Number(text);
  if (!Number.isFinite(value)) return current;
  return Math.min(max, Math.max(min, value));
}

const FOCUSABLE = 'button, input, select, textarea, [tabindex]';

/** The elements under `root` that Tab stops at, in page order: enabled, not hidden and not taken out of the
 * tab order. */
export function tabStops(root: Element): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => {
    if ((el as HTMLButtonElement).disabled) return false;
    if (el.getAttribute('tabindex') === '-1') return false;
    if (el instanceof HTMLInputElement && el.type === 'hidden') return false;
    return el.closest('[hidden]') === null;
  });
}

/** Moves the focus to the next (or, with `back`, the previous) tab stop under `root`, wrapping around at the
 * ends, so the focus never leaves. Answers the element focused. */
export function cycleFocus(root: Element, back: boolean, active: Element | null = document.activeElement): HTMLElement | null {
  const stops = tabStops(root);
  if (stops.length === 0) return null;
  const at = active ? stops.indexOf(active as HTMLElement) : -1;
  const next = at < 0 ? (back ? stops.length - 1 : 0) : (at + (back ? -1 : 1) + stops.length) % stops.length;
  stops[next].focus();
  return stops[next];
}

/** Whether a key press is Control+F (or Command+F) without Alt or Shift, which focuses the settings search. */
export function isFindKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey'>): boolean {
  return (event.ctrlKey || event.metaKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === 'f';
}

/** Whether a key press on the section list types a character (and so belongs in the search box). */
export function isTypingKey(event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'altKey'>): boolean {
  return [...event.key].length === 1 && event.key !== ' ' && !event.ctrlKey && !event.metaKey && !event.altKey;
}
