// Saving an image dropped or pasted on a frontmatter field: named after the entry and the field (or its alt
// text), put where the site keeps that field's images, and referenced the way the site already writes them.
import type { SchemaField } from '../schema-types';
import {
  bestAltField, commonImageFolder, commonStyle, fileSlug, joinPath, relativePath, slugForTitle, writeImageRef,
  type ContentType, type ImageRefStyle, type TypedNote,
} from '../content-types';
import { guessAltText } from '../alt-text';
import { applyAlias, type PathAlias } from '../tsconfig-aliases';
import type { SavedFieldImage } from './context';

export type { PathAlias } from '../tsconfig-aliases';

/** Everything `saveFieldImage` needs, given by the app (or faked in tests). */
export interface FieldImageDeps {
  /** The content root, absolute. */
  vault: string;
  /** The project root when the content root lies below it. */
  projectRoot: string | null;
  /** The active note; its path is relative to the content root. */
  note: TypedNote;
  type: ContentType | null;
  /** The other notes of the note's type (all notes when it has none). */
  references: TypedNote[];
  schemaFields: SchemaField[];
  aliases: PathAlias[];
  askAltText: boolean;
  /** The folder for body images: relative to the content root, or starting "./" for the note's folder. */
  assetsDir: string;
  /** Asks for a text: trimmed, "" when the prompt allows an empty answer and gets one, null on cancel. */
  prompt(title: string, options: { detail: string; value: string; okLabel: string; allowEmpty: boolean }): Promise<string | null>;
  /** Saves bytes under a free name in `relDir` of `root` (the core refuses a folder that escapes it);
   * answers the absolute path written. */
  write(root: string, relDir: string, name: string, bytes: Uint8Array): Promise<string>;
  setStatus(text: string, ms: number): void;
}

function dirOf(path: string): string {
  const at = path.lastIndexOf('/');
  return at < 0 ? '' : path.slice(0, at);
}

function extensionOf(file: File): string {
  const fromName = /\.([A-Za-z0-9]+)$/.exec(file.name)?.[1]?.toLowerCase();
  if (fromName) return fromName === 'jpeg' ? 'jpg' : fromName;
  const fromType = /^image\/([a-z0-9+]+)/.exec(file.type)?.[1] ?? 'png';
  return fromType === 'jpeg' ? 'jpg' : fromType === 'svg+xml' ? 'svg' : fromType;
}

function relativeTo(path: string, root: string): string {
  const r = root.replace(/\/+$/, '');
  return path.startsWith(`${r}/`) ? path.slice(r.length + 1) : path;
}

/** The field image for `key` (a field name, or a name, a dot and a sub-key) from `file`; null when the user
 * cancels or the save fails (the status line says why). */
export async function saveFieldImage(deps: FieldImageDeps, key: string, file: File): Promise<SavedFieldImage | null> {
  const { note, type } = deps;
  const field = key.split('.')[0];
  const flat = !key.includes('.');
  const isImageField = !!type && type.imageField.toLowerCase() === field.toLowerCase();

  // The alt field beside a flat key.
  let altKey = '';
  if (flat) {
    if (isImageField && type?.altField) altKey = type.altField;
    else {
      const names = [...deps.schemaFields.map((f) => f.name), ...deps.references.flatMap((n) => Object.keys(n.frontmatter ?? {})), ...Object.keys(note.frontmatter ?? {})];
      altKey = bestAltField(key, names, isImageField);
    }
  }

  let alt = guessAltText(file.name);
  if (deps.askAltText) {
    const detail = altKey
      ? `Velk names the file after it and puts it in ${altKey}, the alt text that is read aloud to people who cannot see the image.`
      : 'Velk names the file after it, which says more in a folder of images than the name a screenshot arrives with.';
    // No alt text is an answer too: the file then takes the entry's name.
    const answer = await deps.prompt('Describe this image', { detail, value: alt, okLabel: 'Add image', allowEmpty: true });
    if (answer === null) return null;
    alt = answer.replace(/\s+/g, ' ').trim();
  }

  const slug = fileSlug(note.relPath, type?.indexFileName ?? 'index') || 'image';
  const fallback = isImageField ? slug : `${slug}-${field}`;
  const name = `${alt ? slugForTitle(alt).slice(0, 80).replace(/-+$/, '') : fallback}.${extensionOf(file)}`;

  // Coordinates: inside the project when the content root lies below it, else inside the content root.
  const inProject = deps.projectRoot !== null;
  const root = inProject ? deps.projectRoot! : deps.vault;
  const contentRel = inProject ? relativeTo(deps.vault, deps.projectRoot!) : '';
  const noteDir = joinPath(contentRel, dirOf(note.relPath));

  const values = deps.references.map((n) => n.frontmatter?.[field]).map((v) => (flat ? v : pickSub(v, key.slice(field.length + 1))));
  let style: ImageRefStyle | null = commonStyle(values);
  let aliasFolder: string | null = null;
  if (style?.kind === 'alias') {
    const mapped = applyAlias(style.prefix!, deps.aliases);
    if (mapped !== null) aliasFolder = mapped.replace(/\/+$/, '');
    else style = null;
  }

  let folder: string;
  const schemaField = deps.schemaFields.find((f) => f.name.toLowerCase() === field.toLowerCase());
  if (type?.imageFolder) {
    folder = type.imageFolder.startsWith('./') ? joinPath(noteDir, type.imageFolder.slice(2)) : joinPath('', type.imageFolder);
  } else if (inProject && style?.kind === 'public') {
    const publicPath = style.path.replace(/^\/public\//, '/').replace(/^\//, '');
    folder = joinPath('public', dirOf(publicPath));
  } else if (inProject && style?.kind === 'alias' && aliasFolder !== null) {
    folder = aliasFolder;
  } else if (inProject && style?.kind === 'relative') {
    const pages = deps.references.map((n) => ({ value: n.frontmatter?.[field], pageDir: joinPath(contentRel, dirOf(n.relPath)) }));
    const common = commonImageFolder(pages);
    folder = common ? (common.place === 'beside' ? joinPath(noteDir, common.folder) : common.folder) : noteDir;
  } else if (inProject && !style && (schemaField?.kind === 'string' || schemaField?.textImageObject)) {
    folder = 'public/images';
  } else {
    const assets = deps.assetsDir;
    folder = assets.startsWith('./') ? joinPath(noteDir, assets.slice(2)) : assets ? joinPath(contentRel, assets) : noteDir;
  }

  let saved: string;
  try {
    const bytes = new Uint8Array(await file.arrayBuffer());
    saved = relativeTo(await deps.write(root, folder, name, bytes), root);
  } catch (error) {
    deps.setStatus(`Could not save the image: ${error instanceof Error ? error.message : String(error)}`, 6000);
    return null;
  }

  const markdownWanted = type?.imagePathStyle === 'markdown' || ((type?.imagePathStyle ?? 'auto') === 'auto' && !!style?.markdown);
  const pathStyle = type?.imagePathStyle ?? 'auto';
  let path: string;
  if (inProject && saved.startsWith('public/')) {
    path = writeImageRef({ kind: 'public', markdown: markdownWanted, fromRoot: !!style?.fromRoot, path: '' }, saved.slice('public/'.length), noteDir);
  } else if (inProject && (pathStyle === 'alias' || (pathStyle === 'auto' && style?.kind === 'alias')) && aliasFor(saved, deps.aliases, aliasFolder, style)) {
    path = aliasFor(saved, deps.aliases, aliasFolder, style)!;
  } else if (pathStyle !== 'auto') {
    const dot = pathStyle === 'dot' || pathStyle === 'alias';
    path = writeImageRef({ kind: 'relative', markdown: pathStyle === 'markdown', dotSlash: dot, path: '' }, saved, noteDir);
  } else if (style?.kind === 'relative') {
    path = writeImageRef(style, saved, noteDir);
  } else if (style) {
    path = writeImageRef({ kind: 'relative', markdown: markdownWanted, dotSlash: true, path: '' }, saved, noteDir);
  } else {
    const ref = relativePath(noteDir, saved);
    path = ref.startsWith('../') ? ref : `./${ref}`;
  }

  deps.setStatus(`Image saved as ${saved.split('/').pop()}`, 4000);
  const answer: SavedFieldImage = { path, description: alt };
  if (flat && altKey) {
    answer.altKey = altKey;
    answer.alt = alt;
  }
  return answer;
}

function pickSub(value: unknown, sub: string): unknown {
  let at = value;
  for (const step of sub.split('.')) {
    if (typeof at !== 'object' || at === null || Array.isArray(at)) return undefined;
    at = (at as Record<string, unknown>)[step];
  }
  return at;
}

/** The alias form of a saved project path: the style's prefix and the file name when it was saved in the
 * aliased folder, else the form under the longest alias covering it. */
function aliasFor(saved: string, aliases: PathAlias[], aliasFolder: string | null, style: ImageRefStyle | null): string | null {
  if (style?.kind === 'alias' && aliasFolder !== null && dirOf(saved) === aliasFolder) return `${style.prefix}${saved.split('/').pop()}`;
  const alias = [...aliases].sort((a, b) => b.folder.length - a.folder.length).find((a) => saved.startsWith(`${a.folder.replace(/\/$/, '')}/`));
  if (!alias) return null;
  return `${alias.prefix}${saved.slice(alias.folder.replace(/\/$/, '').length + 1)}`;
}
