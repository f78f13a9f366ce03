// What the theme-update dialog shows in each step, as plain data: titles, sentences (with the parts set as
// code marked), the file lists, the progress list and the buttons. The component only draws it.
import type { Preview } from '../lib/records';
import type { ThemeStep } from './store.svelte';

/** A run of text; `code` runs are set in code style. */
export interface Run {
  text: string;
  code?: boolean;
}

export interface Note {
  tone: 'note' | 'warn';
  runs: Run[];
}

export interface FileList {
  label: string;
  items: string[];
}

export type ButtonAction = 'close' | 'apply' | 'undo' | 'prepare' | 'keep';

export interface Button {
  label: string;
  action: ButtonAction;
  primary?: boolean;
}

export interface ProgressItem {
  label: string;
  state: 'done' | 'now' | 'todo';
}

export interface DialogContent {
  title: string;
  /** A line that says what is happening while a step runs. */
  status?: string;
  texts: string[];
  notes: Note[];
  lists: FileList[];
  progress: ProgressItem[];
  /** A failure's text, shown as it is in a preformatted block. */
  error?: string;
  buttons: Button[];
}

/** What the dialog reads of the store. */
export interface DialogState {
  step: ThemeStep;
  preview: Preview | null;
  applied: { theme: string; to: string } | null;
  theme: { name: string } | null;
  error: string;
  failedAfterWrite: boolean;
  failedAt: ThemeStep;
}

/** "1 setting", "2 settings". */
export function counted(n: number, singular: string, plural = `${singular}s`): string {
  return `${n} ${n === 1 ? singular : plural}`;
}

const REASONS: Record<string, string> = {
  gone: 'no longer in the new version',
  kind: 'holds a different kind of value now',
  overlap: 'shares lines with another setting',
};

const PROGRESS: [ThemeStep, string][] = [
  ['writing', 'Update the theme files'],
  ['installing', 'Install dependencies'],
  ['building', 'Build the site'],
  ['finishing', 'Commit the update'],
];

/** The theme's name in the dialog's titles. */
export function displayName(state: Pick<DialogState, 'preview' | 'theme'>): string {
  return state.preview?.theme || state.theme?.name || 'Theme';
}

/** The sentence about what stays and what carries across. */
export function previewIntro(preview: Preview): string {
  const n = preview.settings.carried.length + preview.settings.blocks.length;
  const carry = n > 0 ? `, and ${counted(n, 'setting')} ${n === 1 ? 'carries' : 'carry'} across into the new version` : '';
  return `Your posts, pages, and images stay as they are${carry}. Velk stops the preview, updates the theme's files, installs, and builds the site. The update is committed only if the build passes, and Undo stays until you publish.`;
}

/** The notes and warnings of a preview, each only when it applies. */
export function previewNotes(preview: Preview): Note[] {
  const notes: Note[] = [];
  const { theme, from } = preview;
  if (!preview.hasBase) {
    notes.push({
      tone: 'note',
      runs: [{
        text: `Velk has no copy of ${theme} ${from} to compare against this time, so it cannot tell your own edits to theme files from the theme's changes, and any theme file that differs is replaced. The commit before the update keeps your versions.`,
      }],
    });
  }
  const replaced = preview.replaced.length;
  if (replaced > 0) {
    const one = replaced === 1;
    notes.push({
      tone: 'warn',
      runs: [{
        text: `${counted(replaced, 'theme file')} you changed could not be merged with the new version and ${one ? 'is' : 'are'} replaced. The commit before the update keeps your ${one ? 'version' : 'versions'}.`,
      }],
    });
  }
  const notCarried = preview.settings.notCarried;
  if (notCarried.length > 0) {
    const runs: Run[] = [{ text: `${counted(notCarried.length, 'setting')} cannot carry across: ` }];
    notCarried.forEach((item, i) => {
      if (i > 0) runs.push({ text: ', ' });
      runs.push({ text: item.key, code: true }, { text: ` (${REASONS[item.reason] ?? item.reason})` });
    });
    runs.push({ text: '.' });
    notes.push({ tone: 'warn', runs });
  }
  if (preview.uncommitted.length > 0) {
    notes.push({
      tone: 'note',
      runs: [{ text: `Unpublished changes to ${preview.uncommitted.length} of these files are committed first, as "Before theme update".` }],
    });
  }
  return notes;
}

/** The preview's file lists in the dialog's order, the empty ones left out. */
export function previewLists(preview: Preview): FileList[] {
  const lists: FileList[] = [
    { label: 'Theme files updated', items: preview.updated },
    { label: 'New theme files', items: preview.added },
    { label: 'Your changes kept, merged with the new version', items: preview.merged },
    { label: 'Updated, with your settings or dependencies kept', items: preview.carried },
    { label: 'Your changes replaced', items: preview.replaced },
    { label: 'Removed, since the new version dropped them', items: preview.removed },
    { label: 'Left alone, since you changed them and the new version dropped them', items: preview.kept },
    { label: 'Your own dependencies kept', items: preview.depsKept },
    { label: 'Settings carried across', items: [...preview.settings.carried, ...preview.settings.blocks] },
  ];
  return lists.filter((list) => list.items.length > 0);
}

/** The progress list with the steps before `step` done and `step` itself running. */
export function progress(step: ThemeStep): ProgressItem[] {
  const at = PROGRESS.findIndex(([s]) => s === step);
  return PROGRESS.map(([, label], i) => ({ label, state: i < at ? 'done' : i === at ? 'now' : 'todo' }));
}

const FAILED_TITLES: Partial<Record<ThemeStep, string>> = {
  installing: "The new version's dependencies did not install",
  building: 'The site did not build with the update',
  finishing: 'The update could not be committed',
};

function failedHead(state: DialogState, name: string): { title: string; texts: string[] } {
  if (state.failedAt === 'undoing') {
    return {
      title: 'The update could not be undone',
      texts: ['Some theme files may be back and others not. Try again, or put them back by hand: the commit before the update holds every file as it was.'],
    };
  }
  if (state.failedAfterWrite) {
    return {
      title: FAILED_TITLES[state.failedAt] ?? 'The update did not finish',
      texts: ['Nothing was committed. Undo puts the theme back as it was; leaving it keeps the new files for someone to fix.'],
    };
  }
  return { title: `${name} could not be updated`, texts: [] };
}

function failedButtons(state: DialogState): Button[] {
  if (state.failedAt === 'undoing' && state.applied) {
    return [{ label: 'Close', action: 'close' }, { label: 'Try again', action: 'undo', primary: true }];
  }
  if (state.failedAfterWrite) {
    return [{ label: 'Leave it to fix by hand', action: 'keep' }, { label: 'Undo the update', action: 'undo', primary: true }];
  }
  return [{ label: 'Try again', action: 'prepare' }, { label: 'Close', action: 'close', primary: true }];
}

/** The dialog's content for the store's state, or null when no state matches. */
export function dialogContent(state: DialogState): DialogContent | null {
  const name = displayName(state);
  const empty = { texts: [], notes: [], lists: [], progress: [], buttons: [] };
  switch (state.step) {
    case 'preparing':
      return { ...empty, title: `Updating ${name}`, status: 'Downloading the new version and working out what it changes. Nothing is written yet.' };
    case 'preview': {
      const preview = state.preview;
      if (!preview) return null;
      return {
        ...empty,
        title: `Update ${preview.theme} ${preview.from} to ${preview.to}`,
        texts: [previewIntro(preview)],
        notes: previewNotes(preview),
        lists: previewLists(preview),
        buttons: [{ label: 'Cancel', action: 'close' }, { label: `Update to ${preview.to}`, action: 'apply', primary: true }],
      };
    }
    case 'writing':
    case 'installing':
    case 'building':
    case 'finishing':
      return {
        ...empty,
        title: `Updating ${name}`,
        progress: progress(state.step),
        texts: state.step === 'building' ? ['A build can take a few minutes on a large site.'] : [],
      };
    case 'done':
      if (!state.applied) return null;
      return {
        ...empty,
        title: `${state.applied.theme} is now ${state.applied.to}`,
        texts: ['The site built with the new version, and the update is committed on this computer. Nothing is online until you publish, and Undo stays until then.'],
        buttons: [{ label: 'Undo', action: 'undo' }, { label: 'Done', action: 'close', primary: true }],
      };
    case 'undoing':
      return { ...empty, title: 'Undoing the update', status: "Putting the theme's files back and reinstalling its dependencies." };
    case 'undone':
      return {
        ...empty,
        title: 'The theme is back as it was',
        texts: ["The theme's files are as they were before the update. Anything else you changed since is untouched."],
        error: state.error || undefined,
        buttons: [{ label: 'Close', action: 'close', primary: true }],
      };
    case 'failed':
      return { ...empty, ...failedHead(state, name), error: state.error || undefined, buttons: failedButtons(state) };
    default:
      return null;
  }
}
