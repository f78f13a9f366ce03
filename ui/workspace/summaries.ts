// The status texts the bulk actions end with.

/** `one` for 1, else `many`. */
export const plural = (n: number, one: string, many: string) => (n === 1 ? one : many);

/** "Nothing to change", or "{verb} {n} entries" with the skipped ones counted after it. */
export function bulkSummary(verb: string, changed: number, skipped: number): string {
  if (changed === 0) return 'Nothing to change';
  const text = `${verb} ${changed} ${plural(changed, 'entry', 'entries')}`;
  return skipped > 0 ? `${text} (${skipped} skipped)` : text;
}
