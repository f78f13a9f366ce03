// Saving an image brought into the vault: a picked or dropped file through `import_image`, pasted bytes
// through `write_binary_file`, shrunk on the way when it is wide.
import { commands } from '../lib/commands';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { shrinkImage, type ShrinkResult } from './shrink';

export interface SavedImage {
  path: string;
  shrunk: ShrinkResult | null;
  /** The source's own file name ("" for a pasted image with a generic name). */
  sourceName: string;
}

const GENERIC_NAME = /^image\.[a-z0-9]+$/i;
const stem = (name: string) => name.replace(/\.[^.]*$/, '');
const extensionOf = (path: string) => /\.([^./]+)$/.exec(path)?.[1]?.toLowerCase() ?? '';

/** The file extension of a blob's media type: its subtype, "jpg" for jpeg, "svg" for svg+xml, else "png". */
export function blobExtension(type: string): string {
  const sub = type.includes('/') ? type.slice(type.indexOf('/') + 1).toLowerCase() : '';
  if (!sub) return 'png';
  return sub === 'jpeg' ? 'jpg' : sub === 'svg+xml' ? 'svg' : sub;
}

/** The name of a pasted image: "pasted-", the date, "-" and the current milliseconds modulo 100,000. */
export function pastedImageName(now = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `pasted-${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}-${now.getTime() % 100000}`;
}

/** Shrinks the file at `path` (saved under `root`) in place when it is wide; any failure leaves it as it is. */
async function shrinkSaved(root: string, path: string): Promise<ShrinkResult | null> {
  const { imageMaxWidth, imageQuality } = settingsStore.values;
  if (!(imageMaxWidth > 0) || !workspace.vault.contentRoot) return null;
  try {
    const bytes = await commands.readFileBytes(root, path, root);
    const shrunk = await shrinkImage(bytes, extensionOf(path), imageMaxWidth, imageQuality);
    if (!shrunk) return null;
    await commands.overwriteImage(root, path, shrunk.bytes);
    return shrunk;
  } catch {
    return null;
  }
}

/** Saves `source` (an absolute path or a blob) into `relDir` of `root`; the name is `nameHint`, else the
 * source's own name, else `fallbackName`. A failed save rejects with the command's message. */
export async function saveImageToVault(
  source: string | Blob, target: { root: string; relDir: string }, fallbackName: string, nameHint: string,
): Promise<SavedImage> {
  if (typeof source === 'string') {
    const fileName = source.split('/').pop() ?? '';
    const path = await commands.importImage(target.root, target.relDir, nameHint || stem(fileName), source);
    return { path, shrunk: await shrinkSaved(target.root, path), sourceName: fileName };
  }
  const extension = blobExtension(source.type);
  const own = source instanceof File && source.name && !GENERIC_NAME.test(source.name) ? source.name : '';
  const name = nameHint || (own ? stem(own) : '') || fallbackName;
  let bytes: Uint8Array = new Uint8Array(await source.arrayBuffer());
  const { imageMaxWidth, imageQuality } = settingsStore.values;
  const shrunk = await shrinkImage(bytes, extension, imageMaxWidth, imageQuality);
  if (shrunk) bytes = shrunk.bytes;
  const path = await commands.writeBinaryFile(target.root, target.relDir, `${name}.${extension}`, bytes);
  return { path, shrunk, sourceName: own };
}
