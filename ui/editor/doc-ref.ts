// Which document a note's extensions belong to.
import { Facet } from '@codemirror/state';

/** The reference a document's extensions hold; its path changes in place when the file moves. */
export interface DocRef {
  path: string;
}

/** The document a state belongs to. */
export const docRef = Facet.define<DocRef, DocRef | null>({ combine: (values) => values[0] ?? null });
