// The build check over what a publish is about to send: the notes behind each change, their problems recorded
// under the change's path (or, inside a changed folder, under the note's own path), and the sentence that
// warns about them. The check never blocks publishing.
import type { GitChange, NoteMeta } from '../lib/records';
import { pathKey } from '../lib/paths';
import { checkEntriesForBuild, type BuildCheckOptions, type BuildIssue } from './build-check';

/** The notes a publish would send, each with the path it is shown under: the change's own path, or inside a
 * changed folder, the note's path from the site root. Deleted changes send no note. */
export function publishedNotes(root: string, changes: readonly GitChange[], notes: readonly NoteMeta[]): Map<NoteMeta, string> {
  const shownAs = new Map<NoteMeta, string>();
  const rootKey = pathKey(root);
  for (const change of changes) {
    if (change.status.startsWith('d')) continue;
    const folder = change.path.endsWith('/');
    const target = pathKey(`${root}/${change.path}`);
    for (const note of notes) {
      const key = pathKey(note.path);
      if (key === target) shownAs.set(note, change.path);
      else if (folder && key.startsWith(`${target}/`)) shownAs.set(note, key.slice(rootKey.length + 1));
    }
  }
  return shownAs;
}

/** The problems of the notes a publish would send, by the path they are shown under. */
export async function publishBuildProblems(
  published: ReadonlyMap<NoteMeta, string>, options: BuildCheckOptions = {},
): Promise<Map<string, BuildIssue[]>> {
  const byPath = new Map([...published].map(([note, shown]) => [note.path, shown]));
  const found = await checkEntriesForBuild([...published.keys()], options).catch(() => new Map<string, BuildIssue[]>());
  const problems = new Map<string, BuildIssue[]>();
  for (const [path, issues] of found) problems.set(byPath.get(path)!, issues);
  return problems;
}

/** What a change carries of findings kept by shown path: its own, or for a folder those of every note below it. */
export function changeProblems<T>(change: GitChange, problems: ReadonlyMap<string, T[]>): T[] {
  if (!change.path.endsWith('/')) return problems.get(change.path) ?? [];
  return [...problems].filter(([path]) => path.startsWith(change.path)).flatMap(([, found]) => found);
}

/** The tag a change's problems give it: "Build error" when any is sure, else "Build warning". */
export function buildTag(issues: readonly BuildIssue[]): { label: string; title: string } | null {
  if (issues.length === 0) return null;
  return {
    label: issues.some((issue) => issue.sure !== false) ? 'Build error' : 'Build warning',
    title: issues.map((issue) => issue.message).join('\n'),
  };
}

/** The warning above the changes, in parts so the path can be shown as code. */
export function buildWarning(problems: ReadonlyMap<string, BuildIssue[]>): { lead: string; path: string; message: string; tail: string } | null {
  if (problems.size === 0) return null;
  const entries = [...problems];
  const sureEntry = entries.find(([, issues]) => issues.some((issue) => issue.sure !== false));
  const [path, issues] = sureEntry ?? entries[0];
  const first = sureEntry ? issues.find((issue) => issue.sure !== false)! : issues[0];
  const who = problems.size === 1 ? 'A post you are publishing has' : `${problems.size} posts you are publishing have`;
  const what = sureEntry ? "frontmatter your site's build will reject, so the deploy will fail." : "something your site's build may trip on.";
  return {
    lead: `${who} ${what} In `,
    path,
    message: first.message,
    tail: issues.length > 1 ? ` It has ${issues.length - 1} more, listed on its tag.` : '',
  };
}
