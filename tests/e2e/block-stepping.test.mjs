// Up and Down in a long note of the astro-accelerator theme whose video blocks stand far apart, with the cursor
// on a line the editor does not draw (scrolled far away): the cursor moves one line of the note, or into the
// block on the next line, never to a block many lines away.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { openTreeNote, startOnboarded } from './page.mjs';
import { copyAcceleratorSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const VIDEO_LINES = [32, 200, 380];

let site;
let session;

/** 400 numbered lines with a video on each of `VIDEO_LINES`. */
function steppingNote() {
  const lines = ['# Stepping'];
  for (let n = 2; n <= 400; n++) lines.push(VIDEO_LINES.includes(n) ? '![[clip.webm]]' : `Line ${n} of the note.`);
  return `${lines.join('\n')}\n`;
}

before(async () => {
  site = copyAcceleratorSite('velk-stepping-site-', { files: { 'src/pages/stepping.md': steppingNote() }, features: { embeds: true } });
  const pages = join(site, 'src/pages');
  execFileSync('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=30', '!', 'video/x-raw,width=320,height=180,framerate=30/1',
    '!', 'vp8enc', 'deadline=1', '!', 'webmmux', '!', 'filesink', `location=${join(pages, 'clip.webm')}`]);
  session = await startOnboarded(Session, waitFor, site);
});

after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

const view = 'const v = document.querySelector(".cm-content").cmTile.view;';

/** Puts the cursor on line `n` without scrolling, then scrolls to the other end of the note until the editor
 * no longer draws that line. */
async function cursorOffScreen(n, scrollTo) {
  await session.execute(`${view} v.focus(); v.dispatch({ selection: { anchor: v.state.doc.line(arguments[0]).from + 2 } });
    v.scrollDOM.scrollTop = arguments[1] === 'end' ? v.scrollDOM.scrollHeight : 0;`, [n, scrollTo]);
  await waitFor(() => session.execute(`${view} const line = v.state.doc.line(arguments[0]);
    return line.to < v.viewport.from || line.from > v.viewport.to;`, [n]), { what: `line ${n} out of the drawn part` });
}

const cursorLine = () => session.execute(`${view} return v.state.doc.lineAt(v.state.selection.main.head).number;`);

test('Up and Down from a line scrolled out of view step one line of the note', async () => {
  await openTreeNote(session, waitFor, 'src/pages/stepping.md');
  await waitFor(() => session.execute('return [...document.querySelectorAll(".cm-content .cm-line")].some((l) => l.textContent === "Line 2 of the note.")'),
    { what: 'the note drawn' });
  const steps = [
    [4, 'end', '\uE015', 5],
    [390, 'top', '\uE013', 389],
    // Next to a block, the step goes into the block's line.
    [379, 'top', '\uE015', 380],
    [33, 'end', '\uE013', 32],
  ];
  for (const [from, scrollTo, key, to] of steps) {
    await cursorOffScreen(from, scrollTo);
    await session.press(key);
    assert.equal(await cursorLine(), to, `${key === '\uE015' ? 'Down' : 'Up'} from line ${from}`);
  }
});
