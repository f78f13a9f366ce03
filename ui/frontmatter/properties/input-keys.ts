// Keys typed in a field of the properties panel stay with the field instead of reaching the editor around it.

/** Chorded keys an input edits with itself: select all, undo and redo, the clipboard, and moves within it. */
const INPUT_CHORDS = new Set(['a', 'z', 'y', 'c', 'v', 'x', 'home', 'end', 'arrowup', 'arrowdown', 'arrowleft', 'arrowright', 'backspace', 'delete']);

/** Keys inside an input stay with the input: Ctrl+A selects its text, Ctrl+Home/End/Up/Down move to its start
 * or end (Shift extends the selection), and Alt+Up/Down are swallowed, so none reaches the editor around the
 * panel. Other Ctrl chords go on to the window's shortcuts, so saving, the palette and closing a tab work from
 * a field as from any text field. */
export function stopInputKeys(event: KeyboardEvent, input: HTMLElement): void {
  if (event.altKey && (event.key === 'ArrowUp' || event.key === 'ArrowDown')) {
    event.preventDefault();
  }
  const chord = event.ctrlKey || event.metaKey;
  // A text area of the panel is editable text inside the editor's own editable text: left to the web view,
  // these keys would select or move through the whole note.
  if (chord && !event.altKey && input.isContentEditable) keepInArea(event, input);
  if (chord && !INPUT_CHORDS.has(event.key.toLowerCase())) return;
  event.stopPropagation();
}

function keepInArea(event: KeyboardEvent, area: HTMLElement): void {
  const key = event.key.toLowerCase();
  const selection = getSelection();
  if (!selection) return;
  if (key === 'a' && !event.shiftKey) {
    event.preventDefault();
    selection.selectAllChildren(area);
    return;
  }
  const toStart = key === 'home' || key === 'arrowup';
  if (!toStart && key !== 'end' && key !== 'arrowdown') return;
  event.preventDefault();
  const anchor = event.shiftKey ? { node: selection.anchorNode, offset: selection.anchorOffset } : null;
  const edge = document.createRange();
  edge.selectNodeContents(area);
  edge.collapse(toStart);
  if (anchor?.node && area.contains(anchor.node)) {
    selection.setBaseAndExtent(anchor.node, anchor.offset, edge.startContainer, edge.startOffset);
  } else {
    selection.removeAllRanges();
    selection.addRange(edge);
  }
}
