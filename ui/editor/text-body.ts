// A document's text as the UTF-8 bytes of its file, built in short slices between other work: joining and
// encoding a long note's whole text at once takes long enough that keys typed meanwhile would wait for it.
import type { Text } from '@codemirror/state';
import { BOM, type FileForm } from './text';

/** How long one slice may run before the page gets its turn. */
const SLICE_MS = 4;
/** Lines joined into one piece before it is encoded. */
const PIECE_LINES = 512;

/** Lets the page handle what waits (keys, frames) before the next slice. */
function nextTurn(): Promise<void> {
  return new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
      channel.port1.close();
      resolve();
    };
    channel.port2.postMessage(null);
  });
}

/** The bytes to write for `doc` in a file of form `form`: its line breaks and byte-order mark, as `diskText`
 * gives them. `doc` is a snapshot: edits made while the slices run are not in it. */
export async function textBytes(doc: Text, form: FileForm = { crlf: false, bom: false }): Promise<Uint8Array> {
  const eol = form.crlf ? '\r\n' : '\n';
  const encoder = new TextEncoder();
  const parts: Uint8Array[] = [];
  let size = 0;
  let lines: string[] = [];
  let first = true;
  let sliceStart = performance.now();
  const cut = () => {
    let piece = lines.join(eol);
    if (first) {
      if (piece.startsWith(BOM)) piece = piece.slice(1);
      if (form.bom) piece = BOM + piece;
    } else {
      piece = eol + piece;
    }
    first = false;
    lines = [];
    const bytes = encoder.encode(piece);
    parts.push(bytes);
    size += bytes.length;
  };
  const cursor = doc.iterLines();
  for (let step = cursor.next(); !step.done; step = cursor.next()) {
    lines.push(step.value);
    if (lines.length < PIECE_LINES) continue;
    cut();
    if (performance.now() - sliceStart > SLICE_MS) {
      await nextTurn();
      sliceStart = performance.now();
    }
  }
  if (lines.length > 0 || first) cut();
  if (parts.length === 1) return parts[0];
  const all = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    all.set(part, at);
    at += part.length;
  }
  return all;
}
