// What the properties panel asks of the application about the active note, and what it asks of the editor
// that holds it. The panel itself knows only these two surfaces, so it runs the same in the app and in tests.
import type { SchemaField } from '../schema-types';
import type { Entry } from '../entries';
import type { PropertyType } from './types';

/** The slug row: the note's slug, its address on the site, and the field that holds it (null when the slug
 * comes from the file name). */
export interface SlugInfo {
  slug: string;
  address: string;
  field: string | null;
}

/** A saved field image: the text to store, its alt text, and the alt field to set beside it. */
export interface SavedFieldImage {
  path: string;
  description?: string;
  altKey?: string;
  alt?: string;
}

/** The sub-keys of a mapping field that take an image and its alt text. */
export interface ImageObjectKeys {
  key: string;
  alt?: string;
}

/** Answers about the active note. */
export interface PanelContext {
  getType(key: string): PropertyType | null;
  setType(key: string, type: PropertyType | null): void;
  heuristicTypeForKey(key: string): PropertyType | null;
  /** Remembers the type a value had when it did not fit the key's type, until the interface reloads. */
  rememberType(key: string, type: PropertyType): void;
  schemaFieldForKey(key: string): SchemaField | null;
  knownKeys(): { key: string; type: PropertyType }[];
  knownValues(key: string): string[];
  knownTags(): string[];
  danglingReferences(key: string, value: unknown): string[];
  valueProblem(key: string, value: unknown): string | null;
  /** A picked date in the form the field wants: its text and the value to write (a YAML node for quoting). */
  pickedDate(key: string, text: string, wasEmpty: boolean): { text: string; written: unknown };
  emptyDateHasTime(key: string): boolean;
  fieldIcons(): Readonly<Record<string, string>>;
  setFieldIcon(key: string, icon: string | null): void;
  imageFieldPreview(key: string, value: unknown): Promise<string | 'missing' | null>;
  isCoverField(key: string): boolean;
  imageObjectKeys(key: string, value: unknown): ImageObjectKeys | null;
  saveFieldImage(key: string, file: File): Promise<SavedFieldImage | null>;
  getSlugInfo(frontmatter: Record<string, unknown>): SlugInfo | null;
  /** Renames the note by its slug; null when it worked, else the message. Absent where renaming is not
   * available: the slug row then edits only a slug field. */
  renameSlug?: (slug: string) => Promise<string | null>;
  openUrl(url: string): void;
}

/** What the panel asks of the editor holding it. */
export interface PanelHost {
  /** Replaces the whole frontmatter by `entries` as one undoable edit. */
  commit(entries: Entry[]): void;
  undo(): void;
  /** Puts the cursor on the line after the block and focuses the editor. */
  focusEditorBody(): void;
  readOnly(): boolean;
  ctx: PanelContext;
}

/** A context that knows nothing: every row falls back to its value's own type. */
export function emptyContext(): PanelContext {
  return {
    getType: () => null,
    setType: () => {},
    heuristicTypeForKey: () => null,
    rememberType: () => {},
    schemaFieldForKey: () => null,
    knownKeys: () => [],
    knownValues: () => [],
    knownTags: () => [],
    danglingReferences: () => [],
    valueProblem: () => null,
    pickedDate: (_key, text) => ({ text, written: text }),
    emptyDateHasTime: () => false,
    fieldIcons: () => ({}),
    setFieldIcon: () => {},
    imageFieldPreview: async () => null,
    isCoverField: () => false,
    imageObjectKeys: () => null,
    saveFieldImage: async () => null,
    getSlugInfo: () => null,
    openUrl: () => {},
  };
}
