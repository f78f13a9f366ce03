// The notes' texts as the core packs them (read_note_texts): in read_notes' order, a line of JSON per note,
// followed by its text as UTF-8 when it changed since the reader's last answer; then a last line naming this
// answer. Nothing in the texts is escaped on the way, a reader that keeps them between openings is sent only
// what changed, and each note can be taken as soon as it arrives, while the core still reads the rest.
import type { NoteText } from '../lib/records';

interface PackedNote {
  path: string;
  relPath: string;
  /** The length in bytes of the note's text, which follows its line; absent when `same`. */
  bytes?: number;
  /** The note is unchanged since the answer the request named: the reader has its text. */
  same?: true;
}

/** The answer's last line. */
interface PackedEnd {
  since: string;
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
  /** The note whose line is read and whose text is still on its way. */
  #waiting: PackedNote | null = null;
  #since: string | null = null;
  #notes: NoteText[] = [];

  constructor(private readonly kept: ReadonlyMap<string, string>) {}

  push(piece: Uint8Array): void {
    if (piece.length === 0) return;
    if (this.#since !== null) throw new Error('The notes answer goes on past its end.');
    this.#pieces.push(piece);
    this.#buffered += piece.length;
    for (;;) {
      if (this.#waiting) {
        const { path, relPath, bytes } = this.#waiting;
        if (this.#buffered < (bytes ?? 0)) return;
        this.#notes.push({ path, relPath, text: this.#decoder.decode(this.#take(bytes ?? 0)) });
        this.#waiting = null;
      }
      const end = this.#lineEnd();
      if (end < 0) return;
      const line = JSON.parse(this.#decoder.decode(this.#take(end))) as PackedNote | PackedEnd;
      this.#take(1);
      if ('since' in line) {
        this.#since = line.since;
        if (this.#buffered > 0) throw new Error('The notes answer goes on past its end.');
        return;
      }
      if (line.same) {
        const text = this.kept.get(line.path);
        if (text === undefined) throw new Error(`The notes answer kept ${line.relPath}, which this reader never had.`);
        this.#notes.push({ path: line.path, relPath: line.relPath, text });
      } else {
        this.#waiting = line;
      }
    }
  }

  /** The whole answer, once every piece is in. */
  finish(): NoteTexts {
    if (this.#since === null) throw new Error('The notes answer was cut short.');
    return { since: this.#since, notes: this.#notes };
  }

  #lineEnd(): number {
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
