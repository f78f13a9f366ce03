// The block renderers of a note's live extensions, in the order the editor assembles them; features the
// site does not render are left out.
import type { Extension } from '@codemirror/state';
import type { DocRef } from '../doc-ref';
import { editorHost } from '../host';
import { type DialectView, featureOn } from '../store';
import { coverBanner } from './banner';
import { callouts, directives } from './callouts';
import { codeBlocks } from './code';
import { comments } from './comments';
import { bannerConfig, embedContext } from './context';
import { diagrams } from './diagrams';
import { embeds } from './embeds';
import { html } from './html';
import { imageContext, inlineImages } from '../images';
import { math } from './math';
import { blockKeys } from './registry';
import { ruleAndFootnoteDecorations } from './rules';
import { tables } from './tables';
import { blockTheme } from './theme';

export { typewriter, refreshTypewriter } from './typewriter';
export { refreshCoverBanner } from './banner';
export { stopParkedMedia } from './media';

/** The arrow keys that step into drawn blocks; they come first. */
export const blockNavigation: Extension = blockKeys;

/** Rules, footnotes and link directives (after syntax hiding and bullets). */
export const ruleBlocks: Extension = ruleAndFootnoteDecorations;

/** Callouts, directives, tables, code blocks, math and comments (after wikilinks and the external-link mark). */
export function structureBlocks(ref: DocRef, dialect: DialectView | null): Extension[] {
  return [
    featureOn(dialect, 'callouts') ? callouts() : [],
    featureOn(dialect, 'directives') ? directives(() => editorHost.site.themeFamily === 'starlight') : [],
    tables(() => ref.path),
    featureOn(dialect, 'mermaid') ? diagrams(() => dialect?.mermaidRenderer ?? editorHost.mermaidRenderer() ?? 'mermaid') : [],
    codeBlocks,
    featureOn(dialect, 'math') ? math() : [],
    comments(featureOn(dialect, 'comments')),
  ];
}

/** Blocks that come last: the banner, pictures, media and embeds, HTML (not in MDX, where tags are components). */
export function trailingBlocks(ref: DocRef, dialect: DialectView | null): Extension[] {
  const mdx = /\.mdx$/i.test(ref.path);
  return [coverBanner(bannerConfig(ref)), inlineImages(imageContext(ref, dialect)), embeds(embedContext(ref, featureOn(dialect, 'embeds'))), mdx ? [] : html(), blockTheme];
}
