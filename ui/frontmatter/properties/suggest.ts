// The suggestion list under a key or value input of the properties panel: filtered by what is typed, moved
// through with the arrow keys, picked with Enter or a click.

/** One suggestion: its text and an optional icon element drawn before it. */
export interface Suggestion {
  text: string;
  icon?: () => HTMLElement;
}

export interface SuggestOptions {
  /** The suggestions for the typed text, best first. */
  items: (typed: string) => Suggestion[];
  pick: (text: string) => void;
  /** Open on focus, before anything is typed. */
  openOnFocus?: boolean;
  /** Preselect the first suggestion once the typed text differs from `initial`. */
  preselect?: () => string | null;
}

const LIMIT = 20;

/** Suggestions whose text contains the typed one (case-insensitive, not equal to it), prefix matches first,
 * then by name; at most 20. */
export function filterSuggestions(all: readonly string[], typed: string, prefixFirst = true): string[] {
  const needle = typed.trim().toLowerCase();
  const matching = all.filter((s) => {
    const lower = s.toLowerCase();
    return lower !== needle && lower.includes(needle);
  });
  if (prefixFirst && needle !== '') {
    matching.sort((a, b) => {
      const pa = a.toLowerCase().startsWith(needle) ? 0 : 1;
      const pb = b.toLowerCase().startsWith(needle) ? 0 : 1;
      return pa - pb || a.localeCompare(b);
    });
  }
  return matching.slice(0, LIMIT);
}

function typedText(input: HTMLElement): string {
  return input instanceof HTMLInputElement ? input.value : (input.textContent ?? '');
}

/** Attaches a suggestion list to `input` (an input or an editable element). Answers whether a key press
 * was the list's own, for the caller's key handler to stop at. */
export function attachSuggestions(input: HTMLElement, options: SuggestOptions): (event: KeyboardEvent) => boolean {
  let list: HTMLDivElement | null = null;
  let items: Suggestion[] = [];
  let selected = -1;

  const close = () => {
    list?.remove();
    list = null;
    items = [];
    selected = -1;
  };

  const paint = () => {
    if (!list) return;
    list.querySelectorAll('.vk-fm-suggestion').forEach((el, i) => el.classList.toggle('vk-selected', i === selected));
  };

  const open = () => {
    const typed = typedText(input);
    items = options.items(typed);
    if (items.length === 0) return close();
    if (!list) {
      list = document.createElement('div');
      list.className = 'vk-fm-suggest';
      list.setAttribute('role', 'listbox');
      input.closest('.vk-fm-row')?.appendChild(list);
      // A press on the list must not blur the input before the pick.
      list.addEventListener('mousedown', (event) => event.preventDefault());
    }
    list.replaceChildren(
      ...items.map((item, i) => {
        const row = document.createElement('div');
        row.className = 'vk-fm-suggestion';
        row.setAttribute('role', 'option');
        if (item.icon) row.appendChild(item.icon());
        const text = document.createElement('span');
        text.textContent = item.text;
        row.appendChild(text);
        row.addEventListener('click', () => {
          close();
          options.pick(items[i]?.text ?? item.text);
        });
        return row;
      }),
    );
    const initial = options.preselect?.();
    selected = initial !== undefined && initial !== null && typed !== initial ? 0 : -1;
    const rowEl = input.closest('.vk-fm-row') as HTMLElement | null;
    if (rowEl && list) {
      list.style.left = `${input.offsetLeft}px`;
      list.style.top = `${input.offsetTop + input.offsetHeight + 2}px`;
    }
    paint();
  };

  input.addEventListener('input', open);
  if (options.openOnFocus) input.addEventListener('focus', open);
  input.addEventListener('blur', close);

  return (event: KeyboardEvent) => {
    if (!list) return false;
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      const step = event.key === 'ArrowDown' ? 1 : -1;
      selected = (selected + step + items.length + 1) % (items.length + 1);
      if (selected === items.length) selected = -1;
      paint();
      return true;
    }
    if (event.key === 'Enter' && selected >= 0) {
      const text = items[selected].text;
      close();
      options.pick(text);
      return true;
    }
    if (event.key === 'Escape') {
      close();
      return true;
    }
    return false;
  };
}
