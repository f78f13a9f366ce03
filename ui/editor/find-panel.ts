// The find panel at the top of the editor: the search library's state, cursors and commands behind a panel
// of our own with a match count and a replace row.
import {
  search, closeSearchPanel, findNext, findPrevious, getSearchQuery, openSearchPanel, replaceAll, replaceNext, SearchQuery,
  searchPanelOpen, selectMatches, setSearchQuery,
} from '@codemirror/search';
import { type EditorState, type Extension, StateField } from '@codemirror/state';
import { EditorView, type Panel, type ViewUpdate } from '@codemirror/view';

/** The count stops here: a larger total reads "1000+". */
export const COUNT_LIMIT = 1000;

/** Where the user last put the cursor; moves made by the panel itself ("select.search") leave it. */
export const findAnchor = StateField.define<number>({
  create: (state) => state.selection.main.head,
  update(value, tr) {
    if (tr.selection && !tr.isUserEvent('select.search')) return tr.selection.main.head;
    return tr.docChanged ? tr.changes.mapPos(value) : value;
  },
});

/** The count text for a query in a state. */
export function countText(state: EditorState, query: SearchQuery): string {
  if (!query.search) return '';
  if (!query.valid) return query.regexp ? 'Invalid pattern' : '';
  const { from, to } = state.selection.main;
  let total = 0;
  let current = 0;
  const cursor = query.getCursor(state);
  for (let next = cursor.next(); !next.done; next = cursor.next()) {
    total++;
    if (next.value.from === from && next.value.to === to) current = total;
    if (total >= COUNT_LIMIT) break;
  }
  if (total === 0) return 'No results';
  const shown = total >= COUNT_LIMIT ? `${COUNT_LIMIT}+` : String(total);
  if (current > 0) return `${current} of ${shown}`;
  return `${shown} ${total === 1 ? 'result' : 'results'}`;
}

/** Commits `query` and selects its nearest match at or after the anchor, wrapping to the first; with no
 * match the cursor goes back to the anchor. */
export function jumpToQuery(view: EditorView, query: SearchQuery): void {
  const state = view.state;
  const anchor = Math.min(state.field(findAnchor, false) ?? state.selection.main.head, state.doc.length);
  let match: { from: number; to: number } | null = null;
  if (query.valid) {
    const after = query.getCursor(state, anchor).next();
    const wrapped = after.done ? query.getCursor(state, 0, anchor).next() : after;
    if (!wrapped.done) match = wrapped.value;
  }
  view.dispatch({
    effects: [setSearchQuery.of(query), ...(match ? [EditorView.scrollIntoView(match.from, { y: 'center' })] : [])],
    selection: match ? { anchor: match.from, head: match.to } : { anchor },
    userEvent: 'select.search',
  });
}

const SCROLL_CHECKS = [60, 200, 450, 900];

/** Keeps the selection visible below the panel after a jump: checks a few times as the layout settles. */
function keepSelectionVisible(view: EditorView, panel: HTMLElement): void {
  for (const ms of SCROLL_CHECKS) {
    setTimeout(() => {
      if (!view.dom.isConnected) return;
      const head = view.state.selection.main.head;
      const coords = view.coordsAtPos(head);
      const box = view.scrollDOM.getBoundingClientRect();
      const top = Math.max(box.top, panel.getBoundingClientRect().bottom);
      if (!coords || coords.top < top || coords.bottom > box.bottom) {
        view.dispatch({ effects: EditorView.scrollIntoView(head, { y: 'center' }) });
      }
    }, ms);
  }
}

function el<K extends keyof HTMLElementTagNameMap>(tag: K, props: Partial<HTMLElementTagNameMap[K]> & Record<string, unknown> = {}, ...children: (Node | string)[]): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  Object.assign(node, props);
  node.append(...children);
  return node;
}

class FindPanel implements Panel {
  dom: HTMLElement;
  top = true;
  #find: HTMLInputElement;
  #replace: HTMLInputElement;
  #count: HTMLElement;
  #replaceRow: HTMLElement;
  #toggles: Record<'caseSensitive' | 'wholeWord' | 'regexp', HTMLInputElement>;

  constructor(private readonly view: EditorView) {
    const query = getSearchQuery(view.state);
    this.#find = el('input', { className: 'cm-textfield vk-find-input', placeholder: 'Find', value: query.search, name: 'search' });
    this.#find.setAttribute('main-field', 'true');
    this.#find.setAttribute('aria-label', 'Find');
    this.#replace = el('input', { className: 'cm-textfield', placeholder: 'Replace with', value: query.replace, name: 'replace' });
    this.#replace.setAttribute('aria-label', 'Replace with');
    this.#count = el('span', { className: 'vk-find-count' });
    const toggle = (label: string, on: boolean) => {
      const box = el('input', { type: 'checkbox', checked: on });
      box.addEventListener('change', () => this.#commit(true));
      return { box, label: el('label', { className: 'vk-find-toggle' }, box, label) };
    };
    const matchCase = toggle('Match case', query.caseSensitive);
    const wholeWord = toggle('Whole word', query.wholeWord);
    const regexp = toggle('Regular expression', query.regexp);
    this.#toggles = { caseSensitive: matchCase.box, wholeWord: wholeWord.box, regexp: regexp.box };
    const button = (label: string, run: () => void, title = label) => {
      const b = el('button', { type: 'button', className: 'cm-button', textContent: label, title });
      b.addEventListener('click', run);
      return b;
    };
    this.#replaceRow = el('div', { className: 'vk-find-row vk-replace-row' },
      this.#replace,
      button('Replace', () => this.#run(replaceNext)),
      button('Replace all', () => this.#run(replaceAll)),
    );
    this.#replaceRow.hidden = true;
    this.dom = el('div', { className: 'vk-find-panel' },
      el('div', { className: 'vk-find-row' },
        this.#find, this.#count, matchCase.label, wholeWord.label, regexp.label,
        button('↑', () => this.#run(findPrevious), 'Previous match'),
        button('↓', () => this.#run(findNext), 'Next match'),
        button('Find all', () => this.#run(selectMatches)),
        button('Replace', () => this.showReplace(true)),
      ),
      this.#replaceRow,
    );
    this.#find.addEventListener('input', () => this.#commit(true));
    this.#replace.addEventListener('input', () => this.#commit(false));
    this.#find.addEventListener('keydown', (e) => this.#findKeys(e));
    this.#replace.addEventListener('keydown', (e) => this.#replaceKeys(e));
    this.#updateCount();
  }

  #query(): SearchQuery {
    return new SearchQuery({
      search: this.#find.value,
      replace: this.#replace.value,
      caseSensitive: this.#toggles.caseSensitive.checked,
      wholeWord: this.#toggles.wholeWord.checked,
      regexp: this.#toggles.regexp.checked,
    });
  }

  #commit(jump: boolean): void {
    const query = this.#query();
    if (query.eq(getSearchQuery(this.view.state))) return;
    if (jump) {
      jumpToQuery(this.view, query);
      keepSelectionVisible(this.view, this.dom);
    } else {
      this.view.dispatch({ effects: setSearchQuery.of(query) });
    }
  }

  #run(command: (view: EditorView) => boolean): void {
    this.#commit(false);
    command(this.view);
    keepSelectionVisible(this.view, this.dom);
  }

  #findKeys(event: KeyboardEvent): void {
    if (event.key === 'Enter') {
      event.preventDefault();
      this.#run(event.altKey ? selectMatches : event.shiftKey ? findPrevious : findNext);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeSearchPanel(this.view);
    }
  }

  #replaceKeys(event: KeyboardEvent): void {
    if (event.key === 'Enter') {
      event.preventDefault();
      this.#run(event.altKey && (event.ctrlKey || event.metaKey) ? replaceAll : replaceNext);
    } else if (event.key === 'Escape') {
      event.preventDefault();
      closeSearchPanel(this.view);
    }
  }

  showReplace(focus: boolean): void {
    this.#replaceRow.hidden = false;
    if (focus) this.#replace.focus();
  }

  focusFind(): void {
    this.#find.focus();
    this.#find.select();
  }

  #updateCount(): void {
    this.#count.textContent = countText(this.view.state, getSearchQuery(this.view.state));
  }

  update(update: ViewUpdate): void {
    for (const tr of update.transactions) {
      for (const effect of tr.effects) {
        if (effect.is(setSearchQuery) && !effect.value.eq(this.#query())) this.#show(effect.value);
      }
    }
    if (update.docChanged || update.selectionSet || update.transactions.some((tr) => tr.effects.some((e) => e.is(setSearchQuery)))) {
      this.#updateCount();
    }
  }

  #show(query: SearchQuery): void {
    this.#find.value = query.search;
    this.#replace.value = query.replace;
    this.#toggles.caseSensitive.checked = query.caseSensitive;
    this.#toggles.wholeWord.checked = query.wholeWord;
    this.#toggles.regexp.checked = query.regexp;
  }
}

const panels = new WeakMap<EditorView, FindPanel>();

/** The panel factory for the search library. */
export function createFindPanel(view: EditorView): Panel {
  const panel = new FindPanel(view);
  panels.set(view, panel);
  return panel;
}

/** Opens the find panel (with its replace row when `replace`), or focuses its field when it is open. */
export function openFindPanel(view: EditorView, replace: boolean): void {
  const wasOpen = searchPanelOpen(view.state);
  if (!wasOpen) openSearchPanel(view);
  const panel = panels.get(view);
  if (!panel) return;
  if (replace) panel.showReplace(true);
  else if (wasOpen) panel.focusFind();
}

const findTheme = EditorView.baseTheme({
  '.vk-find-panel': { padding: '6px 10px', display: 'flex', flexDirection: 'column', gap: '6px', fontSize: '13px' },
  '.vk-find-row': { display: 'flex', alignItems: 'center', gap: '8px', flexWrap: 'wrap' },
  '.vk-find-row .cm-textfield': { flex: '0 1 240px', minWidth: '120px', margin: '0' },
  '.vk-find-row .cm-button': { margin: '0' },
  '.vk-find-count': { minWidth: '6.5em', color: 'var(--text-faint, #888)', fontSize: '12px', fontVariantNumeric: 'tabular-nums' },
  '.vk-find-toggle': { display: 'flex', alignItems: 'center', gap: '4px', fontSize: '12px', cursor: 'pointer' },
});

/** The search state with our panel, the cursor anchor it jumps from, and its look. */
export const findPanel: Extension = [search({ top: true, createPanel: createFindPanel }), findAnchor, findTheme];
