// Content types without a learned model: one per top-level folder of the vault, and roles left empty filled
// in from the notes.
import { DESCRIPTION_FIELDS, FILL_DATE_FIELDS, IMAGE_FIELDS, KEYWORD_FIELDS, type ContentType, type TypedNote } from './content-type';
import { entriesOf } from './entries';
import { bestAltField } from './images';

const NOT_TYPES = new Set([
  'redirects', 'tags', 'bases', 'home', 'assets', 'images', 'public', 'src', 'node_modules', 'dist', '.git',
  'components', 'layouts', 'styles', 'utils', 'lib', 'partials', 'templates',
]);

const POSTS_TEMPLATE = ['---', 'title: "{{title}}"', 'published: {{date}}', 'description: ""', 'tags: []', 'draft: true', '---', ''].join('\n');
const OTHER_TEMPLATE = ['---', 'title: "{{title}}"', 'description: ""', 'draft: true', '---', ''].join('\n');

function folderType(name: string, folder: string): ContentType {
  const posts = name.toLowerCase() === 'posts';
  const lower = name.toLowerCase();
  return {
    id: name,
    name: name.charAt(0).toUpperCase() + name.slice(1),
    folder,
    fileOrganization: 'file',
    indexFileName: 'index',
    linkBasePath: lower === 'pages' ? '/' : `/${name}/`,
    routed: true,
    enabled: true,
    titleField: 'title',
    dateField: posts ? 'published' : 'date',
    descriptionField: 'description',
    tagsField: 'tags',
    draftField: 'draft',
    hasDraftStatus: true,
    draftLogic: 'true-draft',
    imageField: 'image',
    imagePathStyle: 'auto',
    extension: 'md',
    template: posts ? POSTS_TEMPLATE : OTHER_TEMPLATE,
  };
}

/** A type for each top-level folder of the vault, except dot folders and the usual non-content folders;
 * with none, one "posts" type for the vault itself. */
export function typesFromFolders(folders: readonly string[]): ContentType[] {
  const types = folders.filter((name) => !name.startsWith('.') && !NOT_TYPES.has(name.toLowerCase())).map((name) => folderType(name, name));
  return types.length > 0 ? types : [{ ...folderType('posts', ''), name: 'Posts' }];
}

function mostCommonKey(notes: readonly TypedNote[], names: readonly string[], accept: (values: unknown[]) => boolean = () => true): string {
  const counts = new Map<string, { n: number; values: unknown[] }>();
  const lowerNames = names.map((n) => n.toLowerCase());
  for (const note of notes) {
    for (const [key, value] of Object.entries(note.frontmatter ?? {})) {
      if (!lowerNames.includes(key.toLowerCase())) continue;
      const seen = counts.get(key) ?? { n: 0, values: [] };
      seen.n += 1;
      seen.values.push(value);
      counts.set(key, seen);
    }
  }
  let best = '';
  let bestN = 0;
  for (const [key, { n, values }] of counts) {
    if (n > bestN && accept(values)) {
      best = key;
      bestN = n;
    }
  }
  return best;
}

function isImageMapping(value: unknown): boolean {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return false;
  return ['src', 'url', 'image', 'file', 'path'].some((k) => typeof (value as Record<string, unknown>)[k] === 'string');
}

/** Types with their empty description, keyword, date, image and alt roles filled from their notes. */
export function fillRoles(types: readonly ContentType[], notes: readonly TypedNote[]): ContentType[] {
  return types.map((type) => {
    const entries = entriesOf(notes, type, types);
    const next = { ...type };
    if (!next.descriptionField) next.descriptionField = mostCommonKey(entries, DESCRIPTION_FIELDS);
    if (!next.keywordField) next.keywordField = mostCommonKey(entries, KEYWORD_FIELDS);
    if (!next.dateField) next.dateField = mostCommonKey(entries, FILL_DATE_FIELDS);
    if (!next.imageField && !next.starlightDocs) {
      next.imageField = mostCommonKey(entries, IMAGE_FIELDS, (values) =>
        !values.every((v) => typeof v === 'object' && v !== null && !Array.isArray(v) && !isImageMapping(v)));
    }
    if (!next.altField && next.imageField) {
      const keys = entries.flatMap((e) => Object.keys(e.frontmatter ?? {}));
      next.altField = bestAltField(next.imageField, keys, true);
    }
    return next;
  });
}
