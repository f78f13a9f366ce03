// The Settings screen's search. The sections mark their parts in the page: `data-st-section`, `data-st-group`
// and `data-st-card` (each with its title in `data-st-title`) hold `data-st-row` rows; a card's header is
// marked `data-st-card-head`. The filter hides what does not match, so it works on whatever the sections draw.

/** The search text as lower-case terms. */
export function searchTerms(text: string): string[] {
  return text.toLowerCase().split(/\s+/).filter(Boolean);
}

/** Whether `term` begins a word of `text`: at its start or after a character that is not a letter or digit. */
export function startsWord(text: string, term: string): boolean {
  const lower = text.toLowerCase();
  for (let at = lower.indexOf(term); at >= 0; at = lower.indexOf(term, at + 1)) {
    if (at === 0 || !/[\p{L}\p{N}]/u.test(lower[at - 1])) return true;
  }
  return false;
}

/** What a row is matched by. */
export interface RowTexts {
  /** The text the user sees in the row. */
  text: string;
  /** Its tooltips and accessible labels. */
  hints: string[];
  /** The titles of its section, group and card. */
  titles: string[];
}

/** A row matches when each term is in its text or begins a word of one of its hints, or when every term
 * begins a word of one of the titles it sits under. */
export function rowMatches(row: RowTexts, terms: readonly string[]): boolean {
  const text = row.text.toLowerCase();
  if (terms.every((term) => text.includes(term) || row.hints.some((hint) => startsWord(hint, term)))) return true;
  return terms.every((term) => row.titles.some((title) => startsWord(title, term)));
}

/** The text of an element as drawn: a list shows its chosen entry only; hidden parts and field values do not
 * count. */
export function visibleText(element: Element): string {
  const parts: string[] = [];
  const walk = (node: Node) => {
    if (node.nodeType === Node.TEXT_NODE) {
      parts.push(node.textContent ?? '');
      return;
    }
    if (!(node instanceof Element)) return;
    if (node.hasAttribute('hidden') || node.getAttribute('aria-hidden') === 'true') return;
    if (node instanceof HTMLSelectElement) {
      parts.push(node.selectedOptions[0]?.textContent ?? '');
      return;
    }
    for (const child of node.childNodes) walk(child);
    parts.push(' ');
  };
  walk(element);
  return parts.join('').replace(/\s+/g, ' ').trim();
}

function hintsOf(element: Element): string[] {
  const hints: string[] = [];
  for (const el of [element, ...element.querySelectorAll('[title], [aria-label]')]) {
    for (const name of ['title', 'aria-label']) {
      const value = el.getAttribute(name);
      if (value) hints.push(value);
    }
  }
  return hints;
}

const titleOf = (element: Element, selector: string) => element.closest(selector)?.getAttribute('data-st-title') ?? '';

/** Applies the search to the drawn sections under `root`: rows that do not match are hidden, and groups, cards
 * and sections left without a shown row are hidden too. An empty search shows everything. Answers the
 * number of rows shown. */
export function applySearch(root: Element, text: string): number {
  const terms = searchTerms(text);
  let shown = 0;
  for (const row of root.querySelectorAll<HTMLElement>('[data-st-row]')) {
    const match =
      terms.length === 0 ||
      rowMatches(
        {
          text: visibleText(row),
          hints: hintsOf(row),
          titles: [titleOf(row, '[data-st-section]'), titleOf(row, '[data-st-group]'), titleOf(row, '[data-st-card]')],
        },
        terms,
      );
    row.hidden = !match;
    if (match) shown++;
  }
  for (const selector of ['[data-st-card]', '[data-st-group]', '[data-st-section]']) {
    for (const box of root.querySelectorAll<HTMLElement>(selector)) {
      const rows = [...box.querySelectorAll<HTMLElement>('[data-st-row]')];
      box.hidden = terms.length > 0 && !rows.some((row) => !row.hidden);
    }
  }
  return shown;
}
