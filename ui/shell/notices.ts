// The interface's common means of talking to the user: notices, prompts, confirmations, the context menu, and
// the texts for failed file operations and bad names.
export {
  notify, dismissNotice, prompt, confirm, showContextMenu, closeContextMenu, notices, dialogs, contextMenu,
  NOTICE_TTL, type Notice, type MenuEntry, type MenuItem,
} from './notices/state.svelte';
export { describeError, checkName, noticeKind, type NoticeKind } from './notices/texts';
