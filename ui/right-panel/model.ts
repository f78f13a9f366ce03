// What the right panel shows, as pure functions: which tabs, the outline's and the links' texts, the tags with
// their rename plan, and the preview's failure hint.
import { headingOutline, type Heading } from '../markdown/outline';
import { frontmatterRange } from '../frontmatter/block';
import { brokenLinksFrom, linkPathKey, linksFrom, linksTo } from '../site/link-cache';
import type { LinkRef, TagCount } from '../lib/records';
import type { RightTab } from '../workspace/types';

/** The panel's tabs in order, with their labels. */
export const RIGHT_TABS: readonly { id: RightTab; label: string }[] = [
  { id: 'outline', label: 'Outline' },
  { id: 'links', label: 'Links' },
  { id: 'tags', label: 'Tags' },
  { id: 'translations', label: 'Translations' },
  { id: 'seo', label: 'SEO' },
  { id: 'preview', label: 'Preview' },
];

/** The tabs shown: tags and SEO follow their settings, translations only for a translated collection. */
export function shownTabs(show: { tags: boolean; seo: boolean; translations: boolean }): RightTab[] {
  return RIGHT_TABS.map((t) => t.id).filter((id) =>
    (id !== 'tags' || show.tags) && (id !== 'seo' || show.seo) && (id !== 'translations' || show.translations));
}

/** The tab the panel shows for the chosen one: a hidden tab gives the first shown, except that translations
 * stays while no entry is active (its pane says to open one). */
export function effectiveTab(chosen: RightTab, shown: readonly RightTab[], entryActive: boolean): RightTab {
  if (shown.includes(chosen) || (chosen === 'translations' && !entryActive)) return chosen;
  return shown[0] ?? 'outline';
}

// ---- outline --------------------------------------------------------------------------------------------

/** The outline of the active entry's text, or the sentence that stands in for it. */
export function outlineView(
  state: { entryActive: boolean; inEditor: boolean; text: string | undefined },
): { headings: Heading[]; empty: string | null } {
  if (!state.entryActive) return { headings: [], empty: 'Open an entry to see its outline.' };
  if (!state.inEditor) return { headings: [], empty: 'Switch to the editor to see the outline.' };
  if (state.text === undefined) return { headings: [], empty: null };
  const headings = headingOutline(state.text);
  if (headings.length > 0) return { headings, empty: null };
  const range = frontmatterRange(state.text);
  const body = range ? state.text.slice(range.to) : state.text;
  return { headings, empty: body.trim() !== '' ? 'No headings in this entry.' : 'This entry has no body yet.' };
}

// ---- links ----------------------------------------------------------------------------------------------

/** One row of the links pane: what it shows, and the path it opens or the line it goes to. */
export interface LinkRow {
  title: string;
  detail: string;
  path: string;
  line: number;
}

/** The last segment of a path without a note extension. */
export const pathName = (relPath: string) => (relPath.split('/').pop() ?? relPath).replace(/\.(md|mdx|markdown)$/i, '');

/** The three lists of the links pane for the entry at `relPath`: resolved links from it, unresolved links
 * from it, and resolved links to it. Paths compare as link keys; `titleOf` names a vault-relative path. */
export function linkRows(links: readonly LinkRef[], relPath: string, titleOf: (relPath: string) => string) {
  const detail = (link: LinkRef) => `${link.kind} · L${link.line}`;
  return {
    outgoing: linksFrom(links, relPath).map((l) => ({ title: titleOf(l.targetRel), detail: detail(l), path: l.targetRel, line: l.line })),
    broken: brokenLinksFrom(links, relPath).map((l) => ({ title: l.raw, detail: detail(l), path: l.sourceRel, line: l.line })),
    backlinks: linksTo(links, relPath).map((l) => ({ title: titleOf(l.sourceRel), detail: detail(l), path: l.sourceRel, line: l.line })),
  } satisfies Record<string, LinkRow[]>;
}

/** The title of a vault-relative path: the title its note gets (when the index knows it), else its name. */
export function pathTitle(
  relPath: string, notes: readonly { path: string; relPath: string }[], titleOfNote: (path: string) => string,
): string {
  const key = linkPathKey(relPath);
  const note = notes.find((n) => linkPathKey(n.relPath) === key);
  return note ? titleOfNote(note.path) : pathName(relPath);
}

// ---- tags -----------------------------------------------------------------------------------------------

/** The tags matching a filter (trimmed, lower-cased, a leading "#" removed), most used first, then by name. */
export function visibleTags(tags: readonly TagCount[], query: string): TagCount[] {
  const q = query.trim().toLowerCase().replace(/^#/, '');
  return tags.filter((t) => t.tag.toLowerCase().includes(q))
    .sort((a, b) => b.count - a.count || a.tag.localeCompare(b.tag));
}

const files = (n: number) => `${n} ${n === 1 ? 'file' : 'files'}`;

/** What applying a tag rename does: nothing for the same name, a confirmed remove for an empty one, a
 * confirmed merge into another tag equal ignoring case, else a rename at once. */
export type TagRenamePlan =
  | { kind: 'none' }
  | { kind: 'remove'; to: ''; question: string; confirm: 'Remove' }
  | { kind: 'merge'; to: string; question: string; confirm: 'Merge' }
  | { kind: 'rename'; to: string };

/** The plan for renaming `tag` to what the user typed (trimmed, leading "#" characters removed). */
export function tagRenamePlan(tag: string, typed: string, tags: readonly TagCount[]): TagRenamePlan {
  const to = typed.trim().replace(/^#+/, '');
  if (to === tag) return { kind: 'none' };
  if (to === '') {
    const count = tags.find((t) => t.tag === tag)?.count ?? 0;
    return { kind: 'remove', to: '', question: `Remove #${tag} from ${files(count)}?`, confirm: 'Remove' };
  }
  const other = tags.find((t) => t.tag !== tag && t.tag.toLowerCase() === to.toLowerCase());
  if (other) return { kind: 'merge', to: other.tag, question: `Merge #${tag} into #${other.tag}?`, confirm: 'Merge' };
  return { kind: 'rename', to };
}

/** The message after a rename of `tag` changed `count` files. */
export function tagRenameMessage(plan: TagRenamePlan, tag: string, count: number): string {
  if (plan.kind === 'remove') return `Removed #${tag} from ${files(count)}`;
  if (plan.kind === 'merge') return `Merged into #${plan.to} in ${files(count)}`;
  return `Renamed in ${files(count)}`;
}

// ---- preview --------------------------------------------------------------------------------------------

const MISSING_TOOL = ['not recognized', 'not found', 'enoent', 'cannot find', 'no such file', 'is not installed', 'command failed', 'node_modules', 'dependencies missing'];

/** The sentence a failed dev server shows above its log: its own error, else an install hint when the log is
 * empty or names a missing tool, else that the server could not be reached. */
export function previewFailureText(devError: string, lines: readonly string[], pm: string, devUrl: string): string {
  if (devError) return devError;
  const missingTool = lines.length === 0 || lines.some((line) => MISSING_TOOL.some((word) => line.toLowerCase().includes(word)));
  if (missingTool) {
    return `Could not start the site preview. Install Node.js and your package manager (${pm}) on PATH, or choose another package manager in Settings → Content, then try again.`;
  }
  return `Could not reach the dev server at ${devUrl}.`;
}
