// Test helpers of the site-wide matcher.

/** Packs notes as the core's read_note_texts answers them; a note without a text is sent as unchanged. */
export function packNoteTexts(since: string, notes: { path: string; relPath: string; text?: string }[]): Uint8Array {
  const encoder = new TextEncoder();
  const texts = notes.map((note) => (note.text === undefined ? null : encoder.encode(note.text)));
  const head = {
    since,
    notes: notes.map(({ path, relPath }, i) => (texts[i] ? { path, relPath, bytes: texts[i]!.length } : { path, relPath, same: true })),
  };
  const parts = [encoder.encode(`${JSON.stringify(head)}\n`), ...texts.flatMap((t) => (t ? [t] : []))];
  const packed = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    packed.set(part, at);
    at += part.length;
  }
  return packed;
}
