// The user's words for what went wrong: notice kinds from a status text, file-system errors, and the check of
// a new file or folder name.

/** The notice kinds. */
export type NoticeKind = 'info' | 'success' | 'warn' | 'error';

const ERROR_WORDS = ['failed', 'could not', 'cannot', 'error', 'denied', 'invalid', 'unable'];
const WARN_WORDS = ['no ', 'nothing', 'skipped', 'already', 'needs', 'first'];
const SUCCESS_WORDS = [
  'saved', 'copied', 'updated', 'moved', 'downloaded', 'created', 'opened', 'set ', 'recovered', 'restored',
];

/** The kind of notice a status text becomes, chosen from its words. */
export function noticeKind(text: string): NoticeKind {
  const lower = text.toLowerCase();
  const has = (words: string[]) => words.some((word) => lower.includes(word));
  if (has(ERROR_WORDS)) return 'error';
  if (has(WARN_WORDS)) return 'warn';
  if (has(SUCCESS_WORDS)) return 'success';
  return 'info';
}

/** Removes every `\\?\` prefix a Windows path may carry. */
export const withoutVerbatim = (text: string) => text.split('\\\\?\\').join('');

interface ErrorCase {
  numbers: number[];
  patterns: string[];
  text: string;
}

// Linux error numbers; the patterns catch the usual messages of every system.
const ERROR_CASES: ErrorCase[] = [
  {
    numbers: [2],
    patterns: ['cannot find the file', 'cannot find the path', 'no such file'],
    text: 'It is no longer there. It may have been moved or deleted outside Velk.',
  },
  {
    numbers: [1, 13, 30],
    patterns: ['access is denied', 'permission denied'],
    text: 'Permission was denied. The folder may be read-only or protected.',
  },
  {
    numbers: [16, 26],
    patterns: ['being used by another process'],
    text: 'It is open in another program. Close it there and try again.',
  },
  { numbers: [17, 39], patterns: ['already exists'], text: 'Something with that name already exists here.' },
  {
    numbers: [],
    patterns: ['syntax is incorrect'],
    text: 'That name has characters Windows does not allow: \\ / : * ? " < > |',
  },
  {
    numbers: [36],
    patterns: ['name too long', 'name is too long', 'name or extension is too long'],
    text: 'That name, or the path it makes, is too long.',
  },
  { numbers: [28, 122], patterns: ['not enough space', 'no space left'], text: 'The disk is full.' },
];

/** The operating-system number an error message carries ("os error N"), or null. */
export function osErrorNumber(message: string): number | null {
  const match = /os error (\d+)/i.exec(message);
  return match ? Number(match[1]) : null;
}

function messageOf(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'string') return error;
  if (error && typeof error === 'object' && typeof (error as { message?: unknown }).message === 'string') {
    return (error as { message: string }).message;
  }
  return error == null ? '' : String(error);
}

/** The user's text for a failed file operation. */
export function describeError(error: unknown): string {
  const message = messageOf(error).trim();
  const number = osErrorNumber(message);
  const lower = message.toLowerCase();
  for (const row of ERROR_CASES) {
    if ((number !== null && row.numbers.includes(number)) || row.patterns.some((p) => lower.includes(p))) return row.text;
  }
  if (message === '' || number !== null) return 'The file system refused.';
  return withoutVerbatim(message);
}

const RESERVED = /^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\..*)?$/i;
// eslint-disable-next-line no-control-regex
const FORBIDDEN = /[\\/:*?"<>|\u0000-\u001f]/;

/** The problem with a new file or folder name, or null when it is usable. */
export function checkName(name: string): string | null {
  const trimmed = name.trim();
  if (trimmed === '') return 'A name cannot be empty.';
  if (trimmed === '.' || trimmed === '..') return `"${trimmed}" is not a usable name.`;
  if (FORBIDDEN.test(trimmed)) return 'A name cannot contain any of these characters: \\ / : * ? " < > |';
  if (RESERVED.test(trimmed)) return `"${trimmed}" is reserved by Windows. Try another name.`;
  if (/[. ]$/.test(name)) return 'A name cannot end with a dot or a space.';
  return null;
}
