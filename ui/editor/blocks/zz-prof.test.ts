import { forceParsing } from '@codemirror/language';
import { Compartment, EditorState, type Extension } from '@codemirror/state';
import { it } from 'vitest';
import { liveExtensions, noteExtensions } from '../extensions';
import { structureBlocks, trailingBlocks, ruleBlocks, blockNavigation } from './index';
import { noteLanguage } from '../markdown';
import { viewOf } from '../test-support';
import { callouts, directives } from './callouts';
import { codeBlocks } from './code';
import { comments } from './comments';
import { diagrams } from './diagrams';
import { embeds } from './embeds';
import { html } from './html';
import { math } from './math';
import { ruleAndFootnoteDecorations } from './rules';
import { tables } from './tables';
import { coverBanner } from './banner';

function blocksNote(bytes: number) {
  const sections = ['```mermaid\ngraph LR\n  A --> B\n```\n'];
  let total = sections[0].length;
  for (let n = 1; total < bytes; n++) {
    const section = [`## Section ${n}`, '', `> [!note] Callout ${n}`, `> With a body line and **bold** text.`, '', ':::tip', `A directive block ${n}.`, ':::', '',
      '| Name | Value | Notes |', '|:-----|------:|-------|', `| row ${n} | ${n} | *italic* and \`code\` |`, `| second | ${n * 2} | [link](https://example.com/${n}) |`, '',
      `<div class="box"><b>HTML ${n}</b> <kbd>Ctrl</kbd> &amp; more</div>`, '', '```ts title="file.ts" {2}', `const value${n} = ${n};`, `export default value${n};`, '```', '',
      `Inline math $x_${n}^2$ and a %%comment ${n}%% and a footnote[^f${n}].`, '', '$$', `\\sum_{i=1}^{${n}} i = \\frac{${n}(${n}+1)}{2}`, '$$', '', '---', '', `[^f${n}]: Footnote ${n}.`, ''].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Blocks\n---\n\n# Blocks\n\n${sections.join('\n')}\nThe end`;
}
const doc = blocksNote(1 << 20);

function timeState(name: string, ext: Extension) {
  let state = EditorState.create({ doc, extensions: [noteLanguage(), ext] });
  // parse fully
  const t0 = performance.now();
  state = state.update({ selection: { anchor: doc.length } }).state;
  const times: number[] = [];
  for (let i = 0; i < 30; i++) {
    const s = performance.now();
    state = state.update({ changes: { from: state.doc.length, insert: 'x' }, selection: { anchor: state.doc.length + 1 } }).state;
    times.push(performance.now() - s);
  }
  times.sort((a, b) => a - b);
  console.log(name.padEnd(12), 'create+sel', (performance.now() - t0).toFixed(0), 'median', times[15].toFixed(2), 'max', times[29].toFixed(2));
}

it('profiles', async () => {
  const ctx = { resolve: () => null, load: async () => new Uint8Array(), markdownEmbeds: true };
  if (!process.env.ONLY_VIEW) {
  timeState('none', []);
  timeState('rules', ruleAndFootnoteDecorations);
  timeState('callouts', callouts());
  timeState('directives', directives());
  timeState('tables', tables(() => '/v/a.md'));
  timeState('diagrams', diagrams());
  timeState('code', codeBlocks);
  timeState('math', math());
  timeState('comments', comments(true));
  timeState('embeds', embeds(ctx));
  timeState('html', html());
  }
  const live = new Compartment();
  const view = viewOf(doc, noteExtensions({ ref: { path: '/vault/a.md' }, live, mode: 'live', dialect: null, onChange: () => {} }), false);
  if (!process.env.LAZY) forceParsing(view, doc.length, 20000);
  view.dispatch({ selection: { anchor: doc.length }, scrollIntoView: true });
  const ref = { path: '/vault/a.md' };
  const sb = structureBlocks(ref, null) as Extension[];
  const tb = trailingBlocks(ref, null) as Extension[];
  const variants: [string, Extension][] = [
    ['full', liveExtensions(ref, null)],
    ['none', []],
    ['no structure/trailing', liveExtensions(ref, null).filter((e) => !sb.includes(e as never)).slice(0, -2)],
    ...sb.map((e, i) => [`structure ${i}`, e] as [string, Extension]),
    ...tb.map((e, i) => [`trailing ${i}`, e] as [string, Extension]),
    ['rules', ruleBlocks],
  ];
  if (process.env.CHUNKS) {
    const { blockFields } = await import('./registry');
    const { EditorView } = await import('@codemirror/view');
    const before = view.state;
    view.dispatch({ changes: { from: view.state.doc.length, insert: 'x' }, selection: { anchor: view.state.doc.length + 1 }, userEvent: 'input.type' });
    const after = view.state;
    for (const f of after.facet(blockFields)) {
      const a = (before.field(f) as any).decorations, b = (after.field(f) as any).decorations;
      const ca = new Set(a.chunk); const shared = b.chunk.filter((c: unknown) => ca.has(c)).length;
      console.log('field', b.size, 'chunks', b.chunk.length, 'shared', shared);
    }
    const srcs = after.facet(EditorView.decorations);
    const bsrcs = before.facet(EditorView.decorations);
    srcs.forEach((src: any, i: number) => {
      if (typeof src === 'function') { const x = src(view), y = bsrcs[i](view); const ca = new Set(y.chunk); console.log('fn', i, x.size, 'chunks', x.chunk.length, 'shared', x.chunk.filter((c: unknown) => ca.has(c)).length, x === y); }
      else { const ca = new Set(bsrcs[i].chunk); console.log('set', i, src.size, 'chunks', src.chunk.length, 'shared', src.chunk.filter((c: unknown) => ca.has(c)).length); }
    });
    return;
  }
  for (const [name, ext] of process.env.FULL_ONLY ? variants.slice(0, 1) : variants) {
    view.dispatch({ effects: live.reconfigure(ext) });
    const times: number[] = [];
    for (let i = 0; i < (process.env.FULL_ONLY ? 100 : 40); i++) {
      const s = performance.now();
      view.dispatch({ changes: { from: view.state.doc.length, insert: 'x' }, selection: { anchor: view.state.doc.length + 1 }, userEvent: 'input.type' });
      times.push(performance.now() - s);
      if (process.env.LAZY) await new Promise((r) => setTimeout(r, 40));
    }
    times.sort((a, b) => a - b);
    console.log(name.padEnd(24), 'median', times[times.length >> 1].toFixed(2), 'p95', times[Math.floor(times.length * 0.95)].toFixed(2));
  }
}, 120000);
