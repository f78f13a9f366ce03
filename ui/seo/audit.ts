// The SEO audit: one entry's audit (pure, over its text), the inputs the app builds for an entry of a
// collection, and the audit of a whole collection with its duplicate titles, descriptions and addresses.
import {
  DESCRIPTION_FIELDS, entriesOf, entryAddress, entrySlug, entryTitle, fileSlug, isDraft, type ContentType,
  type TypedNote,
} from '../frontmatter/content-types';
import { frontmatterRange } from '../frontmatter/block';
import { commands } from '../lib/commands';
import { inFlight } from '../lib/in-flight';
import type { LinkRef } from '../lib/records';
import { brokenLinksFrom, linkPathKey, vaultLinks } from '../site/link-cache';
import {
  auditEntry, composeTitle, frontmatterText, type SeoAudit, type SeoInput, type SeoThresholds, type TitleParts,
} from './entry-audit';
import { currentThresholds, pageTitleParts } from './title-parts';

export * from './entry-audit';
export { currentThresholds, pageTitleParts } from './title-parts';

/** An entry of a collection audit. */
export interface CollectionAuditEntry {
  path: string;
  title: string;
  url: string;
  draft: boolean;
  audit: SeoAudit;
  /** "Duplicate title", "Duplicate description", "Duplicate URL". */
  crossIssues: string[];
}

export interface CollectionAudit {
  typeId: string;
  typeName: string;
  /** The entries' average score, rounded; 0 without entries. */
  score: number;
  entries: CollectionAuditEntry[];
  /** Paths that could not be read. */
  unreadable: string[];
  /** The collection's entries before drafts were skipped. */
  considered: number;
  skippedDrafts: number;
}

/** The text after a note's frontmatter block (the whole text when it has none). */
export function bodyOf(text: string): string {
  const doc = text.replace(/\r\n?/g, '\n');
  const range = frontmatterRange(doc);
  return range ? doc.slice(range.to).replace(/^\n/, '') : doc.replace(/^\uFEFF/, '');
}

/** The first key the frontmatter has (ignoring case) among the usual description names, as it spells it. */
export function descriptionKey(frontmatter: Record<string, unknown>): string {
  const keys = Object.keys(frontmatter);
  for (const name of DESCRIPTION_FIELDS) {
    const key = keys.find((k) => k.toLowerCase() === name.toLowerCase());
    if (key) return key;
  }
  return '';
}

/** What the app knows around an entry when it audits it. */
export interface EntryContext {
  thresholds: SeoThresholds;
  titleParts: TitleParts;
  /** The vault's link index, or nothing when it is not at hand. */
  links?: readonly LinkRef[] | null;
}

/** The audit input of an entry of `type`: its frontmatter with the title filled in where the collection names
 * entries by file, or has no title field or value; its slug, description and keyword fields; the composed
 * page title; and its unresolved links when the link index is at hand. */
export function entryInput(note: TypedNote, type: ContentType | null, body: string, context: EntryContext): SeoInput {
  const given = note.frontmatter ?? {};
  const titleField = type?.titleField || 'title';
  const title = type ? entryTitle(note, type) : frontmatterText(given.title) || fileSlug(note.relPath);
  const missing = given[titleField] === undefined || given[titleField] === null || given[titleField] === '';
  const frontmatter = !type || type.useFilenameAsTitle || !type.titleField || missing ? { ...given, [titleField]: title } : given;
  return {
    body,
    frontmatter,
    slug: type ? entrySlug(note, type) : frontmatterText(given.slug) || fileSlug(note.relPath),
    titleField,
    descriptionField: type?.descriptionField || descriptionKey(given),
    keywordField: type?.keywordField ?? '',
    thresholds: context.thresholds,
    brokenInternalLinks: context.links ? brokenLinksFrom(context.links, note.relPath).length : undefined,
    composedTitle: composeTitle(title, context.titleParts),
  };
}

/** One entry's audit as the app shows it: the mapping names "(filename)" for titles taken from file names. */
export function auditTypedEntry(note: TypedNote, type: ContentType | null, body: string, context: EntryContext): SeoAudit {
  const audit = auditEntry(entryInput(note, type, body, context));
  if (type?.useFilenameAsTitle) audit.mapping.titleField = '';
  return audit;
}

export interface CollectionAuditOptions {
  publishedOnly?: boolean;
  onProgress?: (done: number, total: number) => void;
  cancelled?: () => boolean;
  /** The current settings' thresholds when not given. */
  thresholds?: SeoThresholds;
  /** The open site's title parts when not given. */
  titleParts?: TitleParts;
}

type AuditedNote = TypedNote & { path: string };

/** How many entries are audited between two yields to the event loop. */
export const AUDIT_SLICE = 50;
/** From how many entries on the audit reads the vault's notes in one command rather than one by one. */
export const READ_ALL_FROM = 200;
/** How many single note reads are under way at once. */
export const READS_IN_FLIGHT = 8;

const yieldToLoop = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The texts of `paths` by path, read at most `READS_IN_FLIGHT` at a time; a note that cannot be read is left
 * out. */
async function readEach(contentRoot: string, paths: readonly string[]): Promise<Map<string, string>> {
  const texts = new Map<string, string>();
  const run = inFlight(READS_IN_FLIGHT);
  await Promise.all(paths.map((path) => run(() => commands.readNote(contentRoot, path)).then(
    (text) => void texts.set(path, text),
    () => undefined, // listed as unreadable by the caller
  )));
  return texts;
}

/** The texts of a large collection's notes from one read of the vault, or nothing when that read fails. */
async function readAll(contentRoot: string, paths: readonly string[]): Promise<Map<string, string>> {
  const wanted = new Set(paths);
  const texts = new Map<string, string>();
  try {
    for (const note of await commands.readNotes(contentRoot)) if (wanted.has(note.path)) texts.set(note.path, note.text);
  } catch {
    // read one by one instead
  }
  return texts;
}

/** The broken links of the index by source note, so each entry finds its own without going through all. */
function brokenLinksBySource(links: readonly LinkRef[] | null): Map<string, LinkRef[]> | null {
  if (!links) return null;
  const bySource = new Map<string, LinkRef[]>();
  for (const link of links) {
    if (link.resolved) continue;
    const key = linkPathKey(link.sourceRel);
    bySource.set(key, [...(bySource.get(key) ?? []), link]);
  }
  return bySource;
}

/** Audits every entry of a collection, then marks shared titles, descriptions and addresses. A large collection
 * is read in one command, a small one a few notes at a time; the entries are audited in slices with a yield to
 * the event loop between them. An unreadable note is listed and left out of the average. */
export async function auditCollection(
  contentRoot: string, notes: readonly AuditedNote[], collection: ContentType, types: readonly ContentType[],
  options: CollectionAuditOptions,
): Promise<CollectionAudit> {
  const all = entriesOf(notes, collection, types);
  const skipDrafts = !!options.publishedOnly && collection.hasDraftStatus;
  const chosen = skipDrafts ? all.filter((n) => !isDraft(n, collection)) : all;
  let links: LinkRef[] | null = null;
  try {
    links = await vaultLinks(contentRoot);
  } catch {
    links = null;
  }
  const context: EntryContext = {
    thresholds: options.thresholds ?? currentThresholds(), titleParts: options.titleParts ?? pageTitleParts(), links,
  };
  const broken = brokenLinksBySource(links);
  const read = chosen.length >= READ_ALL_FROM ? await readAll(contentRoot, chosen.map((n) => n.path)) : new Map<string, string>();
  const entries: CollectionAuditEntry[] = [];
  const unreadable: string[] = [];
  let done = 0;
  audit: for (let start = 0; start < chosen.length; start += AUDIT_SLICE) {
    if (start > 0) await yieldToLoop();
    if (options.cancelled?.()) break;
    const slice = chosen.slice(start, start + AUDIT_SLICE);
    const texts = await readEach(contentRoot, slice.map((n) => n.path).filter((path) => !read.has(path)));
    for (const note of slice) {
      if (options.cancelled?.()) break audit;
      const text = read.get(note.path) ?? texts.get(note.path);
      if (text === undefined) unreadable.push(note.path);
      else {
        const own = broken ? { ...context, links: broken.get(linkPathKey(note.relPath)) ?? [] } : context;
        entries.push({
          path: note.path,
          title: entryTitle(note, collection),
          url: entryAddress(note, collection),
          draft: isDraft(note, collection),
          audit: auditTypedEntry(note, collection, bodyOf(text), own),
          crossIssues: [],
        });
      }
      done += 1;
      options.onProgress?.(done, chosen.length);
    }
  }
  const byPath = new Map(chosen.map((n) => [n.path, n]));
  markDuplicates(entries, (e) => e.title, 'Duplicate title');
  markDuplicates(entries, (e) => {
    const note = byPath.get(e.path);
    const key = collection.descriptionField || descriptionKey(note?.frontmatter ?? {});
    const value = key ? note?.frontmatter?.[key] : undefined;
    return typeof value === 'string' ? value : '';
  }, 'Duplicate description');
  markDuplicates(entries, (e) => e.url, 'Duplicate URL');
  const score = entries.length ? Math.round(entries.reduce((sum, e) => sum + e.audit.score, 0) / entries.length) : 0;
  return {
    typeId: collection.id,
    typeName: collection.name,
    score,
    entries,
    unreadable,
    considered: all.length,
    skippedDrafts: all.length - chosen.length,
  };
}

const normalised = (text: string) => text.trim().toLowerCase().replace(/\s+/g, ' ');

/** Gives every entry whose non-empty value (normalised) another entry shares the issue. */
export function markDuplicates<E extends { crossIssues: string[] }>(entries: E[], value: (entry: E) => string, issue: string): void {
  const groups = new Map<string, E[]>();
  for (const entry of entries) {
    const key = normalised(value(entry));
    if (key === '') continue;
    groups.set(key, [...(groups.get(key) ?? []), entry]);
  }
  for (const group of groups.values()) if (group.length > 1) for (const entry of group) entry.crossIssues.push(issue);
}

/** How many entries have each failing or warning check and each cross issue, most first, then by label. */
export function issueTally(audit: Pick<CollectionAudit, 'entries'>): { label: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const entry of audit.entries) {
    const labels = new Set([
      ...entry.audit.checks.filter((c) => c.status === 'fail' || c.status === 'warn').map((c) => c.label),
      ...entry.crossIssues,
    ]);
    for (const label of labels) counts.set(label, (counts.get(label) ?? 0) + 1);
  }
  return [...counts].map(([label, count]) => ({ label, count }))
    .sort((a, b) => b.count - a.count || a.label.localeCompare(b.label));
}
