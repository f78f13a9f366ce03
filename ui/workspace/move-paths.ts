// After the program itself renames an entry or a folder, everything the interface holds under the old path
// follows it to the new one.
import * as goals from './goals.svelte';
import { followRename } from './outside-changes';
import { clearRecovery } from './recovery';

/** Moves buffers, tabs, the active path, reveal and focus paths, history, word goals and index entries from
 * `from` to `to`, and drops the recovery copy kept under the old path. */
export function movePaths(from: string, to: string): void {
  if (from === to) return;
  followRename(from, to);
  goals.followRename(from, to);
  void clearRecovery(from);
}
