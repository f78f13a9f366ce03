// The build check: the entries Astro would refuse to build, or would build with a reference or image that is
// not there. It reads the frontmatter the notes index holds and a note's file only when it must, checks it
// against the collection's generated schema, and never fails: a note it cannot read counts as having nothing
// to add.
import { isMap } from 'yaml';
import { dateQuoteProblems, frontmatterText, hasDateLikeText, pageProblems } from '../frontmatter';
import { boundedDocument } from '../frontmatter/entries';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import { inFlight } from '../lib/in-flight';
import { siteHooks, type BuildCheckModel, type BuildCollection, type BuildNote } from './hooks';

/** One problem of an entry; `sure` false marks a warning (the build may still pass). */
export interface BuildIssue {
  field: string;
  message: string;
  sure?: boolean;
}

export interface BuildCheckOptions {
  cancelled?: () => boolean;
  model?: BuildCheckModel;
}

export type { BuildCheckModel, BuildCollection, BuildNote };

export type BuildIssues = Map<string, BuildIssue[]>;

/** How many notes are checked between two yields to the event loop. */
export const YIELD_EVERY = 50;
/** How many note reads the check has under way at once. */
export const READS_IN_FLIGHT = 8;

/** Bodies by path, valid for one modification time; kept for the page's lifetime. */
const bodies = new Map<string, { modifiedMs: number | undefined; text: string }>();

async function noteText(model: BuildCheckModel, note: BuildNote): Promise<string | null> {
  const kept = bodies.get(note.path);
  if (kept && kept.modifiedMs === note.modifiedMs && note.modifiedMs !== undefined) return kept.text;
  try {
    const text = await model.readNote(note.path);
    bodies.set(note.path, { modifiedMs: note.modifiedMs, text });
    return text;
  } catch {
    return null;
  }
}

/** The parser's reason for a YAML error in the words the issue uses: its first line without the position the
 * parser appends, and the file's line when the parser gives one (the block starts on the file's second line). */
export function yamlReason(error: { message: string; linePos?: readonly { line: number }[] }): string {
  const first = error.message.split('\n', 1)[0].replace(/ at line \d+, column \d+:?\s*$/, '').replace(/:\s*$/, '');
  const line = error.linePos?.[0]?.line;
  return line ? `${first} (line ${line + 1})` : first;
}

type Frontmatter = { skip: true } | { skip: false; data: Record<string, unknown>; issue?: BuildIssue };

/** The frontmatter the index lacks, read from the file. */
function frontmatterOfText(text: string | null): Frontmatter {
  if (text === null) return { skip: false, data: {} };
  if (/^\uFEFF?\s*\+\+\+/.test(text)) return { skip: true };
  const yaml = frontmatterText(text);
  if (yaml === null) return { skip: false, data: {} };
  const doc = boundedDocument(yaml);
  if (!doc) return { skip: false, data: {} };
  if (doc.errors.length > 0) {
    const reason = yamlReason(doc.errors[0]);
    return {
      skip: false, data: {},
      issue: { field: '', message: `The frontmatter is not valid YAML, so the build will fail: ${reason}` },
    };
  }
  if (!isMap(doc.contents)) return { skip: false, data: {} };
  let data: unknown;
  try {
    data = doc.toJS({ maxAliasCount: 100 });
  } catch {
    return { skip: false, data: {} }; // an alias bomb reads as no frontmatter
  }
  return { skip: false, data: data && typeof data === 'object' && !Array.isArray(data) ? (data as Record<string, unknown>) : {} };
}

const isSet = (value: unknown) => value !== undefined && value !== null;
const holdsKind = (field: SchemaField, kind: 'reference' | 'image') =>
  field.kind === kind || (field.kind === 'array' && field.itemKind === kind);

const imageItems = (value: unknown): string[] =>
  (Array.isArray(value) ? value : [value]).filter((item): item is string => typeof item === 'string' && item !== '');

/** The image values a frontmatter gives the schema's image fields, field by field in the schema's order. */
function imageValues(schema: CollectionSchema, frontmatter: Record<string, unknown>): { field: string; item: string }[] {
  const found: { field: string; item: string }[] = [];
  for (const name of schema.order) {
    const field = schema.fields[name.toLowerCase()];
    if (!field || field.union || !holdsKind(field, 'image')) continue;
    for (const item of imageItems(frontmatter[field.name])) found.push({ field: field.name, item });
  }
  return found;
}

type IdGroups = Map<string, BuildNote[]>;

function addToGroups(groups: IdGroups, note: BuildNote, collection: BuildCollection, model: BuildCheckModel): void {
  if (!model.isContentEntry(note, collection)) return;
  const id = model.entryId(note, collection);
  if (!id) return;
  const group = groups.get(id) ?? [];
  group.push(note);
  groups.set(id, group);
}

function sharedIds(groups: IdGroups): Map<string, { id: string; others: string[] }> {
  const found = new Map<string, { id: string; others: string[] }>();
  for (const [id, group] of groups) {
    if (group.length < 2) continue;
    for (const note of group) {
      found.set(note.path, { id, others: group.filter((other) => other !== note).map((other) => other.relPath) });
    }
  }
  return found;
}

/** Entries of a collection sharing an id: each with its id and the other entries' relative paths. Empty for a
 * collection that makes its own ids. */
export function duplicateEntryIds(collection: BuildCollection, model: BuildCheckModel): Map<string, { id: string; others: string[] }> {
  const groups: IdGroups = new Map();
  if (!collection.generatesIds) for (const note of model.notesOf(collection)) addToGroups(groups, note, collection, model);
  return sharedIds(groups);
}

/** How many entry ids the check works out between two yields while it looks for shared ids. */
const IDS_BETWEEN_YIELDS = 500;
const yieldToLoop = () => new Promise((resolve) => setTimeout(resolve, 0));

/** The same, yielding to the event loop as it goes, so a large collection does not hold it; null when the run
 * was cancelled meanwhile. */
async function duplicateEntryIdsYielding(collection: BuildCollection, model: BuildCheckModel, cancelled: () => boolean) {
  const groups: IdGroups = new Map();
  if (collection.generatesIds) return sharedIds(groups);
  let done = 0;
  for (const note of model.notesOf(collection)) {
    if (++done % IDS_BETWEEN_YIELDS === 0) {
      await yieldToLoop();
      if (cancelled()) return null;
    }
    addToGroups(groups, note, collection, model);
  }
  return sharedIds(groups);
}

const quoted = (ids: string[]) => ids.map((id) => `"${id}"`).join(', ');

/** Checks the notes in order and gives each note with problems its issues. A cancelled run ends early; its
 * partial result is the caller's to drop. */
export async function checkEntriesForBuild(notes: readonly BuildNote[], options: BuildCheckOptions = {}): Promise<BuildIssues> {
  const result: BuildIssues = new Map();
  const model = options.model ?? siteHooks.buildCheckModel?.();
  if (!model) return result;
  const cancelled = options.cancelled ?? (() => false);
  const referenceCache = new Map<string, unknown>();
  const duplicates = new Map<string, Map<string, { id: string; others: string[] }>>();

  // The texts and image answers of this run, asked for a slice of notes at a time so the core works on them
  // together; a read that fails gives no text, and an image question that fails counts as an image that is there.
  const read = inFlight(READS_IN_FLIGHT);
  const texts = new Map<string, Promise<string | null>>();
  const textOf = (note: BuildNote): Promise<string | null> => {
    let text = texts.get(note.path);
    if (!text) texts.set(note.path, (text = read(() => noteText(model, note))));
    return text;
  };
  const images = new Map<string, Promise<boolean>>();
  const imageAnswer = (note: BuildNote, item: string): Promise<boolean> => {
    const key = `${note.path}\n${item}`;
    let answer = images.get(key);
    if (!answer) {
      answer = (async () => model.imageExists(note, item))().catch(() => true);
      images.set(key, answer);
    }
    return answer;
  };
  const askAheadFrom = (from: number) => {
    for (const note of notes.slice(from, from + YIELD_EVERY)) {
      const collection = model.collectionOf(note);
      if (!collection || !model.isContentEntry(note, collection)) continue;
      const frontmatter = note.frontmatter ?? {};
      const schema = model.schemaOf(collection);
      if (Object.keys(frontmatter).length === 0 || (schema && hasDateLikeText(frontmatter, schema))) void textOf(note);
      if (schema) for (const { item } of imageValues(schema, frontmatter)) void imageAnswer(note, item);
    }
  };

  for (let i = 0; i < notes.length; i++) {
    if (i > 0 && i % YIELD_EVERY === 0) {
      await yieldToLoop();
      if (cancelled()) return result;
    }
    if (i % YIELD_EVERY === 0) askAheadFrom(i);
    const note = notes[i];
    const collection = model.collectionOf(note);
    if (!collection || !model.isContentEntry(note, collection)) continue;
    // The collection's shared ids first: working them out gives the model every entry's id, which the
    // reference checks then reuse.
    let shared = duplicates.get(collection.id);
    if (!shared) {
      const found = await duplicateEntryIdsYielding(collection, model, cancelled);
      if (!found) return result;
      shared = found;
      duplicates.set(collection.id, shared);
    }
    const schema = model.schemaOf(collection);
    const issues: BuildIssue[] = [];

    let frontmatter = note.frontmatter ?? {};
    if (Object.keys(frontmatter).length === 0) {
      const read = frontmatterOfText(await textOf(note));
      if (read.skip) continue;
      if (read.issue) {
        result.set(note.path, [read.issue]);
        continue;
      }
      frontmatter = read.data;
    }

    if (schema) {
      for (const problem of pageProblems(frontmatter, schema, collection.siteFilled ?? [])) issues.push(problem);
      if (hasDateLikeText(frontmatter, schema)) {
        const yaml = frontmatterText((await textOf(note)) ?? '');
        if (yaml !== null) {
          for (const problem of dateQuoteProblems(yaml, schema)) {
            if (!issues.some((issue) => issue.field === problem.field)) issues.push(problem);
          }
        }
      }
      for (const name of schema.order) {
        const field = schema.fields[name.toLowerCase()];
        if (!field || field.union) continue;
        const value = frontmatter[field.name];
        if (!isSet(value)) continue;
        if (holdsKind(field, 'reference')) {
          const ids = model.danglingReferences(field, value, referenceCache);
          if (ids.length > 0) {
            issues.push({
              field: field.name, sure: false,
              message: `${field.name} names ${quoted(ids)}, and ${field.reference ?? 'the referenced collection'} has no entry with ${ids.length > 1 ? 'those ids' : 'that id'}. The build fails if a page uses it.`,
            });
          }
        } else if (holdsKind(field, 'image')) {
          for (const item of imageItems(value)) {
            if (!(await imageAnswer(note, item))) {
              issues.push({ field: field.name, message: `${field.name} points at ${item}, and there is no image there.` });
            }
          }
        }
      }
    }

    const duplicate = shared.get(note.path);
    if (duplicate) {
      issues.push({
        field: '', sure: false,
        message: `Has the id "${duplicate.id}", and so does ${duplicate.others.join(', ')}. Astro keeps only one of them.`,
      });
    }
    if (issues.length > 0) result.set(note.path, issues);
  }
  return result;
}
