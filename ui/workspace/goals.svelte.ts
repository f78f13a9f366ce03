// The word goals of the open vault's entries, loaded from the preferences and written back on every change.
import { prefs } from '../settings/prefs';
import { workspace } from './workspace.svelte';
import { prompt } from '../shell/notices';
import { goalEntryKey, goalsAfterRename, goalVaultKey, normalizeGoals, parseGoal, withGoal, type WordGoals } from './word-goals';

class GoalStore {
  all = $state.raw<WordGoals>({});
}

const goals = new GoalStore();

/** Reads the goals from the preferences (once they are loaded). */
export function loadWordGoals(): void {
  goals.all = normalizeGoals(prefs.getPref('wordGoals'));
}

function store(next: WordGoals): void {
  goals.all = next;
  void prefs.patchPrefs({ wordGoals: next });
}

/** The goal of the entry at `path` in the open vault. */
export function goalFor(path: string): number | undefined {
  const vault = workspace.vault.contentRoot;
  if (!vault) return undefined;
  return goals.all[goalVaultKey(vault)]?.[goalEntryKey(workspace.vaultRelative(path))];
}

/** The active entry's goal. */
export function activeGoal(): number | undefined {
  const active = workspace.tabs.active;
  return active ? goalFor(active) : undefined;
}

/** Sets the active entry's goal; 0 removes it. */
export function setActiveGoal(goal: number): void {
  const vault = workspace.vault.contentRoot;
  const active = workspace.tabs.active;
  if (!vault || !active) return;
  store(withGoal(goals.all, vault, workspace.vaultRelative(active), goal));
}

/** Moves the goals of an entry, or of every entry under a folder, to its new place (absolute paths). */
export function followRename(from: string, to: string): void {
  const vault = workspace.vault.contentRoot;
  if (!vault) return;
  const next = goalsAfterRename(goals.all, vault, workspace.vaultRelative(from), workspace.vaultRelative(to));
  if (next) store(next);
}

/** The word-goal prompt for the active entry. */
export async function askWordGoal(): Promise<void> {
  if (!workspace.tabs.active) return;
  const current = activeGoal();
  const answer = await prompt('Word goal', {
    detail: current
      ? 'How many words to aim for on this page. Enter 0 to remove the goal.'
      : 'How many words to aim for on this page. Your progress shows in the status bar.',
    value: current ? String(current) : '',
    okLabel: 'Set goal',
  });
  if (answer === null) return;
  const goal = parseGoal(answer);
  if (goal === null) {
    workspace.setStatus('A word goal is a whole number of words, like 1000.', 4000);
    return;
  }
  setActiveGoal(goal);
}
