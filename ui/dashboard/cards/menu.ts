// The context menu of a dashboard card.
import { promptRenameNote, trashNote } from '../../workspace';
import type { MenuEntry } from '../../shell/notices';
import { copyEntries, revealEntry, trashEntry } from '../../shell/sidebar/menus';

export interface CardMenuInput {
  path: string;
  title: string;
  draft: boolean;
  hasDraftStatus: boolean;
  inside: number;
  onOpen: (path: string) => void;
  onToggleDraft: (path: string) => void;
  onEnter?: () => void;
  onNewInside?: () => void;
}

/** Open, the section's actions, draft state, the path and file manager, then rename and trash. */
export function cardMenu(card: CardMenuInput): MenuEntry[] {
  const { path, onEnter, onNewInside } = card;
  return [
    { label: 'Open', run: () => card.onOpen(path) },
    ...(onEnter && card.inside > 0 ? [{ label: 'Open section', run: () => onEnter() }] : []),
    ...(onNewInside ? [{ label: 'New page inside', run: () => onNewInside() }] : []),
    ...(card.hasDraftStatus ? [{ label: card.draft ? 'Publish' : 'Mark as draft', run: () => card.onToggleDraft(path) }] : []),
    'separator',
    ...copyEntries(path),
    revealEntry(path),
    'separator',
    { label: 'Rename', run: () => void promptRenameNote(path, card.title) },
    trashEntry(() => trashNote(path)),
  ];
}
