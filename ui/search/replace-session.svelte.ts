// One opening of the site-wide replace dialog: the fields, the search behind the preview, the preview on
// screen, and replacing exactly what it shows. Replace is offered only once the preview of the current
// find text, replacement and options has been painted, and the written changes are built from that preview,
// never from what the fields hold by then.
import type { FindAnswer, FoundFile, Plan } from './match-engine';
import { buildPattern, DEFAULT_FIND_OPTIONS, type FindOptions } from './replace';
import { matchKey, type PlannedFile } from './replace-plan';
import type { PlannedChange, WriteResult } from './replace-files';

/** The part of the site matcher a session uses. */
export interface SessionMatcher {
  find(find: string, options: FindOptions): Promise<FindAnswer | null>;
  plan(id: number, excluded: ReadonlySet<string>, replace: string, regex: boolean): Promise<Plan>;
}

export interface SessionServices {
  /** Saves unsaved entries and reads the notes; null without a content folder. */
  load: () => Promise<SessionMatcher | null>;
  write: (changes: PlannedChange[]) => Promise<WriteResult>;
  undo: (written: PlannedChange[]) => Promise<WriteResult>;
  /** Resolves once what the page holds now has been painted. */
  afterPaint: () => Promise<void>;
}

/** A preview as drawn: what it was found for, and its answer. */
export interface Drawn {
  find: string;
  options: FindOptions;
  replace: string;
  answer: FindAnswer | null;
  /** The pattern's compile error. */
  error: string | null;
}

export type Phase = 'edit' | 'working' | 'done' | 'undone';

/** What the results area shows. */
export type ListState = 'loading' | 'prompt' | 'searching' | 'error' | 'none' | 'matches';

/** The wait after the last keystroke in the find field before it is searched. */
export const FIND_DEBOUNCE_MS = 150;

const NO_FILES: SessionMatcher = {
  find: async () => ({ id: 0, files: [], total: 0 }),
  plan: async () => ({ changes: [], count: 0 }),
};

const sameOptions = (a: FindOptions, b: FindOptions) =>
  a.matchCase === b.matchCase && a.wholeWord === b.wholeWord && a.regex === b.regex && a.frontmatter === b.frontmatter;

/** Resolves once the next frame has been painted (a hidden window paints none). */
export function afterNextPaint(): Promise<void> {
  return new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0)));
}

export class ReplaceSession {
  loaded = $state(false);
  /** Why the notes could not be read, or why a replace could not start. */
  problem = $state('');
  options = $state.raw<FindOptions>({ ...DEFAULT_FIND_OPTIONS });
  phase = $state<Phase>('edit');
  /** The preview on screen. */
  shown = $state.raw<Drawn>({ find: '', options: { ...DEFAULT_FIND_OPTIONS }, replace: '', answer: null, error: null });
  /** A search for the fields' current text is waiting or running. */
  searching = $state(false);
  excluded = $state.raw<ReadonlySet<string>>(new Set());
  result = $state.raw<(WriteResult & { count: number; matches: number }) | null>(null);
  undone = $state.raw<WriteResult | null>(null);

  #find = $state('');
  #replace = $state('');
  #painted = $state.raw<Drawn | null>(null);
  #matcher: SessionMatcher = NO_FILES;
  #markLoaded: () => void = () => {};
  #loaded = new Promise<void>((resolve) => (this.#markLoaded = resolve));
  #timer: ReturnType<typeof setTimeout> | null = null;
  #request = 0;
  #closed = false;

  readonly total = $derived(this.shown.answer?.total ?? 0);
  readonly chosen = $derived(this.total - this.excluded.size);
  /** The preview on screen is the one for the current fields, and it has been painted. */
  readonly ready = $derived(
    this.phase === 'edit' && this.loaded && !this.searching && this.#painted === this.shown && this.shown.find === this.#find
      && this.shown.replace === this.#replace && sameOptions(this.shown.options, this.options) && this.chosen > 0,
  );
  // The notes are read while the dialog is already open: the find field takes typing at once, and a find
  // typed meanwhile waits for them, shown as searching.
  readonly listState: ListState = $derived.by(() => {
    if (!this.loaded && !this.searching) return 'loading';
    if (this.searching && this.total === 0) return 'searching';
    if (this.shown.find === '') return 'prompt';
    if (this.shown.error) return 'error';
    return this.total === 0 ? 'none' : 'matches';
  });

  constructor(initialQuery: string, private readonly services: SessionServices, private readonly debounceMs = FIND_DEBOUNCE_MS) {
    this.#find = initialQuery;
  }

  get find(): string {
    return this.#find;
  }

  set find(text: string) {
    this.#find = text;
    this.#fieldsChanged(this.debounceMs);
  }

  get replace(): string {
    return this.#replace;
  }

  /** A new replacement needs no search: the preview is drawn again with it. */
  set replace(text: string) {
    this.#replace = text;
    if (!this.searching) this.#draw({ ...this.shown, replace: text });
  }

  setOption(key: keyof FindOptions, value: boolean): void {
    this.options = { ...this.options, [key]: value };
    this.#fieldsChanged(0);
  }

  /** Searches the initial text at once and reads the notes; searches wait for them. A failure leaves the
   * dialog with no notes. */
  async start(): Promise<void> {
    this.#fieldsChanged(0);
    let matcher: SessionMatcher | null = null;
    try {
      matcher = await this.services.load();
    } catch (error) {
      this.problem = `Velk could not read your content: ${error instanceof Error ? error.message : String(error)}`;
    }
    if (this.#closed) return;
    this.#matcher = matcher ?? NO_FILES;
    this.loaded = true;
    this.#markLoaded();
  }

  dispose(): void {
    this.#closed = true;
    this.#cancel();
  }

  /** Whether all, none or some of a file's matches are included. */
  fileState(file: FoundFile): 'all' | 'none' | 'some' {
    if (this.excluded.size === 0) return 'all';
    const out = file.starts.filter((from) => this.excluded.has(matchKey(file.path, from))).length;
    return out === 0 ? 'all' : out === file.starts.length ? 'none' : 'some';
  }

  toggleMatch(path: string, from: number): void {
    const key = matchKey(path, from);
    const next = new Set(this.excluded);
    if (!next.delete(key)) next.add(key);
    this.excluded = next;
  }

  /** Includes all the file's matches, or excludes them all when all were included. */
  toggleFile(file: FoundFile): void {
    const exclude = this.fileState(file) === 'all';
    const next = new Set(this.excluded);
    for (const from of file.starts) {
      if (exclude) next.add(matchKey(file.path, from));
      else next.delete(matchKey(file.path, from));
    }
    this.excluded = next;
  }

  /** Writes the included matches of the preview on screen; does nothing unless `ready`. */
  async replaceAll(): Promise<void> {
    if (!this.ready || !this.shown.answer) return;
    const drawn = this.shown;
    this.phase = 'working';
    let plan: Plan;
    try {
      plan = await this.#matcher.plan(drawn.answer!.id, this.excluded, drawn.replace, drawn.options.regex);
    } catch (error) {
      this.problem = error instanceof Error ? error.message : String(error);
      this.phase = 'edit';
      return;
    }
    const written = await this.services.write(plan.changes);
    const matches = written.written.reduce((n, change) => n + ((change as PlannedFile).matches ?? 0), 0);
    this.result = { ...written, count: plan.count, matches };
    this.phase = 'done';
  }

  /** Puts back what the last replace wrote, where the files still hold it. */
  async undo(): Promise<void> {
    if (!this.result || this.result.written.length === 0 || this.phase !== 'done') return;
    this.phase = 'working';
    this.undone = await this.services.undo(this.result.written);
    this.phase = 'undone';
  }

  #cancel(): void {
    if (this.#timer !== null) clearTimeout(this.#timer);
    this.#timer = null;
    this.#request++;
  }

  // Any change of the find text or the options takes Replace away until the new preview is painted.
  #fieldsChanged(delay: number): void {
    if (this.phase !== 'edit' || this.#closed) return;
    this.#cancel();
    if (this.#find === '') {
      this.searching = false;
      this.#draw({ find: '', options: this.options, replace: this.#replace, answer: null, error: null });
      return;
    }
    this.searching = true;
    if (delay > 0) {
      this.#timer = setTimeout(() => {
        this.#timer = null;
        void this.#search();
      }, delay);
    } else {
      void this.#search();
    }
  }

  async #search(): Promise<void> {
    const request = ++this.#request;
    const find = this.#find;
    const options = this.options;
    const { error } = buildPattern(find, options);
    let answer: FindAnswer | null = null;
    if (!error) {
      if (!this.loaded) {
        await this.#loaded;
        if (request !== this.#request) return;
      }
      answer = await this.#matcher.find(find, options);
      if (request !== this.#request || answer === null) return;
    }
    this.searching = false;
    this.excluded = new Set();
    this.#draw({ find, options, replace: this.#replace, answer, error });
  }

  #draw(drawn: Drawn): void {
    this.shown = drawn;
    void this.services.afterPaint().then(() => {
      if (this.shown === drawn) this.#painted = drawn;
    });
  }
}
