// Selecting entries with Ctrl- and Shift-click: an ordered list of paths and the anchor a range starts from.

export interface Selection {
  paths: readonly string[];
  anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { paths: [], anchor: null };

/** Adds or removes `path`, which becomes the anchor. */
export function toggleSelected(selection: Selection, path: string): Selection {
  const paths = selection.paths.includes(path) ? selection.paths.filter((p) => p !== path) : [...selection.paths, path];
  return { paths, anchor: path };
}

/** Adds every path from the anchor to `path` in display order, both included; the anchor stays. Without an
 * anchor, or when either is not shown, toggles `path` instead. */
export function selectRange(selection: Selection, path: string, order: readonly string[]): Selection {
  const from = selection.anchor === null ? -1 : order.indexOf(selection.anchor);
  const to = order.indexOf(path);
  if (from < 0 || to < 0) return toggleSelected(selection, path);
  const span = order.slice(Math.min(from, to), Math.max(from, to) + 1);
  const added = span.filter((p) => !selection.paths.includes(p));
  return { paths: [...selection.paths, ...added], anchor: selection.anchor };
}

/** Drops the selected paths that are no longer shown; the same object when nothing changes. */
export function keepShown(selection: Selection, shown: readonly string[]): Selection {
  const visible = new Set(shown);
  const paths = selection.paths.filter((p) => visible.has(p));
  return paths.length === selection.paths.length ? selection : { paths, anchor: selection.anchor };
}

/** Every shown path in display order, the first becoming the anchor. */
export function selectAll(order: readonly string[]): Selection {
  return { paths: [...order], anchor: order[0] ?? null };
}
