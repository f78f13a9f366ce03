// The icon picker: a pop-up under a field's icon with a search field and a grid of the full icon set, which
// loads on first use.
import { iconElement, loadIconMap } from './icons';
import { installPickerStyle } from './style';

const FIRST_SHOWN = 240;
const MOST_SHOWN = 400;
const MARGIN = 8;

let openPicker: HTMLElement | null = null;

/** The names shown for a search text, and the note under the grid. */
export function pickerSelection(names: readonly string[], search: string): { shown: string[]; note: string } {
  const needle = search.trim().toLowerCase();
  if (needle === '') {
    const shown = names.slice(0, FIRST_SHOWN);
    return { shown, note: `${names.length} icon${names.length === 1 ? '' : 's'}.` };
  }
  const matching = names.filter((name) => name.toLowerCase().includes(needle));
  if (matching.length === 0) return { shown: [], note: `No icon matches “${search.trim()}”.` };
  const shown = matching.slice(0, MOST_SHOWN);
  if (shown.length < matching.length) {
    return { shown, note: `${shown.length} of ${matching.length} icons. Keep typing to narrow.` };
  }
  return { shown, note: `${matching.length} icon${matching.length === 1 ? '' : 's'}.` };
}

export function closeIconPicker(): void {
  openPicker?.remove();
  openPicker = null;
}

/** Opens the picker below `anchor`, kept 8 px inside the window; `pick` gets a name, or null for "Use
 * default". */
export function openIconPicker(anchor: HTMLElement, options: { current: string | null; pick: (name: string | null) => void }): void {
  closeIconPicker();
  installPickerStyle();
  const pop = document.createElement('div');
  pop.className = 'vk-fm-icon-picker';
  const search = document.createElement('input');
  search.placeholder = 'Search icons';
  search.spellcheck = false;
  const grid = document.createElement('div');
  grid.className = 'vk-fm-icon-grid';
  const note = document.createElement('div');
  note.className = 'vk-fm-icon-note';
  note.textContent = 'Loading icons…';
  const reset = document.createElement('button');
  reset.type = 'button';
  reset.className = 'vk-fm-icon-default';
  reset.textContent = 'Use default';
  pop.append(search, grid, note, reset);
  document.body.append(pop);
  openPicker = pop;

  const choose = (name: string | null) => {
    closeIconPicker();
    document.removeEventListener('mousedown', outside, true);
    options.pick(name);
  };
  const outside = (event: MouseEvent) => {
    if (!pop.contains(event.target as Node)) {
      closeIconPicker();
      document.removeEventListener('mousedown', outside, true);
    }
  };
  document.addEventListener('mousedown', outside, true);
  reset.addEventListener('click', () => choose(null));
  pop.addEventListener('keydown', (event) => {
    event.stopPropagation();
    if (event.key === 'Escape') {
      event.preventDefault();
      closeIconPicker();
      document.removeEventListener('mousedown', outside, true);
      anchor.focus();
    }
  });

  const place = () => {
    const rect = anchor.getBoundingClientRect();
    const width = pop.offsetWidth;
    const height = pop.offsetHeight;
    let left = rect.left;
    let top = rect.bottom + 4;
    if (left + width > innerWidth - MARGIN) left = Math.max(MARGIN, innerWidth - MARGIN - width);
    if (top + height > innerHeight - MARGIN) top = Math.max(MARGIN, rect.top - 4 - height);
    pop.style.left = `${left}px`;
    pop.style.top = `${top}px`;
  };
  place();
  search.focus();

  void loadIconMap().then((map) => {
    if (openPicker !== pop) return;
    const names = [...map.keys()];
    const draw = () => {
      const { shown, note: text } = pickerSelection(names, search.value);
      note.textContent = text;
      grid.replaceChildren(
        ...shown.map((name) => {
          const button = document.createElement('button');
          button.type = 'button';
          button.className = name === options.current ? 'vk-fm-icon-choice vk-selected' : 'vk-fm-icon-choice';
          button.title = name;
          button.append(iconElement(name));
          button.addEventListener('click', () => choose(name));
          return button;
        }),
      );
      place();
    };
    search.addEventListener('input', draw);
    draw();
  });
}
