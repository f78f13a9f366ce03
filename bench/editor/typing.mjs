#!/usr/bin/env node
// Typing benchmark: time per keystroke at the end of a 1 MB note with mixed Markdown, in the real app, against
// the same measure in a small note of the same Markdown typed just before in the same window (the baseline:
// what the machine's load alone costs). Each key goes in through WebDriver as a real key press; the page
// measures from the key event's time stamp to just after the next painted frame (a message posted from the
// frame's animation callback). Each run starts the app afresh; the medians over the runs close the output. The
// app runs on a session bus of its own whose output goes nowhere, so only the figures are printed.
//
//   VELK_BIN=build/velk xvfb-run -a node bench/editor/typing.mjs [--runs 3] [--keys 200] [--size 1048576]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { mixedNote, percentile, quietBus, timeKeystrokes } from './keystrokes.mjs';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    keys: { type: 'string', default: '200' },
    size: { type: 'string', default: String(1 << 20) },
  },
});
const runs = Number(values.runs);
const keys = Number(values.keys);
const size = Number(values.size);
const NOTES = { small: 4096, long: size };

/** Opens `notes/NAME.md` from the tree and types at its end; answers the sorted times. */
async function typeIn(session, name, bytes) {
  const row = `[data-path="notes/${name}.md"]`;
  await waitFor(() => session.find(row), { what: 'the tree row', timeout: 20000 });
  await session.click(row);
  const length = 'return document.querySelector(".cm-content")?.cmTile?.view?.state.doc.length ?? 0';
  await waitFor(async () => (await session.execute(length)) > bytes / 2, { what: `the ${name} note`, timeout: 60000 });
  return timeKeystrokes(session, keys);
}

const summary = (times) => ({ median: percentile(times, 50), p95: percentile(times, 95), max: times.at(-1) });
const line = ({ median, p95, max }) => `median ${median.toFixed(1)} ms, 95th percentile ${p95.toFixed(1)} ms, max ${max.toFixed(1)} ms`;

const bus = await quietBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const figures = { small: [], long: [] };
try {
  console.log(`note: ${(size / 1048576).toFixed(2)} MB of mixed Markdown; baseline: ${NOTES.small / 1024} KB of the same; ${keys} keystrokes each`);
  for (let run = 1; run <= runs; run++) {
    const site = mkdtempSync(join(tmpdir(), 'velk-bench-site-'));
    mkdirSync(join(site, 'notes'));
    for (const [name, bytes] of Object.entries(NOTES)) writeFileSync(join(site, `notes/${name}.md`), mixedNote(bytes));
    const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
    const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] });
    try {
      await waitForReveal(session, waitFor);
      for (const [name, bytes] of Object.entries(NOTES)) {
        const result = summary(await typeIn(session, name, bytes));
        figures[name].push(result);
        console.log(`run ${run} ${name === 'small' ? 'baseline' : '1 MB note'}: ${line(result)}`);
      }
    } finally {
      await session.stop();
      rmSync(site, { recursive: true, force: true });
    }
  }
  const median = (list, key) => percentile(list.map((r) => r[key]).sort((a, b) => a - b), 50);
  for (const name of Object.keys(NOTES)) {
    const list = figures[name];
    console.log(`medians over ${runs} runs, ${name === 'small' ? 'baseline' : '1 MB note'}: ` +
      line({ median: median(list, 'median'), p95: median(list, 'p95'), max: median(list, 'max') }));
  }
} finally {
  bus.stop();
}
