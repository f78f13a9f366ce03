// A note with two Mermaid diagrams, then another note opened while the core answers late: the editor shows the
// other note's own lines as soon as the tree marks it open, and neither file on disk takes the other's text.

import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openTreeNote, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';

const DIAGRAMS = `# Two diagrams

The first:

\`\`\`mermaid
graph LR
  Draft --> Review
\`\`\`

The second:

\`\`\`mermaid
sequenceDiagram
  Writer->>Site: publish
\`\`\`

The diagram note ends here.
`;

const PLAIN = `# A plain note

Words only, nothing drawn.

The plain note ends here.
`;

let site;
let session;

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-diagram-switch-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  writeFileSync(join(site, 'src/pages/diagrams.md'), DIAGRAMS);
  writeFileSync(join(site, 'src/pages/plain.md'), PLAIN);
  mkdirSync(join(site, '.velk'), { recursive: true });
  writeFileSync(join(site, '.velk/config.json'), JSON.stringify({ markdownFeatures: { mermaid: true } }));
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
});

after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

const view = 'document.querySelector(".cm-content").cmTile.view';
const docText = () => session.execute(`return ${view}.state.doc.toString()`);
/** The text of the lines the editor shows (drawn blocks have none). */
const shownLines = () => session.execute('return [...document.querySelectorAll(".cm-content .cm-line")].map((l) => l.textContent)');
const drawnDiagrams = () => session.execute('return document.querySelectorAll(".cm-content .vk-mermaid svg").length');

/** Opens `rel` from the tree while the core's answers come late, as they do while diagrams draw on a loaded
 * machine; once the shared helper says the note is open, the editor holds its text and shows its own lines
 * only, at once. */
async function open(rel, text) {
  await session.execute(`document.addEventListener('click', () => {
    const receive = window.__velkReceive;
    window.__velkReceive = (text) => setTimeout(() => receive(text), 1500);
    setTimeout(() => { window.__velkReceive = receive; }, 3000);
  }, { capture: true, once: true });`);
  await openTreeNote(session, waitFor, rel);
  assert.equal(await docText(), text, `the text of ${rel} in the editor`);
  const own = new Set(text.split('\n'));
  const lines = await shownLines();
  assert.ok(lines.length > 0 && lines.every((l) => own.has(l)), `lines of ${rel} only: ${JSON.stringify(lines)}`);
}

// Leaving the diagram note at once catches drawings still under way; leaving it once they are drawn catches
// what a finished drawing leaves behind.
for (const { name, waitDrawn } of [
  { name: 'while its diagrams are still being drawn', waitDrawn: false },
  { name: 'once its diagrams are drawn', waitDrawn: true },
]) {
  test(`leaving a note with two diagrams ${name} shows the next note's own lines`, async () => {
    await open('src/pages/diagrams.md', DIAGRAMS);
    if (waitDrawn) await waitFor(async () => (await drawnDiagrams()) === 2, { what: 'both diagrams drawn', timeout: 30000 });
    await open('src/pages/plain.md', PLAIN);
    // Back to the diagram note and over again: its drawings, old and new, finish while the other note shows.
    await open('src/pages/diagrams.md', DIAGRAMS);
    await waitFor(async () => (await drawnDiagrams()) === 2, { what: 'both diagrams drawn again', timeout: 30000 });
    await open('src/pages/plain.md', PLAIN);
    assert.equal(await session.execute('return document.querySelectorAll(".vk-dirty").length'), 0, 'no tab has unsaved changes');
    // Showing another note saves what is pending in the one left: nothing is, so both files keep their text.
    await open('src/pages/diagrams.md', DIAGRAMS);
    assert.equal(readFileSync(join(site, 'src/pages/plain.md'), 'utf8'), PLAIN);
    assert.equal(readFileSync(join(site, 'src/pages/diagrams.md'), 'utf8'), DIAGRAMS);
  });
}
