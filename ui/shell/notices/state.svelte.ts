// Notices, the prompt and confirmation dialogs and the context menu: reactive state and the functions every
// action calls. The components under this folder draw them.
import type { NoticeKind } from './texts';

/** One transient notice. */
export interface Notice {
  id: number;
  kind: NoticeKind;
  text: string;
  ttl: number;
}

/** How long a notice of each kind stays; 0 means until it is dismissed. */
export const NOTICE_TTL: Record<NoticeKind, number> = { info: 4000, success: 3500, warn: 7000, error: 0 };

export interface PromptState {
  title: string;
  detail: string;
  value: string;
  okLabel: string;
  /** An empty answer counts as one (else the OK button waits for text). */
  allowEmpty: boolean;
}

export interface ConfirmState {
  title: string;
  message: string;
  okLabel: string;
  danger: boolean;
}

/** One item of a context menu. */
export interface MenuItem {
  label: string;
  icon?: string;
  run: () => void;
  disabled?: boolean;
  danger?: boolean;
  checked?: boolean;
  keepOpen?: boolean;
}

export type MenuEntry = MenuItem | 'separator';

class NoticeList {
  list = $state.raw<Notice[]>([]);
}

class DialogState {
  prompt = $state.raw<PromptState | null>(null);
  confirm = $state.raw<ConfirmState | null>(null);
}

class MenuState {
  open = $state(false);
  x = $state(0);
  y = $state(0);
  entries = $state.raw<MenuEntry[]>([]);
}

export const notices = new NoticeList();
export const dialogs = new DialogState();
export const contextMenu = new MenuState();

let nextNoticeId = 1;

/** Shows a notice; a notice with the same text and kind goes first. Answers its id, or 0 for an empty text. */
export function notify(text: string, kind: NoticeKind = 'info', ttl?: number): number {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  const id = nextNoticeId++;
  const life = ttl ?? NOTICE_TTL[kind];
  notices.list = [...notices.list.filter((n) => !(n.text === trimmed && n.kind === kind)), { id, kind, text: trimmed, ttl: life }];
  if (life > 0) setTimeout(() => dismissNotice(id), life);
  return id;
}

export function dismissNotice(id: number): void {
  notices.list = notices.list.filter((n) => n.id !== id);
}

let promptAnswer: ((value: string | null) => void) | null = null;
let confirmAnswer: ((value: boolean) => void) | null = null;

/** Asks for a text; answers it trimmed, or null when cancelled. A blank answer is none unless `allowEmpty`,
 * which answers "". A pending prompt is answered with null. */
export function prompt(
  title: string,
  options: { detail?: string; value?: string; okLabel?: string; allowEmpty?: boolean } = {},
): Promise<string | null> {
  answerPrompt(null);
  dialogs.prompt = {
    title, detail: options.detail ?? '', value: options.value ?? '', okLabel: options.okLabel ?? 'OK', allowEmpty: !!options.allowEmpty,
  };
  return new Promise((resolve) => (promptAnswer = resolve));
}

/** Closes the prompt with an answer (trimmed; blank counts as none unless the prompt allows it). */
export function answerPrompt(value: string | null): void {
  const answer = promptAnswer;
  const allowEmpty = dialogs.prompt?.allowEmpty ?? false;
  promptAnswer = null;
  dialogs.prompt = null;
  answer?.(value === null ? null : value.trim() || (allowEmpty ? '' : null));
}

/** Asks a yes-or-no question; a pending confirmation is answered with false. */
export function confirm(
  message: string,
  options: { title?: string; okLabel?: string; danger?: boolean } = {},
): Promise<boolean> {
  answerConfirm(false);
  dialogs.confirm = { title: options.title ?? 'Velk', message, okLabel: options.okLabel ?? 'OK', danger: !!options.danger };
  return new Promise((resolve) => (confirmAnswer = resolve));
}

export function answerConfirm(value: boolean): void {
  const answer = confirmAnswer;
  confirmAnswer = null;
  dialogs.confirm = null;
  answer?.(value);
}

/** Opens the context menu at the pointer instead of the browser's own. */
export function showContextMenu(event: MouseEvent, entries: MenuEntry[]): void {
  event.preventDefault();
  contextMenu.entries = entries;
  contextMenu.x = event.clientX;
  contextMenu.y = event.clientY;
  contextMenu.open = true;
}

export function closeContextMenu(): void {
  contextMenu.open = false;
}

/** Where a menu of the given size opens: at the pointer, flipped left or up when it would overflow, and kept
 * 4 pixels inside the window. */
export function menuPosition(x: number, y: number, width: number, height: number, viewW: number, viewH: number) {
  const margin = 4;
  let left = x + width > viewW - margin ? x - width : x;
  let top = y + height > viewH - margin ? y - height : y;
  left = Math.max(margin, Math.min(left, viewW - margin - width));
  top = Math.max(margin, Math.min(top, viewH - margin - height));
  return { left, top };
}

/** The end of a prompt's text selection: up to the last "." after the first character, else all of it. */
export function promptSelectionEnd(value: string): number {
  const dot = value.lastIndexOf('.');
  return dot > 0 ? dot : value.length;
}
