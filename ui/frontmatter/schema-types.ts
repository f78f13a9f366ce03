// The schema model: which frontmatter fields a collection's schema declares and what each accepts.

/** The kinds of value a schema field holds. */
export type FieldKind =
  | 'string' | 'number' | 'integer' | 'boolean' | 'date' | 'datetime' | 'enum'
  | 'array' | 'object' | 'image' | 'reference' | 'unknown';

/** One field of a collection schema; only `name`, `kind` and `required` are always present. */
export interface SchemaField {
  name: string;
  kind: FieldKind;
  required: boolean;
  /** null is an accepted value. */
  nullable?: boolean;
  /** More than one type is accepted here; most checks are skipped. */
  union?: boolean;
  /** The schema coerces or pre-processes the value; no check is made. */
  loose?: boolean;
  /** The schema trims text before checking it. */
  trims?: boolean;
  /** A date held as text: the value must be a quoted date string. */
  dateText?: boolean;
  /** A real date: the value must be an unquoted YAML date. */
  strictDate?: boolean;
  format?: string;
  pattern?: string;
  enumValues?: string[];
  itemKind?: FieldKind;
  reference?: string;
  requiredKeys?: string[];
  minLength?: number;
  maxLength?: number;
  minimum?: number;
  maximum?: number;
  minItems?: number;
  maxItems?: number;
  default?: unknown;
  description?: string;
  /** One of the fields the documentation theme itself defines. */
  builtin?: boolean;
  /** An object field whose `src`, `url`, `path` or `file` key is plain text, not an image. */
  textImageObject?: boolean;
}

/** The schema of one collection; `fields` is keyed by the lower-cased field name. */
export interface CollectionSchema {
  collection: string;
  fields: Record<string, SchemaField>;
  order: string[];
  /** It came from a generated JSON schema. */
  synced: boolean;
  /** That JSON schema is older than the content configuration. */
  stale: boolean;
}

/** A problem of one field of a page. */
export interface FieldProblem {
  field: string;
  message: string;
}
