#!/usr/bin/env node
// A working session in the real app on a documentation site: 2,500 notes in 14 language folders under
// src/content/docs/, with a multilingual docs-theme configuration. The site and one note are opened, then the
// app is used for a while as a person would (notes opened from quick open, a few words typed and saved, a
// search across the site, the replace dialog opened and closed, tabs switched and closed). Reported, for the
// native process and the web engine's web and network processes found below it:
//   - resident memory once the note is open, and again after the use;
//   - while left alone for a minute, before and after the use: CPU time as a share of the wall time, and the
//     context switches of all threads per second (every timer that fires wakes a thread).
// With --baseline another velk runs in alternate sessions, so the two are compared in the same run; medians
// of the runs are printed.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/memory/session.mjs
//     [--minutes 10] [--idle 60] [--runs 3] [--baseline OTHER-VELK] [--site DIR]
import { existsSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative } from 'node:path';
import { parseArgs } from 'node:util';
import { caretToEnd, waitForReveal } from '../../tests/e2e/page.mjs';
import { childPids, Session, velkBinary, waitFor } from '../../tests/e2e/webdriver.mjs';
import { makeDocsSite } from '../support/docs-site.mjs';

const { values } = parseArgs({
  options: {
    minutes: { type: 'string', default: '10' },
    idle: { type: 'string', default: '60' },
    runs: { type: 'string', default: '3' },
    baseline: { type: 'string' },
    site: { type: 'string' },
  },
});
const minutes = Number(values.minutes);
const idleSeconds = Number(values.idle);

/** Paths of the notes under `folder`, relative to the site. */
function notesUnder(root, folder) {
  const found = [];
  const walk = (dir) => {
    for (const entry of readdirSync(dir, { withFileTypes: true })) {
      if (entry.isDirectory()) walk(join(dir, entry.name));
      else if (/\.mdx?$/.test(entry.name)) found.push(relative(root, join(dir, entry.name)));
    }
  };
  walk(join(root, folder));
  return found.sort();
}

// ---- process figures, from /proc ------------------------------------------------------------------------

const TICKS_PER_SECOND = 100;

function readOr(path, fallback = '') {
  try {
    return readFileSync(path, 'utf8');
  } catch {
    return fallback;
  }
}

const commandName = (pid) => readOr(`/proc/${pid}/comm`).trim();
const residentMb = (pid) => Number(/VmRSS:\s+(\d+) kB/.exec(readOr(`/proc/${pid}/status`))?.[1] ?? 0) / 1024;

/** CPU ticks (user and system) of the whole process. */
function cpuTicks(pid) {
  const stat = readOr(`/proc/${pid}/stat`);
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

/** Context switches, voluntary and not, of each thread of the process, by thread id. */
function switches(pid) {
  const counts = new Map();
  for (const task of readdirSync(`/proc/${pid}/task`)) {
    const status = readOr(`/proc/${pid}/task/${task}/status`);
    let total = 0;
    for (const match of status.matchAll(/(?:non)?voluntary_ctxt_switches:\s+(\d+)/g)) total += Number(match[1]);
    counts.set(task, total);
  }
  return counts;
}

/** Context switches since `before`, over the threads alive now (a thread that ended meanwhile is lost). */
function switchesSince(pid, before) {
  let total = 0;
  for (const [task, count] of switches(pid)) total += count - (before.get(task) ?? 0);
  return total;
}

function descendants(pid) {
  const children = childPids(pid);
  return [...children, ...children.flatMap(descendants)];
}

/** The three processes of one window: velk, and its web and network processes. */
async function processesOf(session) {
  const find = (prefix) => descendants(session.velkPid).find((pid) => commandName(pid).startsWith(prefix));
  return {
    velk: session.velkPid,
    web: await waitFor(() => find('WebKitWebProces'), { what: 'the web process' }),
    network: await waitFor(() => find('WebKitNetworkP'), { what: 'the network process' }),
  };
}

const NAMES = ['velk', 'web', 'network'];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const memory = (processes) => Object.fromEntries(NAMES.map((name) => [name, residentMb(processes[name])]));

/** CPU share (percent of one core) and context switches per second of each process while nothing is done. */
async function idle(processes) {
  const before = Object.fromEntries(NAMES.map((name) => [name, [cpuTicks(processes[name]), switches(processes[name])]]));
  const started = Date.now();
  await sleep(idleSeconds * 1000);
  const seconds = (Date.now() - started) / 1000;
  const figures = {};
  for (const name of NAMES) {
    const [ticks, count] = before[name];
    figures[name] = {
      cpu: ((cpuTicks(processes[name]) - ticks) / TICKS_PER_SECOND / seconds) * 100,
      wakeups: switchesSince(processes[name], count) / seconds,
    };
  }
  return figures;
}

// ---- the use ----------------------------------------------------------------------------------------------

const activeTab = (session) => session.execute('return document.querySelector(".vk-tab.vk-active")?.textContent?.trim() ?? null');
const tabCount = (session) => session.execute('return document.querySelectorAll(".vk-tab").length');
const stemOf = (note) => note.split('/').at(-1).replace(/\.mdx?$/, '');
const WORDS = ['getStaticPaths', 'defineConfig', 'middleware', 'collection', 'integration', 'prerender', 'Astro.props'];

async function quickOpen(session, stem) {
  const before = await activeTab(session);
  await session.press('o', [Session.CONTROL]);
  await waitFor(() => session.find('.vk-quick-open input'), { what: 'quick open' });
  await session.press(stem);
  await waitFor(() => session.execute(
    'return document.querySelector(".vk-quick-row.vk-selected")?.textContent.includes(arguments[0]) ?? false', [stem]),
  { what: `${stem} listed`, timeout: 20000 });
  await session.press(Session.ENTER);
  await waitFor(async () => (await activeTab(session)) !== before || !(await session.find('.vk-quick-open')), { what: `${stem} open` });
  await waitFor(() => session.execute('return !!document.querySelector(".cm-editor .cm-content :is(.cm-line, .vk-fm-panel)")'), {
    what: 'the note in the editor',
  });
}

async function searchEverywhere(session, word) {
  await session.press('o', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-search-dialog input'), { what: 'the search dialog' });
  await session.press(word);
  await waitFor(() => session.find('.vk-hit'), { what: `a hit for ${word}`, timeout: 60000 });
  await session.press(Session.ESCAPE);
  await waitFor(async () => !(await session.find('.vk-search-dialog')), { what: 'the search dialog closed' });
}

async function replaceDialog(session, word) {
  await session.press('f', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.find('.vk-replace-dialog input'), { what: 'the replace dialog' });
  await session.press(word);
  await waitFor(() => session.find('.vk-match-row'), { what: `matches of ${word}`, timeout: 120000 });
  await session.press(Session.ESCAPE);
  await waitFor(async () => !(await session.find('.vk-replace-dialog')), { what: 'the replace dialog closed' });
}

/** One round of ordinary work; `n` counts the rounds. */
async function round(session, notes, n) {
  const note = notes[(n * 37) % notes.length];
  await quickOpen(session, stemOf(note));
  await caretToEnd(session);
  await session.press(`\nA line typed in round ${n}, with a few more words.`);
  await sleep(1200);
  await searchEverywhere(session, WORDS[n % WORDS.length]);
  if (n % 3 === 2) await replaceDialog(session, WORDS[(n + 3) % WORDS.length]);
  for (let i = 0; i < 2 && (await tabCount(session)) > 1; i++) {
    await session.press('\uE004', [Session.CONTROL]);
    await sleep(300);
  }
  if ((await tabCount(session)) > 6) await session.press('w', [Session.CONTROL]);
  await sleep(1000);
}

// ---- one session ------------------------------------------------------------------------------------------

async function measure(binary, site, notes) {
  const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } });
  const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`], binary });
  try {
    await session.command('POST', '/timeouts', { script: 600000 });
    await waitForReveal(session, (condition, options) => waitFor(condition, { ...options, timeout: 120000 }));
    await waitFor(() => session.find('[data-path]'), { what: 'the file tree', timeout: 120000 });
    await quickOpen(session, stemOf(notes[0]));
    const processes = await processesOf(session);
    // The start's own work (index, site model, watcher) settles first.
    await sleep(10000);
    const open = memory(processes);
    const fresh = await idle(processes);
    const end = Date.now() + minutes * 60000;
    const timeline = [];
    let rounds = 0;
    while (Date.now() < end) {
      await round(session, notes, rounds++);
      const minute = Math.floor((minutes * 60000 - (end - Date.now())) / 60000);
      if (timeline.length < minute) timeline.push(memory(processes));
    }
    await sleep(10000);
    const used = memory(processes);
    const later = await idle(processes);
    return { open, used, fresh, later, rounds, timeline };
  } finally {
    await session.stop();
  }
}

const median = (list) => {
  const sorted = [...list].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};

function report(label, results) {
  const m = (pick) => median(results.map(pick));
  const row = (title, pick, digits) => {
    const cells = NAMES.map((name) => m((r) => pick(r)[name]).toFixed(digits).padStart(9));
    const total = m((r) => NAMES.reduce((sum, name) => sum + pick(r)[name], 0)).toFixed(digits).padStart(9);
    console.log(`  ${title.padEnd(34)}${cells.join('')}${total}`);
  };
  console.log(`${label} (${results.length} runs, medians; ${m((r) => r.rounds)} rounds of use in ${minutes} min)`);
  console.log(`  ${''.padEnd(34)}${NAMES.map((n) => n.padStart(9)).join('')}${'all'.padStart(9)}`);
  row('RSS at open (MB)', (r) => r.open, 0);
  row('RSS after the use (MB)', (r) => r.used, 0);
  row('idle CPU at open (%)', (r) => Object.fromEntries(NAMES.map((n) => [n, r.fresh[n].cpu])), 2);
  row('idle CPU after the use (%)', (r) => Object.fromEntries(NAMES.map((n) => [n, r.later[n].cpu])), 2);
  row('idle wake-ups at open (/s)', (r) => Object.fromEntries(NAMES.map((n) => [n, r.fresh[n].wakeups])), 1);
  row('idle wake-ups after the use (/s)', (r) => Object.fromEntries(NAMES.map((n) => [n, r.later[n].wakeups])), 1);
  for (const [i, r] of results.entries()) {
    const line = r.timeline.map((t) => NAMES.reduce((sum, name) => sum + t[name], 0).toFixed(0)).join(' ');
    console.log(`  run ${i + 1}, all three by minute (MB): ${line}`);
  }
}

const generated = !values.site;
const site = values.site ?? join(tmpdir(), `velk-bench-session-${process.pid}`);
if (generated || !existsSync(join(site, 'src/content/docs'))) makeDocsSite(site);
const notes = notesUnder(site, 'src/content/docs/en');
const binaries = [['velk', velkBinary], ...(values.baseline ? [['baseline', values.baseline]] : [])];
const results = Object.fromEntries(binaries.map(([label]) => [label, []]));
try {
  console.log(`site: ${site}, ${notesUnder(site, 'src/content/docs').length} notes`);
  for (let run = 0; run < Number(values.runs); run++) {
    // Alternate which goes first, so neither always meets a warmer disk cache.
    const order = run % 2 ? [...binaries].reverse() : binaries;
    for (const [label, binary] of order) {
      const result = await measure(binary, site, notes);
      results[label].push(result);
      const all = (figures) => NAMES.reduce((sum, name) => sum + figures[name], 0).toFixed(0);
      console.log(`run ${run + 1} ${label}: ${all(result.open)} MB at open, ${all(result.used)} MB after ${result.rounds} rounds`);
    }
  }
  for (const [label, binary] of binaries) report(`${label}: ${binary}`, results[label]);
} finally {
  if (generated) rmSync(site, { recursive: true, force: true });
}
