// A small in-memory core for the workspace tests: files in a map, recovery copies, and the watcher's event.
// Tests mock the bridge with it, the command client's one entry.
import { diskText, editorText } from '../editor/text';
import { bytesToBase64 } from '../lib/base64';
import { packNoteTexts } from '../search/test-support';

/** The window the fake core answers for. */
export const OWN_WINDOW = '100-1';

/** Where the fake core keeps a recovery copy: this window's under its path, another window's under the path and
 * that window. */
export const recoveryKey = (path: string, window: string) => (window === OWN_WINDOW ? path : `${path}#${window}`);

export interface FakeCore {
  files: Map<string, string>;
  /** Recovery copies by `recoveryKey`. */
  recovery: Map<string, Record<string, unknown>>;
  /** The texts copies of what changed were made on, by `recoveryKey`. */
  recoveryBases: Map<string, { stamp: string; text: string }>;
  calls: { cmd: string; args: Record<string, unknown> }[];
  /** Makes the next calls of `cmd` fail with `message`. */
  failing: Map<string, string>;
  /** Commands that do not answer until `endHanging` makes them fail. */
  hanging: Set<string>;
  /** Fails the calls still hanging and lets later calls answer. */
  endHanging(): void;
  /** Folders whose content root lies elsewhere. */
  contentRoots: Map<string, string>;
  /** Answers of the window shell's calls by name; others answer null. */
  shellAnswers: Map<string, (args: Record<string, unknown>) => unknown>;
  /** How many read_note_texts answers were given. */
  answers: number;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  shellCall(name: string, args?: Record<string, unknown>): Promise<unknown>;
  emit(event: string, payload: unknown): void;
  listen(event: string, listener: (payload: unknown) => void): () => void;
  writes(path: string): string[];
}

/** The fake core's stamp of a file: its text stands for its identity and bytes. */
export const stampOf = (text: string | undefined) => `stamp:${text}`;

export function createFakeCore(): FakeCore {
  const listeners = new Map<string, Set<(payload: unknown) => void>>();
  const stuck: (() => void)[] = [];
  /** The file text each write by change left, by its call's arguments. */
  const written = new WeakMap<object, string>();
  const core: FakeCore = {
    files: new Map(),
    recovery: new Map(),
    recoveryBases: new Map(),
    calls: [],
    failing: new Map(),
    hanging: new Set(),
    endHanging() {
      core.hanging.clear();
      for (const end of stuck.splice(0)) end();
    },
    contentRoots: new Map(),
    shellAnswers: new Map(),
    async shellCall(name, args = {}) {
      return core.shellAnswers.get(name)?.(args) ?? null;
    },
    answers: 0,
    async invoke(cmd, args = {}) {
      core.calls.push({ cmd, args });
      if (core.hanging.has(cmd)) return new Promise((_, reject) => stuck.push(() => reject('the call was ended')));
      const failure = core.failing.get(cmd);
      if (failure !== undefined) throw failure;
      const path = args.path as string;
      const missing = () => `No such file or directory (os error 2)`;
      switch (cmd) {
        case 'list_vault':
          if (![...core.files.keys()].some((p) => p.startsWith(`${args.path}/`))) throw missing();
          return [];
        case 'scan_notes':
          return [];
        case 'read_note':
          if (!core.files.has(path)) throw missing();
          return core.files.get(path);
        case 'read_file_bytes':
          if (!core.files.has(path)) throw missing();
          return bytesToBase64(new TextEncoder().encode(core.files.get(path)));
        case 'read_note_texts': {
          // Every text each time, in the core's order: by relative path lower-cased.
          const root = `${args.vault}/`;
          const notes = [...core.files].filter(([p]) => p.startsWith(root) && /\.(md|mdx|markdown)$/i.test(p))
            .map(([p, text]) => ({ path: p, relPath: p.slice(root.length), text }))
            .sort((a, b) => (a.relPath.toLowerCase() < b.relPath.toLowerCase() ? -1 : a.relPath.toLowerCase() > b.relPath.toLowerCase() ? 1 : 0));
          return bytesToBase64(packNoteTexts(String(++core.answers), notes));
        }
        case 'read_entry':
          if (!core.files.has(path)) throw missing();
          return { text: core.files.get(path), stamp: stampOf(core.files.get(path)) };
        case 'write_note':
        case 'recreate_note':
        case 'write_text_file': {
          if (cmd === 'write_note' && !core.files.has(path)) throw missing();
          // A write that expects a stamp is refused when the file is not what it describes (its text here).
          const expected = args.expected as string | null | undefined;
          const now = core.files.get(path);
          const content = args.content as string;
          if (expected && now !== content) {
            if (expected === 'new' ? now !== undefined : now === undefined ? cmd !== 'recreate_note' : stampOf(now) !== expected) {
              throw `${path.split('/').pop()} changed on disk since Velk last read it.`;
            }
          }
          core.files.set(path, content);
          return expected ? stampOf(content) : null;
        }
        case 'write_note_change': {
          // Made on the file's text, which must be what the stamp describes.
          const now = core.files.get(path);
          if (now === undefined) throw missing();
          if (stampOf(now) !== args.expected) throw `${path.split('/').pop()} changed on disk since Velk last read it.`;
          const clean = editorText(now);
          const { from, to } = args as { from: number; to: number };
          const content = diskText(clean.slice(0, from) + (args.content as string) + clean.slice(to), {
            crlf: Boolean(args.crlf),
            bom: Boolean(args.bom),
          });
          written.set(args, content);
          core.files.set(path, content);
          return stampOf(content);
        }
        case 'path_exists':
          return core.files.has(path);
        case 'save_recovery_data': {
          const { base, change, ...value }: Record<string, unknown> = { ...(args.value as Record<string, unknown>), window: OWN_WINDOW };
          const key = recoveryKey(value.originalPath as string, OWN_WINDOW);
          if (change) {
            // A copy of what changed is made on the file's text of its base stamp: the one kept with this
            // record's last such copy, else the file's, which must still be it. It is kept whole here.
            const file = core.files.get(value.originalPath as string);
            const kept = core.recoveryBases.get(key);
            const text = kept && kept.stamp === base ? kept.text : stampOf(file) === base ? file! : null;
            if (text === null) throw 'the note changed on disk since its copy\'s base was read';
            core.recoveryBases.set(key, { stamp: base as string, text });
            const { from, to, insert } = change as { from: number; to: number; insert: string };
            const clean = editorText(text);
            value.content = clean.slice(0, from) + insert + clean.slice(to);
          } else {
            core.recoveryBases.delete(key);
          }
          core.recovery.set(key, value);
          return OWN_WINDOW;
        }
        case 'list_recovery_data':
          return [...core.recovery.values()];
        case 'clear_recovery_data':
          core.recovery.delete(recoveryKey(args.originalPath as string, (args.window as string | null) ?? OWN_WINDOW));
          return null;
        case 'read_velk_json':
          return { data: {}, problem: null };
        case 'resolve_content_root':
          return core.contentRoots.get(args.dir as string) ?? args.dir;
        case 'startup_vault':
          return null;
        case 'prefs_get':
          return {};
        case 'spell_check':
          return [];
        default:
          return null;
      }
    },
    emit(event, payload) {
      for (const listener of listeners.get(event) ?? []) listener(payload);
    },
    listen(event, listener) {
      if (!listeners.has(event)) listeners.set(event, new Set());
      listeners.get(event)!.add(listener);
      return () => listeners.get(event)!.delete(listener);
    },
    writes(path) {
      return core.calls
        .filter((c) => ['write_note', 'write_note_change', 'recreate_note', 'write_text_file'].includes(c.cmd) && c.args.path === path)
        .map((c) => written.get(c.args) ?? (c.args.content as string));
    },
  };
  return core;
}

/** A stand-in for the bridge module over a fresh in-memory core; a test sets per-command `answers` that take
 * precedence over the core's own (their calls are still recorded). */
export function fakeBridgeModule() {
  const core = createFakeCore();
  const answers = new Map<string, (args: Record<string, unknown>) => unknown>();
  const invoke = async (cmd: string, args: Record<string, unknown> = {}) => {
    const answer = answers.get(cmd);
    if (!answer) return core.invoke(cmd, args);
    core.calls.push({ cmd, args });
    return answer(args);
  };
  return { invoke, listen: core.listen, shellCall: core.shellCall, core, answers };
}
