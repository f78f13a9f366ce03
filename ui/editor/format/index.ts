// The formatting commands and the toolbar's groups of them.
import type { EditorView } from '@codemirror/view';
import {
  clearFormatting,
  cycleHeading,
  insertHorizontalRule,
  toggleBulletList,
  toggleNumberedList,
  toggleQuote,
  toggleTaskList,
  toggleTaskStatus,
} from './lines';
import { toggleBold, toggleHighlight, toggleInlineCode, toggleItalic, toggleStrikethrough, toggleWrap } from './wrap';

export {
  clearFormatting,
  cycleHeading,
  insertHorizontalRule,
  toggleBold,
  toggleBulletList,
  toggleHighlight,
  toggleInlineCode,
  toggleItalic,
  toggleNumberedList,
  toggleQuote,
  toggleStrikethrough,
  toggleTaskList,
  toggleTaskStatus,
  toggleWrap,
};

/** One toolbar button: its title, the shortcut shown after it, and its command. */
export interface FormatButton {
  id: string;
  title: string;
  shortcut?: string;
  run: (view: EditorView) => boolean;
}

/** The formatting toolbar's three groups, in order. */
export const formatGroups: FormatButton[][] = [
  [
    { id: 'bold', title: 'Bold', shortcut: 'Ctrl+B', run: toggleBold },
    { id: 'italic', title: 'Italic', shortcut: 'Ctrl+I', run: toggleItalic },
    { id: 'strikethrough', title: 'Strikethrough', run: toggleStrikethrough },
    { id: 'highlight', title: 'Highlight', run: toggleHighlight },
    { id: 'inline-code', title: 'Inline code', run: toggleInlineCode },
  ],
  [
    { id: 'heading', title: 'Cycle heading', run: cycleHeading },
    { id: 'bullet-list', title: 'Bullet list', run: toggleBulletList },
    { id: 'numbered-list', title: 'Numbered list', run: toggleNumberedList },
    { id: 'quote', title: 'Quote', run: toggleQuote },
    { id: 'task', title: 'Task', run: toggleTaskList },
  ],
  [
    { id: 'rule', title: 'Horizontal rule', run: insertHorizontalRule },
    { id: 'clear', title: 'Clear formatting', run: clearFormatting },
  ],
];
