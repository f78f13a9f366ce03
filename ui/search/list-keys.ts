// The keys of a finding dialog's list, typed in its field: Down and Up move the selection, Enter chooses the
// selected row, Escape closes the dialog (and goes no further).

export interface ListKeys {
  move: (step: 1 | -1) => void;
  choose: () => void;
  close: () => void;
}

/** Handles one of the list's keys; false for any other key. */
export function listKeydown(event: KeyboardEvent, keys: ListKeys): boolean {
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') keys.move(event.key === 'ArrowDown' ? 1 : -1);
  else if (event.key === 'Enter') keys.choose();
  else if (event.key === 'Escape') {
    event.stopPropagation();
    keys.close();
  } else return false;
  event.preventDefault();
  return true;
}
