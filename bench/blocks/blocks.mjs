#!/usr/bin/env node
// Blocks benchmark: a 1 MB note full of drawn blocks (callouts, directives, tables, HTML, code, math,
// diagrams, comments, footnotes) in the real app: time from the click on the note to its first painted
// frame, time per keystroke at its end (key press to the next painted frame, as the typing benchmark
// measures), and time until the first diagram is drawn. The same keystrokes typed first in a note of one
// line give the run's baseline: what the window and the machine cost with no note to speak of, so runs on
// a busy machine compare by the difference. It runs the app on a session bus of its own whose output goes
// nowhere, so only the figures are printed.
//
//   VELK_BIN=build/velk xvfb-run -a node bench/blocks/blocks.mjs [--keys 200] [--blank-keys 60] [--size 1048576]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { printTimes, quietBus, timeKeystrokes } from '../editor/keystrokes.mjs';

const { values } = parseArgs({
  options: {
    keys: { type: 'string', default: '200' },
    'blank-keys': { type: 'string', default: '60' },
    size: { type: 'string', default: String(1 << 20) },
  },
});
const keys = Number(values.keys);
const blankKeys = Number(values['blank-keys']);
const size = Number(values.size);

/** About `bytes` of Markdown made of blocks, a diagram at the top. */
function blocksNote(bytes) {
  const sections = ['```mermaid\ngraph LR\n  A --> B\n```\n'];
  let total = sections[0].length;
  for (let n = 1; total < bytes; n++) {
    const section = [
      `## Section ${n}`,
      '',
      `> [!note] Callout ${n}`,
      `> With a body line and **bold** text.`,
      '',
      ':::tip',
      `A directive block ${n}.`,
      ':::',
      '',
      '| Name | Value | Notes |',
      '|:-----|------:|-------|',
      `| row ${n} | ${n} | *italic* and \`code\` |`,
      `| second | ${n * 2} | [link](https://example.com/${n}) |`,
      '',
      `<div class="box"><b>HTML ${n}</b> <kbd>Ctrl</kbd> &amp; more</div>`,
      '',
      '```ts title="file.ts" {2}',
      `const value${n} = ${n};`,
      `export default value${n};`,
      '```',
      '',
      `Inline math $x_${n}^2$ and a %%comment ${n}%% and a footnote[^f${n}].`,
      '',
      '$$',
      `\\sum_{i=1}^{${n}} i = \\frac{${n}(${n}+1)}{2}`,
      '$$',
      '',
      '---',
      '',
      `[^f${n}]: Footnote ${n}.`,
      '',
    ].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Blocks\n---\n\n# Blocks\n\n${sections.join('\n')}\nThe end`;
}

const bus = await quietBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const site = mkdtempSync(join(tmpdir(), 'velk-bench-blocks-'));
mkdirSync(join(site, 'notes'));
writeFileSync(join(site, 'notes/blocks.md'), blocksNote(size));
writeFileSync(join(site, 'notes/blank.md'), 'A note of one line.\n');
const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] }).catch((error) => {
  bus.stop();
  throw error;
});
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="notes/blocks.md"]'), { what: 'the tree row', timeout: 20000 });
  await session.click('[data-path="notes/blank.md"]');
  await waitFor(() => session.execute("return document.querySelector('.cm-content')?.textContent.includes('one line')"), { what: 'the blank note' });
  const blank = await timeKeystrokes(session, blankKeys);
  // The page times from the click to the first frame painted with the note's lines, and to the first diagram.
  await session.execute(`
    window.__open = {};
    document.addEventListener('mousedown', () => {
      const start = performance.now();
      const frame = () => {
        if (document.querySelector('.cm-content .vk-callout-title, .cm-content .vk-mermaid')) {
          requestAnimationFrame(() => (window.__open.painted = performance.now() - start));
        } else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      const diagram = () => {
        if (document.querySelector('.vk-mermaid svg')) window.__open.diagram = performance.now() - start;
        else requestAnimationFrame(diagram);
      };
      requestAnimationFrame(diagram);
    }, { capture: true, once: true });`);
  await session.click('[data-path="notes/blocks.md"]');
  await waitFor(() => session.execute('return window.__open.painted !== undefined && window.__open.diagram !== undefined'), {
    what: 'the note and its diagram',
    timeout: 60000,
  });
  const open = await session.execute('return window.__open');
  const times = await timeKeystrokes(session, keys);
  console.log(`note: ${(size / 1048576).toFixed(2)} MB of blocks`);
  console.log(`first painted frame: ${open.painted.toFixed(0)} ms`);
  console.log(`first diagram drawn: ${open.diagram.toFixed(0)} ms`);
  console.log('blank note (baseline):');
  printTimes(blank);
  console.log('blocks note:');
  printTimes(times);
} finally {
  await session.stop();
  bus.stop();
  rmSync(site, { recursive: true, force: true });
}
