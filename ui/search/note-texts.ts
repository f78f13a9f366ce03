// The notes' texts as the core packs them (read_note_texts): one line of JSON naming every note in
// read_notes' order, then the texts that changed since the reader's last answer, back to back as UTF-8.
// Nothing in the texts is escaped on the way, a reader that keeps them between openings is sent only what
// changed, and the texts can be taken one by one as the answer arrives.
import type { NoteText } from '../lib/records';

interface PackedNote {
  path: string;
  relPath: string;
  /** The length in bytes of the note's text, which follows the head; absent when `same`. */
  bytes?: number;
  /** The note is unchanged since the answer the request named: the reader has its text. */
  same?: true;
}

interface PackedHead {
  since: string;
  notes: PackedNote[];
}

/** The answer to name in the next request, and the notes in order. */
export interface NoteTexts {
  since: string;
  notes: NoteText[];
}

/** Reads a packed answer piece by piece as it arrives; an unchanged note takes its text from `kept` (by
 * path). Throws when the answer does not read, or names as unchanged a note `kept` lacks. */
export class NoteTextsReader {
  #decoder = new TextDecoder('utf-8', { ignoreBOM: true, fatal: true });
  #pieces: Uint8Array[] = [];
  #buffered = 0;
  #head: PackedHead | null = null;
  #notes: NoteText[] = [];

  constructor(private readonly kept: ReadonlyMap<string, string>) {}

  push(piece: Uint8Array): void {
    if (piece.length === 0) return;
    this.#pieces.push(piece);
    this.#buffered += piece.length;
    if (!this.#head) {
      const end = this.#headEnd();
      if (end < 0) return;
      this.#head = JSON.parse(this.#decoder.decode(this.#take(end))) as PackedHead;
      this.#take(1);
    }
    const notes = this.#head.notes;
    while (this.#notes.length < notes.length) {
      const { path, relPath, bytes, same } = notes[this.#notes.length];
      if (same) {
        const text = this.kept.get(path);
        if (text === undefined) throw new Error(`The notes answer kept ${relPath}, which this reader never had.`);
        this.#notes.push({ path, relPath, text });
        continue;
      }
      if (this.#buffered < (bytes ?? 0)) return;
      this.#notes.push({ path, relPath, text: this.#decoder.decode(this.#take(bytes ?? 0)) });
    }
  }

  /** The whole answer, once every piece is in. */
  finish(): NoteTexts {
    if (!this.#head) throw new Error('The notes answer has no head.');
    if (this.#notes.length < this.#head.notes.length || this.#buffered > 0) throw new Error('The notes answer does not add up.');
    return { since: this.#head.since, notes: this.#notes };
  }

  #headEnd(): number {
    let offset = 0;
    for (const piece of this.#pieces) {
      const at = piece.indexOf(0x0a);
      if (at >= 0) return offset + at;
      offset += piece.length;
    }
    return -1;
  }

  // The next `count` bytes: a view of the first piece when it holds them all, else a copy.
  #take(count: number): Uint8Array {
    this.#buffered -= count;
    const first = this.#pieces[0];
    if (first && first.length >= count) {
      this.#pieces[0] = first.subarray(count);
      if (this.#pieces[0].length === 0) this.#pieces.shift();
      return first.subarray(0, count);
    }
    const out = new Uint8Array(count);
    let filled = 0;
    while (filled < count) {
      const piece = this.#pieces[0];
      const used = Math.min(piece.length, count - filled);
      out.set(piece.subarray(0, used), filled);
      filled += used;
      if (used === piece.length) this.#pieces.shift();
      else this.#pieces[0] = piece.subarray(used);
    }
    return out;
  }
}

/** Reads a whole packed answer at once. */
export function unpackNoteTexts(packed: Uint8Array, kept: ReadonlyMap<string, string>): NoteTexts {
  const reader = new NoteTextsReader(kept);
  reader.push(packed);
  return reader.finish();
}
