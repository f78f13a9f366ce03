// Test helpers of the site-wide matcher.

/** Packs notes as the core's read_note_texts answers them; a note without a text is sent as unchanged. */
export function packNoteTexts(since: string, notes: { path: string; relPath: string; text?: string }[]): Uint8Array {
  const encoder = new TextEncoder();
  const parts = notes.flatMap(({ path, relPath, text }) => {
    if (text === undefined) return [encoder.encode(`${JSON.stringify({ path, relPath, same: true })}\n`)];
    const bytes = encoder.encode(text);
    return [encoder.encode(`${JSON.stringify({ path, relPath, bytes: bytes.length })}\n`), bytes];
  });
  parts.push(encoder.encode(`${JSON.stringify({ since })}\n`));
  const packed = new Uint8Array(parts.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of parts) {
    packed.set(part, at);
    at += part.length;
  }
  return packed;
}
