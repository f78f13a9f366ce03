// The build check's view of the open site: its collections are the enabled content types, their schemas the
// generated ones, references are judged against page collections' entry ids or the data collections' index,
// and an image exists when one of the places the site looks for it holds a file.
import {
  entriesOf, entryId, isListedEntry, typeOf, type ContentType, type TypedNote,
} from '../frontmatter/content-types';
import { schemaFor } from '../frontmatter/schemas';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import { applyAlias, type PathAlias } from '../frontmatter/tsconfig-aliases';
import { cleanMediaSource, mediaCandidates } from './media-candidates';
import { inFlight } from '../lib/in-flight';
import type { BuildCheckModel, BuildCollection, BuildNote } from './build-check';
import { makesOwnIds, referenceIds } from './data-site.svelte';

/** What the model is built over; the site model gives the open site's, tests their own. */
export interface BuildSite {
  types: readonly ContentType[];
  notes: readonly BuildNote[];
  schemas: Record<string, CollectionSchema>;
  vault: string;
  projectRoot: string | null;
  aliases: readonly PathAlias[];
  pathExists(path: string): Promise<boolean>;
  readNote(path: string): Promise<string>;
}

/** How many existence questions the check puts to the core at once. */
export const CHECKS_IN_FLIGHT = 16;

const IMAGE = /\.(?:png|jpe?g|gif|webp|avif|bmp|svg|tiff?)$/i;
const typed = (note: BuildNote): TypedNote => ({ relPath: note.relPath, frontmatter: note.frontmatter ?? {} });

/** Whether a value names a local image file rather than an address elsewhere. */
function localImage(value: string): boolean {
  const clean = cleanMediaSource(value).split(/[?#]/)[0];
  return !/^(?:[a-z][a-z0-9+.-]*:|\/\/)/i.test(value.trim()) && IMAGE.test(clean);
}

/** A build-check model over one state of the site. Reference ids, image answers and the existence of each path
 * asked about are kept for the model's life, which is one run. */
export function buildCheckModelOver(s: BuildSite): BuildCheckModel {
  const types = s.types.filter((t) => t.enabled);
  const collections = new Map<string, BuildCollection>();
  const typeOfCollection = new Map<BuildCollection, ContentType>();
  const collectionOfType = (type: ContentType): BuildCollection => {
    let found = collections.get(type.id);
    if (!found) {
      found = { id: type.id, astroName: type.collection ?? type.id, generatesIds: !!type.customId };
      collections.set(type.id, found);
      typeOfCollection.set(found, type);
    }
    return found;
  };
  const typeOfNote = (collection: BuildCollection) => typeOfCollection.get(collection)!;
  type Listed = TypedNote & { note: BuildNote };
  const listed: Listed[] = s.notes.map((note) => ({ ...typed(note), note }));
  const listedByNote = new Map(listed.map((entry) => [entry.note, entry]));
  const listedOf = (note: BuildNote): Listed => listedByNote.get(note) ?? { ...typed(note), note };
  const typeNotes = new Map<string, Listed[]>();
  const notesOfType = (type: ContentType): Listed[] => {
    let found = typeNotes.get(type.id);
    if (!found) typeNotes.set(type.id, (found = entriesOf(listed, type, types)));
    return found;
  };
  // Entry ids are worked out once a run: the shared-id check and the reference checks both read them.
  const ids = new Map<Listed, string>();
  const idOf = (entry: Listed, type: ContentType): string => {
    let id = ids.get(entry);
    if (id === undefined) ids.set(entry, (id = entryId(entry, type)));
    return id;
  };
  const images = new Map<string, Promise<boolean>>();
  // One question per distinct path a run, a bounded number of them under way.
  const paths = new Map<string, Promise<boolean>>();
  const ask = inFlight(CHECKS_IN_FLIGHT);
  const pathExists = (path: string): Promise<boolean> => {
    let answer = paths.get(path);
    if (!answer) paths.set(path, (answer = ask(() => s.pathExists(path))));
    return answer;
  };

  /** The ids a reference may name, or null when they cannot be known (own ids, or a collection without any). */
  function knownIds(reference: string): Set<string> | null {
    const lower = reference.toLowerCase();
    const pages = types.find((t) => (t.collection ?? t.id).toLowerCase() === lower);
    if (pages) return pages.customId ? null : new Set(notesOfType(pages).map((n) => idOf(n, pages)));
    const data = referenceIds(reference);
    return !data || data.length === 0 || makesOwnIds(reference) ? null : new Set(data);
  }

  async function exists(note: BuildNote, value: string): Promise<boolean> {
    const mapped = s.projectRoot ? applyAlias(value.trim(), s.aliases) : null;
    const candidates = mapped !== null
      ? [`${s.projectRoot}/${mapped}`]
      : mediaCandidates({ src: value, noteAbsPath: note.path, vault: s.vault, projectRoot: s.projectRoot });
    for (const path of candidates) {
      try {
        if (await pathExists(path)) return true;
      } catch {
        return true; // a question the core cannot answer is no reason to warn
      }
    }
    return candidates.length === 0;
  }

  return {
    collectionOf: (note) => {
      const type = typeOf(note, types);
      return type ? collectionOfType(type) : null;
    },
    isContentEntry: (note, collection) => isListedEntry(note.relPath, typeOfNote(collection)),
    entryId: (note, collection) => idOf(listedOf(note), typeOfNote(collection)) || null,
    notesOf: (collection) => notesOfType(typeOfNote(collection)).map((n) => n.note),
    schemaOf: (collection) => schemaFor(s.schemas, collection.astroName),
    danglingReferences(field: SchemaField, value: unknown, cache: Map<string, unknown>) {
      const reference = field.reference;
      if (!reference || field.union) return [];
      if (!cache.has(reference)) cache.set(reference, knownIds(reference));
      const ids = cache.get(reference) as Set<string> | null;
      if (!ids) return [];
      const given = (Array.isArray(value) ? value : [value])
        .map((item) => (item && typeof item === 'object' && 'id' in item ? (item as { id: unknown }).id : item))
        .filter((item): item is string | number => typeof item === 'string' || typeof item === 'number')
        .map(String);
      return given.filter((id) => id !== '' && !ids.has(id));
    },
    imageExists(note, value) {
      if (!localImage(value)) return true;
      const key = `${note.path}\n${value}`;
      let answer = images.get(key);
      if (!answer) {
        answer = exists(note, value);
        images.set(key, answer);
      }
      return answer;
    },
    readNote: (path) => s.readNote(path),
  };
}
