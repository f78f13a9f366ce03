// The site-wide matcher's state: the notes' texts, kept between openings of the replace dialog and brought
// up to date from the core's packed answers, and the matches of the latest find, from which the written
// changes are built. The worker runs it; without workers (tests) it runs in place.
import type { NoteText } from '../lib/records';
import { NoteTextsReader } from './note-texts';
import { asciiLiteralPattern, buildPattern, findMatches, FOLDS_TO_ASCII, scanMatches, type FindOptions, type TextMatch } from './replace';
import { MATCH_ROW_LIMIT, planChanges, type PlannedFile } from './replace-plan';

/** One file of a find answer, as the dialog draws it. */
export interface FoundFile {
  path: string;
  relPath: string;
  /** Where each match starts, in order; with the path they key the excluded matches. */
  starts: number[];
  /** The first matches, with their lines, drawn as rows: at most the dialog's row limit over all files. */
  rows: TextMatch[];
}

/** The files with matches for one find, in the notes' order. */
export interface FindAnswer {
  id: number;
  files: FoundFile[];
  total: number;
}

/** What a replace writes: the changed files of the answer's chosen matches, and how many were chosen. */
export interface Plan {
  changes: PlannedFile[];
  count: number;
}

/** A request of the site matcher to its thread; `call` numbers the answer. */
export type MatchRequest =
  | { kind: 'load'; call: number; packed: Uint8Array }
  // A packed answer in the pieces it arrives in: `open`, then its pieces, then `close` (with the reason the
  // answer could not be read, if so), which is answered.
  | { kind: 'open'; call: number }
  | { kind: 'piece'; call: number; piece: Uint8Array }
  | { kind: 'close'; call: number; error?: string }
  | { kind: 'find'; call: number; find: string; options: FindOptions }
  | { kind: 'plan'; call: number; id: number; excluded: string[]; replace: string; regex: boolean };

/** The thread's answers: `started` when it takes a find, then the value or the failure. A find that a later
 * one overtook answers nothing more. */
export type MatchReply =
  | { call: number; started: true }
  | { call: number; ok: true; value: unknown }
  | { call: number; ok: false; error: string };

interface Answered {
  id: number;
  options: FindOptions;
  /** The notes with matches, each with the pattern that found them. */
  files: { note: NoteText; pattern: RegExp }[];
}

/** How long matching runs before it lets a newer request in. */
const SLICE_MS = 8;

export class MatchEngine {
  #notes: NoteText[] = [];
  /** Per note, whether it holds a character that folds onto ASCII; worked out on the first ASCII find. */
  #folds: boolean[] | null = null;
  #since: string | null = null;
  #answered: Answered | null = null;
  #arriving: { reader: NoteTextsReader; error: Error | null } | null = null;

  /** `pause` lets other work in between slices of a find, each `sliceMs` long; without it a find runs in
   * one go. */
  constructor(private readonly pause: (() => Promise<void>) | null = null, private readonly sliceMs = SLICE_MS) {}

  /** The answer the texts are up to date with; null before the first load. */
  get since(): string | null {
    return this.#since;
  }

  /** Takes a packed answer of the core's; answers how many notes there are. A failed load keeps nothing, so
   * the next one asks for every text. */
  load(packed: Uint8Array): number {
    const reader = this.#startLoad();
    reader.push(packed);
    return this.#finishLoad(reader);
  }

  /** Starts taking an answer piece by piece as it arrives: each text is decoded while the rest are on their
   * way. */
  open(): void {
    this.#arriving = { reader: this.#startLoad(), error: null };
  }

  push(piece: Uint8Array): void {
    const arriving = this.#arriving;
    if (!arriving || arriving.error) return;
    try {
      arriving.reader.push(piece);
    } catch (error) {
      arriving.error = error instanceof Error ? error : new Error(String(error));
    }
  }

  /** Ends the answer `open` started; answers how many notes there are. Throws `error` (the request's
   * failure) or why the answer did not read. */
  close(error?: string): number {
    const arriving = this.#arriving;
    this.#arriving = null;
    if (error !== undefined) throw new Error(error);
    if (!arriving) throw new Error('The notes answer was never opened.');
    if (arriving.error) throw arriving.error;
    return this.#finishLoad(arriving.reader);
  }

  #startLoad(): NoteTextsReader {
    const kept = new Map(this.#notes.map((note) => [note.path, note.text]));
    this.#notes = [];
    this.#folds = null;
    this.#since = null;
    this.#answered = null;
    return new NoteTextsReader(kept);
  }

  #finishLoad(reader: NoteTextsReader): number {
    const { since, notes } = reader.finish();
    this.#notes = notes;
    this.#since = since;
    return notes.length;
  }

  /** The matches of `find` in every note that has any; null when `stale()` turned true meanwhile. */
  async find(id: number, find: string, options: FindOptions, stale: () => boolean = () => false): Promise<FindAnswer | null> {
    const { pattern } = buildPattern(find, options);
    const ascii = asciiLiteralPattern(find, options);
    const folds = ascii ? (this.#folds ??= this.#notes.map((note) => FOLDS_TO_ASCII.test(note.text))) : [];
    const answered: Answered = { id, options: { ...options }, files: [] };
    const files: FoundFile[] = [];
    let total = 0;
    let sliceStart = performance.now();
    for (const [i, note] of this.#notes.entries()) {
      if (this.pause && performance.now() - sliceStart >= this.sliceMs) {
        await this.pause();
        if (stale()) return null;
        sliceStart = performance.now();
      }
      if (!pattern) break;
      const fast = ascii !== null && !folds[i];
      const used = fast ? ascii : pattern;
      const starts: number[] = [];
      const rows = scanMatches(note.text, used, options, Math.max(0, MATCH_ROW_LIMIT - total), fast ? find.length : 0, starts);
      if (starts.length === 0) continue;
      answered.files.push({ note, pattern: used });
      files.push({ path: note.path, relPath: note.relPath, starts, rows });
      total += starts.length;
    }
    if (stale()) return null;
    this.#answered = answered;
    return { id, files, total };
  }

  /** The changes of the answer `id` with the matches `excluded` names left out and `replace` put in. Its
   * notes are matched again in full, with the very patterns and texts that gave the answer. Throws when
   * `id` is not the latest answer. */
  plan(id: number, excluded: ReadonlySet<string>, replace: string, regex: boolean): Plan {
    const answered = this.#answered;
    if (answered?.id !== id) throw new Error('That preview is gone. Find the text again, then replace.');
    const found = answered.files.map(({ note, pattern }) => ({ note, matches: findMatches(note.text, pattern, answered.options) }));
    return planChanges(found, excluded, replace, regex);
  }
}

/** Serves the site matcher's requests with `engine`, posting the replies; the worker and the in-place
 * fallback both run it. */
export function serveMatchRequests(engine: MatchEngine, post: (reply: MatchReply) => void): (request: MatchRequest) => Promise<void> {
  let latestFind = 0;
  return async (request) => {
    const { call } = request;
    try {
      if (request.kind === 'load') {
        post({ call, ok: true, value: { count: engine.load(request.packed), since: engine.since } });
      } else if (request.kind === 'open') {
        engine.open();
      } else if (request.kind === 'piece') {
        engine.push(request.piece);
      } else if (request.kind === 'close') {
        post({ call, ok: true, value: { count: engine.close(request.error), since: engine.since } });
      } else if (request.kind === 'find') {
        latestFind = call;
        post({ call, started: true });
        const found = await engine.find(call, request.find, request.options, () => latestFind !== call);
        if (found) post({ call, ok: true, value: found });
      } else {
        post({ call, ok: true, value: engine.plan(request.id, new Set(request.excluded), request.replace, request.regex) });
      }
    } catch (error) {
      post({ call, ok: false, error: error instanceof Error ? error.message : String(error) });
    }
  };
}
