import { afterEach, describe, expect, it } from 'vitest';
import { KeyHold } from './early-keys';

function press(key: string, init: KeyboardEventInit = {}): boolean {
  const target = document.activeElement ?? document.body;
  return target.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init }));
}

function type(text: string): void {
  for (const key of text) press(key);
}

/** A window shortcut, Ctrl+P, that opens a search field `delayMs` later (as a dialog that loads first would) and
 * focuses it, or opens nothing; answers the field once it is there, and what the shortcut listener saw. */
function shortcutOpeningField(delayMs: number | null) {
  const seen: string[] = [];
  const opened: { field: HTMLInputElement | null } = { field: null };
  const listener = (event: KeyboardEvent) => {
    seen.push(`${event.ctrlKey ? 'Ctrl+' : ''}${event.key}`);
    if (event.ctrlKey && event.key === 'p') {
      event.preventDefault();
      if (delayMs !== null) setTimeout(() => {
        const field = document.createElement('input');
        document.body.append(field);
        field.focus();
        opened.field = field;
      }, delayMs);
    }
  };
  window.addEventListener('keydown', listener);
  return { seen, opened, stop: () => window.removeEventListener('keydown', listener) };
}

describe('keys pressed before the interface is there', () => {
  let stop = () => {};
  afterEach(() => {
    stop();
    document.body.innerHTML = '';
  });

  it('holds them from the page and hands them on in order: the shortcut runs, the text lands in the field it opened', async () => {
    const hold = new KeyHold(window);
    const app = shortcutOpeningField(60);
    stop = app.stop;
    press('p', { ctrlKey: true });
    type('note');
    press('Backspace');
    type('es');
    expect(app.seen).toEqual([]);
    expect(hold.held.map((k) => k.key)).toEqual(['p', 'n', 'o', 't', 'e', 'Backspace', 'e', 's']);

    await hold.release();
    expect(app.seen[0]).toBe('Ctrl+p');
    expect(app.opened.field?.value).toBe('notes');
    expect(document.activeElement).toBe(app.opened.field);
  });

  it('keeps the order of keys pressed while the held ones are handed on, then lets keys through', async () => {
    const hold = new KeyHold(window);
    const app = shortcutOpeningField(30);
    stop = app.stop;
    press('p', { ctrlKey: true });
    press('a');
    const released = hold.release();
    // Pressed while the field is still loading: after the held ones.
    press('b');
    await released;
    expect(app.opened.field?.value).toBe('ab');

    // Once released, keys reach the page as they are.
    const passed = press('x');
    expect(passed).toBe(true);
    expect(app.seen.at(-1)).toBe('x');
    expect(hold.held).toEqual([]);
  });

  it('types into a field that already has the focus, and gives up waiting for a field a shortcut never opens', async () => {
    const field = document.createElement('input');
    document.body.append(field);
    field.focus();
    const hold = new KeyHold(window);
    type('hi');
    await hold.release();
    expect(field.value).toBe('hi');

    field.remove();
    const quiet = new KeyHold(window);
    const app = shortcutOpeningField(null);
    stop = app.stop;
    press('p', { ctrlKey: true });
    press('z');
    const started = Date.now();
    await quiet.release();
    expect(Date.now() - started).toBeLessThan(10_000);
    expect(app.seen).toEqual(['Ctrl+p', 'z']);
  });
});
