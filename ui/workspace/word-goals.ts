// Word goals per entry, kept in the preferences as { vault key: { entry key: goal } }, and the texts the status
// bar shows for them.
import { slashPath } from '../lib/paths';

export const MAX_GOAL = 1_000_000;
const WORDS_PER_MINUTE = 230;

export type WordGoals = Record<string, Record<string, number>>;

/** The vault's key: separators as "/", no trailing "/", lower-cased. */
export function goalVaultKey(vault: string): string {
  return slashPath(vault).replace(/\/+$/, '').toLowerCase();
}

/** The entry's key: its vault-relative path without trailing "/", lower-cased. */
export function goalEntryKey(rel: string): string {
  return slashPath(rel).replace(/\/+$/, '').toLowerCase();
}

/** The stored goals, keeping only whole numbers of 1 or more and cutting larger ones to a million. */
export function normalizeGoals(stored: unknown): WordGoals {
  const goals: WordGoals = {};
  if (!isObject(stored)) return goals;
  for (const [vault, entries] of Object.entries(stored)) {
    if (!isObject(entries)) continue;
    const kept: Record<string, number> = {};
    for (const [entry, goal] of Object.entries(entries)) {
      if (typeof goal === 'number' && Number.isInteger(goal) && goal >= 1) kept[entry] = Math.min(goal, MAX_GOAL);
    }
    if (Object.keys(kept).length) goals[vault] = kept;
  }
  return goals;
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** The answer of the word-goal prompt: a whole number of 0 or more (0 removes the goal), or null when it is not
 * one. Commas, spaces and underscores are left out first. */
export function parseGoal(answer: string): number | null {
  const digits = answer.replace(/[,\s_]/g, '');
  if (!/^\d+$/.test(digits)) return null;
  return Math.min(Number(digits), MAX_GOAL);
}

/** The goals with one entry's goal set, or removed for 0. */
export function withGoal(goals: WordGoals, vault: string, rel: string, goal: number): WordGoals {
  const vaultKey = goalVaultKey(vault);
  const entries = { ...(goals[vaultKey] ?? {}) };
  if (goal > 0) entries[goalEntryKey(rel)] = Math.min(goal, MAX_GOAL);
  else delete entries[goalEntryKey(rel)];
  const next = { ...goals, [vaultKey]: entries };
  if (!Object.keys(entries).length) delete next[vaultKey];
  return next;
}

/** The goals after an entry or a folder moved from `from` to `to` (vault-relative): the entry's goal, and every
 * goal of the entries under a moved folder, follow it. Null when nothing changed. */
export function goalsAfterRename(goals: WordGoals, vault: string, from: string, to: string): WordGoals | null {
  const vaultKey = goalVaultKey(vault);
  const entries = goals[vaultKey];
  if (!entries) return null;
  const old = goalEntryKey(from);
  const fresh = goalEntryKey(to);
  let changed = false;
  const moved: Record<string, number> = {};
  for (const [key, goal] of Object.entries(entries)) {
    if (key === old || key.startsWith(`${old}/`)) {
      moved[fresh + key.slice(old.length)] = goal;
      changed = true;
    } else if (!(key in moved)) {
      moved[key] = goal;
    }
  }
  return changed ? { ...goals, [vaultKey]: moved } : null;
}

const numbers = () => new Intl.NumberFormat();

/** "about {m} minutes to read": words over 230 a minute, rounded up, at least 1. */
export function readingTime(words: number): string {
  const minutes = Math.max(1, Math.ceil(words / WORDS_PER_MINUTE));
  return `about ${numbers().format(minutes)} ${minutes === 1 ? 'minute' : 'minutes'} to read`;
}

/** The count button's text, title and progress (0 to 1) for a word count and an optional goal. */
export function wordCountView(words: number, goal: number | undefined) {
  const n = numbers().format(words);
  const reading = readingTime(words);
  if (!goal) {
    const counted = `${n} ${words === 1 ? 'word' : 'words'}`;
    return {
      text: counted,
      title: `${counted}, ${reading}. Click to set a word goal for this page.`,
      progress: null,
      reached: false,
    };
  }
  const g = numbers().format(goal);
  const reached = words >= goal;
  return {
    text: `${n} / ${g} words`,
    title: `${n} of ${g} words${reached ? ', goal reached' : ''}, ${reading}. Click to change the goal.`,
    progress: Math.min(1, words / goal),
    reached,
  };
}
