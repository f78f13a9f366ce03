#!/usr/bin/env node
// Replace dialog opened and closed again and again on a generated site: the resident memory of the native
// process and of the web process after each opening, once the notes are read and the dialog is closed. The
// native process must stay within 50 MB of its first opening; the web process is shown beside it.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/search/dialog_memory.mjs [--notes 10000] [--openings 20]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { childPids, Session, waitFor } from '../../tests/e2e/webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    notes: { type: 'string', default: '10000' },
    openings: { type: 'string', default: '20' },
    site: { type: 'string' },
    allowance: { type: 'string', default: '50' },
  },
});

const generated = !values.site;
const vault = values.site ?? mkdtempSync(join(tmpdir(), 'velk-bench-memory-'));
if (generated) execFileSync('python3', [join(here, '../vault/make_vault.py'), '--notes', values.notes, '--out', vault], { stdio: 'ignore' });

/** Resident memory of a process in MB, from /proc. */
function residentMb(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  return Number(/VmRSS:\s+(\d+) kB/.exec(status)[1]) / 1024;
}

/** The processes below `pid`, children first. */
function descendants(pid) {
  const children = childPids(pid);
  return [...children, ...children.flatMap(descendants)];
}

function commandName(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const resultsText = () => session.execute('return document.querySelector(".vk-replace-results")?.innerText ?? null');

const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${vault}`] });
let failed = false;
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path]'), { what: 'the file tree', timeout: 60000 });
  const web = await waitFor(() => descendants(session.velkPid).find((pid) => commandName(pid).startsWith('WebKitWebProces')), {
    what: 'the web process',
  });
  // Let the start's own work (index, site model, watcher) settle before the first figure.
  await sleep(3000);
  console.log(`site: ${vault}`);
  console.log(`before the first opening: native ${residentMb(session.velkPid).toFixed(0)} MB, web ${residentMb(web).toFixed(0)} MB`);
  console.log('opening  native MB  web MB  ready after');
  const native = [];
  for (let i = 1; i <= Number(values.openings); i++) {
    const opened = Date.now();
    await session.press('f', [Session.CONTROL, Session.SHIFT]);
    await waitFor(async () => (await resultsText())?.includes('Type a word'), { what: 'the notes read', timeout: 120000 });
    const ready = Date.now() - opened;
    await session.press(Session.ESCAPE);
    await waitFor(async () => (await resultsText()) === null, { what: 'the dialog closed' });
    // What the process holds once the answer is delivered and dropped, not its peak.
    await sleep(1000);
    native.push(residentMb(session.velkPid));
    console.log(`${String(i).padStart(7)}  ${native.at(-1).toFixed(0).padStart(9)}  ${residentMb(web).toFixed(0).padStart(6)}  ${ready} ms`);
  }
  const growth = Math.max(...native) - native[0];
  failed = growth > Number(values.allowance);
  console.log(`native process: at most ${growth.toFixed(0)} MB above the first opening (allowed ${values.allowance} MB): ${failed ? 'TOO MUCH' : 'flat'}`);
} finally {
  await session.stop();
  if (generated) rmSync(vault, { recursive: true, force: true });
}
process.exitCode = failed ? 1 : 0;
