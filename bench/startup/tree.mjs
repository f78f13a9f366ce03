#!/usr/bin/env node
// Launch to a clickable file tree, in the real app: velk started with --vault on a documentation site of 2,500
// notes in 14 locale folders (src/content/docs/<locale>/..., with the docs theme's configuration) and on a
// site of three notes, in alternate runs. Each run times, from the velk process's start, until a row of the tree
// is in the page and a click at its place would reach it (no start screen or dialog over it). Medians of the
// runs are printed, with the large site's time over the small one's. With --baseline another velk is started
// the same way in alternate runs, so the two are compared in the same run.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/startup/tree.mjs
//     [--runs 7] [--site DIR] [--baseline OTHER-VELK]
import { readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { makeDocsSite } from '../support/docs-site.mjs';
import { Session, velkBinary, waitFor } from '../../tests/e2e/webdriver.mjs';

const { values } = parseArgs({
  options: { runs: { type: 'string', default: '7' }, site: { type: 'string' }, baseline: { type: 'string' } },
});
const runs = Number(values.runs);

const TICKS_PER_SECOND = 100;

/** Seconds since boot, on the clock the process start times of /proc count on. */
const uptime = () => Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);

/** When `pid` started, in seconds since boot. */
function startedAt(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
  return Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[19]) / TICKS_PER_SECOND;
}

// A row is clickable when the point a click would land on belongs to it.
const CLICKABLE_ROW = `
  if (document.visibilityState !== 'visible') return false;
  const row = document.querySelector('[data-path]');
  if (!row) return false;
  const box = row.getBoundingClientRect();
  if (box.width === 0 || box.height === 0) return false;
  const hit = document.elementFromPoint(box.left + Math.min(box.width / 2, 40), box.top + box.height / 2);
  return !!hit && hit.closest('[data-path]') === row;`;

async function launchToTree(binary, site) {
  const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } });
  const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`], binary });
  try {
    const started = startedAt(session.velkPid);
    // The page may not be there yet when the first questions come: those count as "no row".
    await waitFor(() => session.execute(CLICKABLE_ROW).catch(() => false), { interval: 5, timeout: 120000, what: 'a clickable tree row' });
    return (uptime() - started) * 1000;
  } finally {
    await session.stop();
  }
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = sorted.length >> 1;
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

const root = join(tmpdir(), `velk-bench-startup-tree-${process.pid}`);
const large = values.site ?? join(root, 'large');
const small = join(root, 'small');
if (!values.site) makeDocsSite(large);
makeDocsSite(small, { notes: 3, languages: 1, megabytes: 0.02 });

const sites = { 'large site': large, 'three notes': small };
const binaries = { velk: velkBinary, ...(values.baseline ? { baseline: values.baseline } : {}) };
const starts = Object.entries(binaries).flatMap(([who, binary]) => Object.entries(sites).map(([name, site]) => ({ who, binary, name, site })));
const times = new Map(starts.map((start) => [`${start.who}, ${start.name}`, []]));
try {
  // One start of each first, not counted: the first pays for cold disk caches.
  for (const { binary, site } of starts) await launchToTree(binary, site);
  for (let run = 0; run < runs; run++) {
    const order = run % 2 ? [...starts].reverse() : starts;
    for (const { who, binary, name, site } of order) times.get(`${who}, ${name}`).push(await launchToTree(binary, site));
  }
} finally {
  rmSync(root, { recursive: true, force: true });
}

console.log(`launch to a clickable tree row, ${runs} runs each (ms)`);
for (const [name, list] of times) {
  console.log(`  ${name.padEnd(24)} median ${median(list).toFixed(0).padStart(6)}   min ${Math.min(...list).toFixed(0).padStart(6)}   max ${Math.max(...list).toFixed(0).padStart(6)}`);
}
for (const who of Object.keys(binaries)) {
  const ratio = median(times.get(`${who}, large site`)) / median(times.get(`${who}, three notes`));
  console.log(`  ${who}: large / three notes ${ratio.toFixed(2)}x`);
}
