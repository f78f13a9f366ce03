// The block renderers of a note's live extensions, in the order the editor assembles them; features the
// site does not render are left out.
import type { Extension } from '@codemirror/state';
import type { DocRef } from '../extensions';
import { type DialectView, featureOn } from '../store';
import { callouts, directives } from './callouts';
import { codeBlocks } from './code';
import { comments } from './comments';
import { html } from './html';
import { math } from './math';
import { blockKeys } from './registry';
import { ruleAndFootnoteDecorations } from './rules';
import { tables } from './tables';
import { blockTheme } from './theme';

export { typewriter, refreshTypewriter } from './typewriter';

/** The arrow keys that step into drawn blocks; they come first. */
export const blockNavigation: Extension = blockKeys;

/** Rules, footnotes and link directives (after syntax hiding and bullets). */
export const ruleBlocks: Extension = ruleAndFootnoteDecorations;

/** Callouts, directives, tables, code blocks, math and comments (after wikilinks and the external-link mark). */
export function structureBlocks(ref: DocRef, dialect: DialectView | null): Extension[] {
  return [
    featureOn(dialect, 'callouts') ? callouts() : [],
    featureOn(dialect, 'directives') ? directives() : [],
    tables(() => ref.path),
    codeBlocks,
    featureOn(dialect, 'math') ? math() : [],
    comments(featureOn(dialect, 'comments')),
  ];
}

/** Blocks that come last: HTML. */
export function trailingBlocks(_ref: DocRef, _dialect: DialectView | null): Extension[] {
  return [html(), blockTheme];
}
