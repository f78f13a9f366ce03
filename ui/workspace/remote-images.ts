// Bringing an entry's remote images home: each Markdown image that points at a web address is downloaded into
// the entry's image folder and its link made local.
import { parser } from '@lezer/markdown';
import * as editor from '../editor';
import { contentTypeOf, projectSettings } from '../frontmatter/site-model.svelte';
import { joinPath, relativePath, type ContentType } from '../frontmatter/content-types';
import { frontmatterRange } from '../frontmatter/block';
import { commands } from '../lib/commands';
import { relativeTo } from '../lib/paths';
import { workspace } from './workspace.svelte';
import { plural } from './summaries';

/** A Markdown image of the body whose address is a web address: where the address stands, and the alt text. */
export interface RemoteImage {
  from: number;
  to: number;
  url: string;
  alt: string;
}

/** The Markdown images of `text` (after its frontmatter) that point at an http or https address. */
export function remoteImages(text: string): RemoteImage[] {
  const start = frontmatterRange(text)?.to ?? 0;
  const images: RemoteImage[] = [];
  parser.parse(text).iterate({
    from: start,
    enter(node) {
      if (node.name !== 'Image' || node.from < start) return node.name !== 'Image';
      const url = node.node.getChild('URL');
      const marks = node.node.getChildren('LinkMark');
      if (!url || marks.length < 2) return false;
      const address = text.slice(url.from, url.to);
      if (/^https?:\/\//i.test(address)) {
        images.push({ from: url.from, to: url.to, url: address, alt: text.slice(marks[0].to, marks[1].from).trim() });
      }
      return false;
    },
  });
  return images;
}

const folderOf = (relPath: string) => relPath.split('/').slice(0, -1).join('/');

/** The vault-relative folder the body images of the entry at `relPath` go to: the collection's image folder
 * when it is written from the entry ("./"), else the site's assets folder (from the entry with "./", else from
 * the content folder), else the entry's own folder. */
export function bodyImageFolder(relPath: string, type: ContentType | null, assetsDir: string): string {
  const noteDir = folderOf(relPath);
  const imageFolder = type?.imageFolder?.trim() ?? '';
  if (imageFolder.startsWith('./')) return joinPath(noteDir, imageFolder.slice(2));
  if (assetsDir.startsWith('./')) return joinPath(noteDir, assetsDir.slice(2));
  return assetsDir ? joinPath('', assetsDir) : noteDir;
}

/** The text with each remote image whose address `local` maps given its local link instead. */
export function withLocalImages(text: string, local: ReadonlyMap<string, string>): string {
  let out = text;
  for (const image of remoteImages(text).reverse()) {
    const link = local.get(image.url);
    if (link !== undefined) out = `${out.slice(0, image.from)}${link}${out.slice(image.to)}`;
  }
  return out;
}

/** Downloads the active entry's remote images into its image folder and links them locally. */
export async function convertRemoteImages(): Promise<void> {
  const path = workspace.tabs.active;
  const vault = workspace.vault.contentRoot;
  const text = path ? editor.currentText(path) : undefined;
  if (!path || !vault || text === undefined) return;
  const images = remoteImages(text);
  if (images.length === 0) {
    workspace.setStatus('No remote images in this entry.', 4000);
    return;
  }
  const relPath = workspace.vaultRelative(path);
  const type = contentTypeOf(relPath);
  const folder = bodyImageFolder(relPath, type, projectSettings.effectiveSettings(type?.collection ?? type?.id).assetsDir);
  const local = new Map<string, string>();
  const failed = new Set<string>();
  let done = 0;
  for (const image of images) {
    if (!local.has(image.url) && !failed.has(image.url)) {
      try {
        const saved = await commands.downloadImage(vault, folder, image.alt || 'image', image.url);
        const link = relativePath(folderOf(relPath), relativeTo(saved, vault) ?? saved);
        local.set(image.url, link.startsWith('../') ? link : `./${link}`);
      } catch (error) {
        failed.add(image.url);
        console.warn(`download ${image.url}: ${String(error)}`);
      }
    }
    if (local.has(image.url)) done++;
  }
  // The text may have changed while the images came in: the links are replaced in the text as it is now.
  const now = editor.currentText(path);
  if (local.size > 0 && now !== undefined) editor.replaceActiveText(path, withLocalImages(now, local));
  const total = images.length;
  if (done === total) workspace.setStatus(`Downloaded ${total} ${plural(total, 'image', 'images')}`, 4000);
  else workspace.setStatus(`Downloaded ${done} of ${total}; the rest could not be fetched`, 6000);
}
