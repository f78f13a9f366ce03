// The content checks of a publish beyond the build: links to pages the site does not have, and "%%" comments
// a site that does not remove them would put on the page. Reading failures are skipped; nothing here blocks
// publishing.
import type { NoteMeta } from '../lib/records';
import { commentSpans, internalLinks } from './note-checks';
import { isBrokenSiteLink, type KnownPageUrls } from '../site/known-pages';

export interface BrokenLink {
  /** The path the note is shown under in the dialog. */
  path: string;
  href: string;
}

export interface ContentFindings {
  broken: Map<string, BrokenLink[]>;
  /** The shown paths of the notes with comments, in order. */
  comments: string[];
}

export interface ContentCheckOptions {
  read: (note: NoteMeta) => Promise<string>;
  known: KnownPageUrls;
  /** Whether the site removes "%%" comments from its pages; when it does, they are no concern. */
  removesComments: boolean;
  /** Whether the notes index has notes: without it, no link can be judged. */
  indexed: boolean;
}

/** Reads each published note once and keeps its broken links and whether it shows comments. */
export async function publishContentFindings(
  published: ReadonlyMap<NoteMeta, string>, options: ContentCheckOptions,
): Promise<ContentFindings> {
  const findings: ContentFindings = { broken: new Map(), comments: [] };
  if (!options.indexed && options.removesComments) return findings;
  for (const [note, shown] of published) {
    let text: string;
    try {
      text = await options.read(note);
    } catch {
      continue;
    }
    if (!options.removesComments && commentSpans(text).length > 0) findings.comments.push(shown);
    if (!options.indexed) continue;
    const broken = internalLinks(text).filter((link) => isBrokenSiteLink(link.href, options.known));
    if (broken.length > 0) findings.broken.set(shown, broken.map((link) => ({ path: shown, href: link.href })));
  }
  return findings;
}

/** The warning about broken links, in parts so the link and path can be shown as code. */
export function brokenLinksWarning(broken: ReadonlyMap<string, BrokenLink[]>): { lead: string; href: string; path: string } | null {
  const all = [...broken.values()].flat();
  if (all.length === 0) return null;
  const [first] = all;
  const lead = all.length === 1 ? 'A link in what you are publishing points' : `${all.length} links in what you are publishing point`;
  return { lead: `${lead} to a page your site does not have, such as `, href: first.href, path: first.path };
}

/** The warning about comments, in parts so the first path can be shown as code. */
export function commentsWarning(paths: readonly string[]): { lead: string; first: string | null } | null {
  if (paths.length === 0) return null;
  const who = paths.length === 1 ? 'A post you are publishing has' : `${paths.length} posts you are publishing have`;
  return { lead: `${who} `, first: paths.length > 1 ? paths[0] : null };
}
