#!/usr/bin/env node
// Typing benchmark: time per keystroke at the end of a 1 MB note with mixed Markdown, in the real app.
// Each key goes in through WebDriver as a real key press; the page measures from the key event's time
// stamp to just after the next painted frame (a message posted from the frame's animation callback). The app
// runs on a session bus of its own whose output goes nowhere, so only the figures are printed.
//
//   VELK_BIN=build/velk xvfb-run -a node bench/editor/typing.mjs [--keys 200] [--size 1048576]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { printTimes, quietBus, timeKeystrokes } from './keystrokes.mjs';

const { values } = parseArgs({
  options: { keys: { type: 'string', default: '200' }, size: { type: 'string', default: String(1 << 20) } },
});
const keys = Number(values.keys);
const size = Number(values.size);

/** About `bytes` of Markdown with every construct the live rendering draws. */
function mixedNote(bytes) {
  const sections = [];
  let total = 0;
  for (let n = 1; total < bytes; n++) {
    const section = [
      `## Section ${n} with *emphasis*`,
      '',
      `Paragraph ${n} has **bold**, *italic*, ~~struck~~, ==highlighted== and \`inline code\` text, a [link](https://example.com/${n})`,
      `and a [[Note ${n}|wikilink]] to another note, plus an internal [page](/posts/${n}) and some plain words to fill the line.`,
      '',
      `- a bullet with **strong** text`,
      `  - a nested bullet`,
      `- [ ] an open task ${n}`,
      `- [x] a done task ${n}`,
      `1. first`,
      `2. second`,
      '',
      `> A quote with *style* in section ${n}.`,
      '',
      '```js',
      `const value${n} = ${n} * 2; // code`,
      '```',
      '',
    ].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Long note\n---\n\n# Long note\n\n${sections.join('\n')}\nThe end`;
}

const bus = await quietBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const site = mkdtempSync(join(tmpdir(), 'velk-bench-site-'));
mkdirSync(join(site, 'notes'));
writeFileSync(join(site, 'notes/long.md'), mixedNote(size));
const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] }).catch((error) => {
  bus.stop();
  throw error;
});
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="notes/long.md"]'), { what: 'the tree row', timeout: 20000 });
  await session.click('[data-path="notes/long.md"]');
  await waitFor(() => session.execute('return !!document.querySelector(".cm-content .cm-line")'), { what: 'the editor' });
  const times = await timeKeystrokes(session, keys);
  const length = await session.execute('return document.querySelector(".cm-content").cmTile?.view?.state.doc.length ?? null');
  console.log(`note: ${(size / 1048576).toFixed(2)} MB of mixed Markdown${length ? `, ${length} characters` : ''}`);
  printTimes(times);
} finally {
  await session.stop();
  bus.stop();
  rmSync(site, { recursive: true, force: true });
}
