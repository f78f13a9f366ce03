#!/usr/bin/env node
// Pictures benchmark: time per keystroke (key press to the next painted frame, as the editor benchmarks
// measure) at the end of a 1 MB note holding 500 pictures in rows and grids, in the real app.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/images-view/keystrokes.mjs [--keys 200] [--size 1048576] [--pictures 500]
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { printTimes, timeKeystrokes } from '../editor/keystrokes.mjs';

const { values } = parseArgs({
  options: {
    keys: { type: 'string', default: '200' },
    size: { type: 'string', default: String(1 << 20) },
    pictures: { type: 'string', default: '500' },
  },
});
const keys = Number(values.keys);
const size = Number(values.size);
const pictures = Number(values.pictures);
const FILES = 40;

const PROSE = 'Words about the trip, the weather and the people met along the way, written as a note would be. ';

/** About `bytes` of Markdown with `count` pictures: rows of two image lines and grids of three, prose between. */
function picturesNote(bytes, count) {
  const groups = Math.ceil(count / 5);
  const prose = Math.max(0, Math.floor(bytes / groups) - 200);
  let n = 0;
  const image = () => `![Picture ${n}](pics/p${n++ % FILES}.png)`;
  const parts = [];
  for (let g = 0; g < groups; g++) {
    parts.push(`## Day ${g + 1}`, '', PROSE.repeat(Math.ceil(prose / PROSE.length)).slice(0, prose), 'A row:');
    parts.push(image(), image(), '', `${image()} ${image()}`, image(), '');
  }
  return `# Pictures\n\n${parts.join('\n')}\nThe end`;
}

const site = mkdtempSync(join(tmpdir(), 'velk-bench-pictures-'));
mkdirSync(join(site, 'notes/pics'), { recursive: true });
for (let i = 0; i < FILES; i++) {
  execFileSync('convert', ['-size', '320x200', `xc:hsl(${(i * 37) % 360},60%,50%)`, join(site, `notes/pics/p${i}.png`)]);
}
const note = picturesNote(size, pictures);
writeFileSync(join(site, 'notes/pictures.md'), note);
const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] });
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="notes/pictures.md"]'), { what: 'the tree row', timeout: 20000 });
  await session.click('[data-path="notes/pictures.md"]');
  await waitFor(() => session.find('.cm-content .cm-line'), { what: 'the note', timeout: 60000 });
  const times = await timeKeystrokes(session, keys);
  const shown = await session.execute('return document.querySelectorAll(".cm-content .vk-image-row img").length');
  console.log(`note: ${(note.length / 1048576).toFixed(2)} MB with ${(note.match(/!\[/g) ?? []).length} pictures`);
  console.log(`pictures drawn near the end: ${shown}`);
  printTimes(times);
} finally {
  await session.stop();
  rmSync(site, { recursive: true, force: true });
}
