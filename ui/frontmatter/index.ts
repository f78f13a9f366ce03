// The frontmatter model: schemas and their checks, the content configuration reader, and the writer that
// keeps layout.
export type { CollectionSchema, FieldKind, FieldProblem, SchemaField } from './schema-types';
export { buildSchemas, schemaFor, STARLIGHT_DOC_FIELDS, type BuiltSchemas } from './schemas';
export { schemaFromJson } from './schema-json';
export { fieldFromSource, mergeHints, sourceHints, type FieldHint, type SourceFieldOptions } from './schema-source';
export { checkFieldValue, fieldProblem, limitProblem, pageProblems, patternMatches, widgetFor } from './checks';
export { dateQuoteProblems, hasDateLikeText } from './dates';
export { frontmatterRange, frontmatterText, type FrontmatterRange } from './block';
export { readEntries, type Entry } from './entries';
export { setEntry, writeEntries, type WriteResult } from './writer';
export { replaceEntries, setDocEntry, setNoteEntry, type DocChange, type DocEdit } from './note';
