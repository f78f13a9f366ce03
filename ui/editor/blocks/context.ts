// What the block renderers need from the workspace: the open note's files, found among the media source
// candidates and read through the core, and the banner's settings and frontmatter values.
import type { EditorState } from '@codemirror/state';
import type { Node } from '../../lib/records';
import { commands } from '../../lib/commands';
import { settingsStore } from '../../settings/settings.svelte';
import { editorHost } from '../host';
import type { DocRef } from '../doc-ref';
import type { BannerConfig } from './banner';
import { onSiteModelChange, site } from '../../frontmatter/site-model.svelte';
import { findMediaFile, namesItsPlace, sourceCandidates } from '../media-sources';
import { entryTypeOf } from '../../frontmatter/entry-types';
import { isWithin } from '../../lib/paths';
import type { EmbedContext } from './embeds';

const treeFiles = new WeakMap<readonly Node[], Set<string>>();

/** The file paths of the vault tree, made once per tree. */
function filesOf(tree: readonly Node[]): Set<string> {
  let files = treeFiles.get(tree);
  if (files) return files;
  files = new Set();
  const walk = (nodes: readonly Node[]) => {
    for (const n of nodes) {
      if (n.isDir) walk(n.children ?? []);
      else files!.add(n.path);
    }
  };
  walk(tree);
  treeFiles.set(tree, files);
  return files;
}

/** The first path of `src` that the vault's tree holds (the first path when the tree is not known), or the
 * place a reference names itself when that lies outside the vault. */
export function resolveMedia(ref: DocRef, src: string): string | null {
  const paths = sourceCandidates(ref.path, src);
  const explicit = namesItsPlace(src);
  const tree = editorHost.vault.tree;
  if (!tree.length) return paths[0] ?? null;
  const files = filesOf(tree);
  const vault = editorHost.vault.contentRoot!;
  return paths.find((p, i) => files.has(p) || (explicit && i === 0 && !isWithin(p, vault))) ?? null;
}

export function loadMedia(path: string): Promise<Uint8Array> {
  const vault = editorHost.vault.contentRoot;
  if (!vault) return Promise.reject(new Error('no vault'));
  return commands.readFileBytes(vault, path, site.projectRoot);
}

export function embedContext(ref: DocRef, markdownEmbeds: boolean): EmbedContext {
  return { resolve: (src) => resolveMedia(ref, src), load: loadMedia, markdownEmbeds };
}

/** A frontmatter value of the note as the notes index holds it, trimmed; a dotted name not itself a key is a
 * path of members. Anything but a text gives "". */
function frontmatterValue(ref: DocRef, field: string): string {
  const note = editorHost.vault.notesIndex.find((n) => n.path === ref.path);
  if (!note || !field) return '';
  let value: unknown = note.frontmatter[field];
  if (value === undefined && field.includes('.')) {
    value = field.split('.').reduce<unknown>((v, k) => (v && typeof v === 'object' ? (v as Record<string, unknown>)[k] : undefined), note.frontmatter);
  }
  return typeof value === 'string' ? value.trim() : '';
}

/** The fields holding the note's cover and its alt text: its content type's, or "image" and "imageAlt" for a
 * note of no type. */
function coverFields(ref: DocRef): { image: string; alt: string } {
  const type = entryTypeOf(ref.path);
  return type ? { image: type.imageField ?? '', alt: type.altField ?? '' } : { image: 'image', alt: 'imageAlt' };
}

export function bannerConfig(ref: DocRef): BannerConfig {
  const values = settingsStore.values as unknown as { showBanner?: boolean; bannerHeight?: number };
  return {
    enabled: () => values.showBanner === true,
    height: () => Math.min(480, Math.max(80, Number(values.bannerHeight) || 180)),
    src: (_state: EditorState) => frontmatterValue(ref, coverFields(ref).image),
    alt: (_state: EditorState) => frontmatterValue(ref, coverFields(ref).alt),
    resolve: (src) => findMediaFile(ref.path, src),
    load: loadMedia,
    watch: onSiteModelChange,
  };
}
