// Recent vaults, the last vault and workspace names. The list is kept in the preferences and mirrored in
// local storage; reading prefers the preferences when they hold it.
import { prefs, browserStorage, STORAGE_KEYS } from '../settings/prefs';
import { pathCaseFolding, pathKey } from '../lib/paths';

/** The longest the recent list grows. */
export const RECENT_LIMIT = 24;

const GENERIC_SEGMENTS = new Set(['content', 'src', 'vault', 'data']);
const LEGACY_NICKNAME = 'velk.nickname.';

const stripVerbatim = (path: string) => (path.startsWith('\\\\?\\') ? path.slice(4) : path);

/** The key two vault paths share when they are the same vault. Where file systems keep letter case (Linux)
 * it is the exact path key: "/x/Site" and "/x/site" are two vaults, and "\" is a name character. */
export function vaultKey(path: string): string {
  if (!pathCaseFolding()) return pathKey(stripVerbatim(path));
  return stripVerbatim(path).replace(/\//g, '\\').replace(/\\+$/, '').toLowerCase();
}

function readStorage(key: string): string | null {
  try {
    return browserStorage()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

function writeStorage(key: string, value: string | null): void {
  try {
    const storage = browserStorage();
    if (value === null) storage?.removeItem(key);
    else storage?.setItem(key, value);
  } catch {
    // Storage failures of the recent list are ignored.
  }
}

/** Keeps strings only, without `\\?\`, the first of each key. */
function cleanList(list: unknown): string[] {
  if (!Array.isArray(list)) return [];
  const seen = new Set<string>();
  const out: string[] = [];
  for (const entry of list) {
    if (typeof entry !== 'string') continue;
    const path = stripVerbatim(entry);
    const key = vaultKey(path);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(path);
  }
  return out;
}

/** The recent vaults, oldest first. */
export function recentVaults(): string[] {
  const fromPrefs = prefs.getPref('recentVaults');
  if (fromPrefs !== undefined) return cleanList(fromPrefs);
  try {
    return cleanList(JSON.parse(readStorage(STORAGE_KEYS.recentVaults) ?? '[]'));
  } catch {
    return [];
  }
}

function writeRecents(list: string[], lastVault?: string): Promise<void> {
  writeStorage(STORAGE_KEYS.recentVaults, JSON.stringify(list));
  const patch: Record<string, unknown> = { recentVaults: list };
  if (lastVault !== undefined) patch.lastVault = lastVault;
  return prefs.patchPrefs(patch, { now: true });
}

/** Records `path` as the last vault and appends it to the recent list when it is new there. */
export function rememberVault(path: string): Promise<void> {
  const clean = stripVerbatim(path);
  writeStorage(STORAGE_KEYS.vault, clean);
  const list = recentVaults();
  if (list.some((p) => vaultKey(p) === vaultKey(clean))) return prefs.patchPrefs({ lastVault: clean }, { now: true });
  return writeRecents([...list, clean].slice(-RECENT_LIMIT), clean);
}

/** Removes `path` from the recent list; answers the new list. */
export function forgetVault(path: string): string[] {
  const key = vaultKey(path);
  const list = recentVaults().filter((p) => vaultKey(p) !== key);
  void writeRecents(list);
  return list;
}

/** Stores the recent list in the order given: one entry per key, the first kept, at most the limit. */
export function setRecentVaultsOrder(paths: string[]): Promise<void> {
  return writeRecents(cleanList(paths).slice(0, RECENT_LIMIT));
}

/** Swaps the entry of `path` with the one `delta` places away, when that place exists. */
export function moveRecentVault(path: string, delta: number): void {
  const list = recentVaults();
  const from = list.findIndex((p) => vaultKey(p) === vaultKey(path));
  const to = from + delta;
  if (from < 0 || to < 0 || to >= list.length || to === from) return;
  [list[from], list[to]] = [list[to], list[from]];
  void setRecentVaultsOrder(list);
}

/** Moves the entry at index `from` to index `to`; invalid or equal indexes change nothing. */
export function reorderRecentVault(from: number, to: number): void {
  const list = recentVaults();
  const valid = (i: number) => Number.isInteger(i) && i >= 0 && i < list.length;
  if (!valid(from) || !valid(to) || from === to) return;
  const [moved] = list.splice(from, 1);
  list.splice(to, 0, moved);
  void setRecentVaultsOrder(list);
}

/** Merges recent vaults that lead to the same folder once `resolve` has taken each to its content root: the
 * first keeps its place and, when it has no nickname, gains a dropped one's. Answers how many were dropped. */
export async function dedupeRecents(resolve: (path: string) => Promise<string>): Promise<number> {
  const list = recentVaults();
  if (list.length < 2) return 0;
  const resolved = await Promise.all(list.map((path) => resolve(path).then(stripVerbatim, () => path)));
  const names = nicknames();
  const nickOf = (i: number) => names[vaultKey(resolved[i])] ?? names[vaultKey(list[i])];
  const kept = new Map<string, number>();
  const moved: Record<string, string> = {};
  let dropped = 0;
  resolved.forEach((path, i) => {
    const key = vaultKey(path);
    const first = kept.get(key);
    if (first === undefined) {
      kept.set(key, i);
      return;
    }
    dropped++;
    const nick = nickOf(i);
    if (!nickOf(first) && !moved[key] && nick) moved[key] = nick;
  });
  if (dropped === 0) return 0;
  const next = { ...names };
  // A kept entry whose path changed carries its nickname to the new key.
  for (const [key, i] of kept) {
    const nick = nickOf(i) ?? moved[key];
    if (nick) next[key] = nick;
  }
  const paths = [...kept.values()].map((i) => resolved[i]);
  writeStorage(STORAGE_KEYS.recentVaults, JSON.stringify(paths));
  await prefs.patchPrefs({ recentVaults: paths, workspaceNicknames: next }, { now: true });
  return dropped;
}

/** The folder last opened: the preference, else local storage. */
export function lastVault(): string | null {
  const pref = prefs.getPref('lastVault');
  if (typeof pref === 'string' && pref.trim() !== '') return pref;
  return readStorage(STORAGE_KEYS.vault);
}

/** Forgets the last vault of local storage (it could not be opened). */
export function forgetLastVault(): void {
  writeStorage(STORAGE_KEYS.vault, null);
}

/** The name a path gives a workspace: its last segment that is not a generic folder name. */
export function derivedName(path: string): string {
  const segments = stripVerbatim(path).split(/[\\/]+/).filter(Boolean);
  for (let i = segments.length - 1; i >= 0; i--) {
    if (!GENERIC_SEGMENTS.has(segments[i].toLowerCase())) return segments[i];
  }
  return segments[segments.length - 1] ?? '';
}

function nicknames(): Record<string, string> {
  const stored = prefs.getPref('workspaceNicknames');
  return stored && typeof stored === 'object' && !Array.isArray(stored) ? (stored as Record<string, string>) : {};
}

/** A vault's nickname, else its older local-storage nickname, else the derived name. */
export function workspaceName(path: string): string {
  const key = vaultKey(path);
  const nick = nicknames()[key];
  if (typeof nick === 'string' && nick.trim() !== '') return nick;
  const legacy = readStorage(LEGACY_NICKNAME + key);
  if (legacy && legacy.trim() !== '') return legacy;
  return derivedName(path);
}

/** Stores a nickname (or removes it when blank or the derived name); answers the name now in force. */
export function storeWorkspaceName(path: string, name: string): string {
  const key = vaultKey(path);
  const trimmed = name.trim();
  const next = { ...nicknames() };
  if (trimmed !== '' && trimmed !== derivedName(path)) next[key] = trimmed;
  else delete next[key];
  void prefs.patchPrefs({ workspaceNicknames: next }, { now: true });
  writeStorage(LEGACY_NICKNAME + key, null);
  return workspaceName(path);
}
