// What the cards of one collection need from the open site: its card fields, schema, the chosen property types
// and a test for references to missing entries, with each referenced collection's ids read once.
import { cleanCardFields, type CardFieldContext } from '../../frontmatter/card-fields';
import type { ContentType } from '../../frontmatter/content-types/content-type';
import { danglingIds, referenceIds } from '../../workspace/panel-context';
import { schemaOfType, site } from '../../frontmatter/site-model.svelte';
import { siteChoices } from '../../workspace';

/** The collection's card fields as the site keeps them (its folder compared ignoring case), cleaned. */
export function chosenCardFields(type: ContentType): string[] {
  const stored = siteChoices.choices.cardFields ?? {};
  const folder = type.folder.toLowerCase();
  const found = Object.entries(stored).find(([name]) => name.toLowerCase() === folder)?.[1] ?? [];
  return cleanCardFields(found, type);
}

/** The context for the card values of one collection; make one per drawing of the collection. */
export function cardFieldContext(type: ContentType): CardFieldContext {
  const schema = schemaOfType(type);
  const ids = new Map<string, Set<string> | null>();
  return {
    fields: chosenCardFields(type),
    schema,
    registry: site.typesRegistry,
    dangling(key, items) {
      const lower = key.toLowerCase();
      if (!ids.has(lower)) ids.set(lower, referenceIds(schema?.fields[lower] ?? null));
      return danglingIds(items, ids.get(lower) ?? null);
    },
  };
}

