// Keys pressed before the interface is there: the window shows its first frame while the rest of the interface
// still loads, and a person may already type. The keys are held from the first frame and handed on, in order,
// once the interface has drawn its start: a shortcut runs as if pressed then, and the text after it lands in the
// field the shortcut opened.

/** What is kept of a held key press. */
export interface HeldKey {
  key: string;
  code: string;
  location: number;
  ctrlKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  repeat: boolean;
}

/** How long the text typed after a shortcut waits for the field the shortcut opens (a dialog may load first). */
export const FIELD_WAIT_MS = 2000;
const STEP_MS = 15;

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Whether the key press types text rather than being a shortcut or a named key. */
export function typesText(key: HeldKey): boolean {
  return [...key.key].length === 1 && !key.ctrlKey && !key.metaKey && !key.altKey;
}

/** Whether `element` takes typed text. */
export function isTextField(element: Element | null): element is HTMLElement {
  if (!(element instanceof HTMLElement)) return false;
  if (element instanceof HTMLTextAreaElement) return !element.readOnly && !element.disabled;
  if (element instanceof HTMLInputElement) {
    const textual = ['text', 'search', 'url', 'email', 'tel', 'password', 'number', ''].includes(element.type);
    return textual && !element.readOnly && !element.disabled;
  }
  return element.isContentEditable;
}

/** Types `text` into the focused field as the keyboard would, so the field's own input handling sees it; an
 * empty text deletes backwards, as Backspace does. */
function typeInto(field: HTMLElement, text: string): void {
  const document = field.ownerDocument;
  const done = typeof document.execCommand === 'function' && (text ? document.execCommand('insertText', false, text) : document.execCommand('delete'));
  if (done || !(field instanceof HTMLInputElement || field instanceof HTMLTextAreaElement)) return;
  let start = field.selectionStart ?? field.value.length;
  const end = field.selectionEnd ?? field.value.length;
  if (!text && start === end) start = Math.max(0, start - 1);
  field.setRangeText(text, start, end, 'end');
  field.dispatchEvent(new InputEvent('input', { bubbles: true, data: text || null, inputType: text ? 'insertText' : 'deleteContentBackward' }));
}

/** Holds the window's key presses until `release`; answers the hold. */
export class KeyHold {
  #target: Window;
  #held: HeldKey[] = [];
  #holding = true;
  #releasing: Promise<void> | null = null;
  #replayed = new WeakSet<Event>();

  constructor(target: Window = window) {
    this.#target = target;
    target.addEventListener('keydown', this.#onKeydown, true);
  }

  /** The keys held so far and not handed on yet. */
  get held(): readonly HeldKey[] {
    return this.#held;
  }

  #onKeydown = (event: KeyboardEvent): void => {
    if (!this.#holding || this.#replayed.has(event)) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    if (event.isComposing || event.key === 'Dead' || event.key === 'Process' || event.key === 'Unidentified') return;
    const { key, code, location, ctrlKey, shiftKey, altKey, metaKey, repeat } = event;
    this.#held.push({ key, code, location, ctrlKey, shiftKey, altKey, metaKey, repeat });
  };

  /** Hands the held keys on in order, keys pressed meanwhile after them, then stops holding. */
  release(): Promise<void> {
    this.#releasing ??= this.#handOn();
    return this.#releasing;
  }

  async #handOn(): Promise<void> {
    while (this.#held.length > 0) {
      const key = this.#held.shift()!;
      const shortcut = this.#press(key);
      const next = this.#held[0];
      if (shortcut && next && typesText(next)) await this.#fieldAfter(shortcut);
      else if (shortcut) await sleep(0);
    }
    this.#holding = false;
    this.#target.removeEventListener('keydown', this.#onKeydown, true);
  }

  /** Presses one key on what has the focus; answers the focused element before it when the key was taken as a
   * shortcut, else null. */
  #press(key: HeldKey): Element | null {
    const document = this.#target.document;
    const before = document.activeElement;
    const event = new KeyboardEvent('keydown', { ...key, bubbles: true, cancelable: true, composed: true });
    this.#replayed.add(event);
    const taken = !(before ?? document.body).dispatchEvent(event);
    if (taken) return before;
    const field = document.activeElement;
    if (!isTextField(field)) return null;
    if (typesText(key)) typeInto(field, key.key);
    else if (key.key === 'Backspace' && !key.ctrlKey && !key.metaKey && !key.altKey) typeInto(field, '');
    return null;
  }

  /** Waits, after a shortcut, until the focus has moved to a field (the one the shortcut opened), a while at most. */
  async #fieldAfter(before: Element | null): Promise<void> {
    const document = this.#target.document;
    const end = Date.now() + FIELD_WAIT_MS;
    await sleep(0);
    while (Date.now() < end) {
      const now = document.activeElement;
      if (now !== before && isTextField(now)) return;
      await sleep(STEP_MS);
    }
  }
}

let early: KeyHold | null = null;

/** Starts holding the window's keys; called once, when the page's script starts. */
export function holdEarlyKeys(): void {
  early ??= new KeyHold();
}

/** Hands the keys held since the start on; nothing when none were held. */
export function releaseEarlyKeys(): Promise<void> {
  return early ? early.release() : Promise.resolve();
}
