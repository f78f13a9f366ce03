#!/usr/bin/env node
// Typing with real key events: keys go to the app's X window through xdotool at a steady rate (50 a second
// by default), the way a keyboard sends them, at the end of a small note (the baseline), a 1 MB note and a
// 20 MB note of mixed Markdown. Each key's lag runs from the moment the X server holds it to the moment the
// editor's document has it; after the last key it times the autosave's write call, the core's answer and when the
// file on disk first holds every typed key.
// Each run starts the app afresh for every note; the figures are per run, then the medians over the runs.
//
//   VELK_BIN=build/velk xvfb-run -a node bench/keys/real-keys.mjs [--runs 3] [--keys 300] [--cps 50]
//     [--sizes 4096,1048576,20971520] [--settle 3000]
// --settle is how long after opening the note the typing starts: a short one types into a long note while its
// first parse still runs, a long one types into a note the editor has fully read.
import { spawn } from 'node:child_process';
import { closeSync, fstatSync, mkdirSync, mkdtempSync, openSync, readSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { mixedNote, percentile, quietBus } from '../editor/keystrokes.mjs';

const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '3' },
    keys: { type: 'string', default: '300' },
    cps: { type: 'string', default: '50' },
    sizes: { type: 'string', default: `4096,${1 << 20},${20 << 20}` },
    settle: { type: 'string', default: '3000' },
  },
});
const runs = Number(values.runs);
const keys = Number(values.keys);
const interval = 1000 / Number(values.cps);
const sizes = values.sizes.split(',').map(Number);
const settle = Number(values.settle);
const LETTERS = 'the quick brown fox jumps over the lazy dog ';
/** How long the keys that are still queued may take to arrive once the last one is sent. */
const CATCH_UP_MS = 180_000;
/** How long after the last key the autosave is waited for. */
const SAVE_WAIT_MS = 60_000;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
/** Wall-clock milliseconds with a fraction, the same clock the page reads as timeOrigin + now(). */
const now = () => performance.timeOrigin + performance.now();

/** One xdotool reading commands from a pipe. After each key it asks for the pointer's place: the answer
 * comes once the X server has handled the key, which is the moment the key counts as sent. */
function keyboard() {
  const child = spawn('xdotool', ['-'], { stdio: ['pipe', 'pipe', 'inherit'] });
  const lines = createInterface({ input: child.stdout });
  const waiting = [];
  lines.on('line', () => waiting.shift()?.(now()));
  return {
    /** Sends `command` and resolves with the time the server had it. */
    send(command) {
      return new Promise((resolve) => {
        waiting.push(resolve);
        child.stdin.write(`${command}\ngetmouselocation\n`);
      });
    },
    close() {
      child.stdin.end();
    },
  };
}

const keyName = (c) => (c === ' ' ? 'space' : c);

// Installed in the page: the time and length of each document change, and the write and recovery calls
// (through the bridge or the app's scheme) with the time each went out and was answered.
const HOOKS = `
  const view = document.querySelector('.cm-content').cmTile.view;
  const clock = () => performance.timeOrigin + performance.now();
  const record = window.__keys = { changes: [], calls: {} };
  const update = view.update.bind(view);
  view.update = (transactions) => {
    const before = view.state.doc.length;
    update(transactions);
    if (view.state.doc.length !== before) record.changes.push([clock(), view.state.doc.length]);
  };
  const post = window.postMessage.bind(window);
  window.postMessage = (message, ...rest) => {
    const head = typeof message?.text === 'string' ? message.text.slice(0, 120) : '';
    const found = /^\\{"id":(\\d+),"cmd":"(write_note|write_note_change|save_recovery_data)"/.exec(head);
    if (found) record.calls[found[1]] = { cmd: found[2], sent: clock() };
    return post(message, ...rest);
  };
  // The writes of a note's text go as the body of a request to the app's scheme.
  const fetch = window.fetch.bind(window);
  let fetches = 0;
  window.fetch = (url, init) => {
    const found = typeof url === 'string' && ['write_note_change', 'write_note', 'save_recovery_data'].find((cmd) => url.startsWith('/_bytes/' + cmd + '?'));
    if (!found) return fetch(url, init);
    const call = (record.calls['fetch-' + ++fetches] = { cmd: found, sent: clock() });
    return fetch(url, init).then((answer) => ((call.answered = clock()), answer));
  };
  const receive = window.__velkReceive;
  window.__velkReceive = (text) => {
    const found = /^\\{"id":(\\d+)/.exec(text);
    const call = found && record.calls[found[1]];
    if (call && call.answered === undefined) call.answered = clock();
    return receive(text);
  };
  return view.state.doc.length;`;

/** Types into the note at `size` bytes in a fresh app; answers the per-key lags and the autosave times. */
async function typeInto(size) {
  const site = mkdtempSync(join(tmpdir(), 'velk-bench-keys-'));
  mkdirSync(join(site, 'notes'));
  const file = join(site, 'notes/note.md');
  writeFileSync(file, mixedNote(size));
  const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
  const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] });
  const typist = keyboard();
  try {
    await waitForReveal(session, waitFor);
    await waitFor(() => session.find('[data-path="notes/note.md"]'), { what: 'the tree row', timeout: 20000 });
    await session.click('[data-path="notes/note.md"]');
    await waitFor(() => session.execute('return !!document.querySelector(".cm-content .cm-line")'), { what: 'the editor', timeout: 120000 });
    // The X focus on the app's window, the caret at the end, and a moment for the opening work to settle.
    const window = (await run('xdotool', ['search', '--sync', '--onlyvisible', '--pid', String(session.velkPid)])).trim().split('\n')[0];
    await run('xdotool', ['windowfocus', '--sync', window]);
    await session.press('\uE010', [Session.CONTROL]);
    await sleep(settle);
    const start = await session.execute(HOOKS);
    const sent = [];
    const begin = now();
    for (let i = 0; i < keys; i++) {
      const due = begin + i * interval;
      if (due > now()) await sleep(due - now());
      sent.push(await typist.send(`key ${keyName(LETTERS[i % LETTERS.length])}`));
    }
    const last = sent[sent.length - 1];
    const arrived = () => session.execute('const c = window.__keys.changes; return c.length ? c[c.length - 1][1] : 0;');
    await waitFor(async () => (await arrived()) >= start + keys, { timeout: CATCH_UP_MS, interval: 200, what: 'the keys' }).catch(() => {});
    const typed = await session.execute('return window.__keys.changes.at(-1)?.[0] ?? 0');
    const saved = () => session.execute(
      'return Object.values(window.__keys.calls).find((c) => c.cmd.startsWith("write_note") && c.sent >= arguments[0] && c.answered) ?? null', [typed]);
    const save = await waitFor(saved, { timeout: SAVE_WAIT_MS, interval: 50, what: 'the autosave' }).catch(() => null);
    // A save that began before the last key arrived may go out after it: the typing is safe once the file ends
    // with every typed key.
    const expected = Array.from({ length: keys }, (_, i) => LETTERS[i % LETTERS.length]).join('');
    const onDisk = await waitFor(() => (endsWith(file, expected) ? now() : null), { timeout: SAVE_WAIT_MS, interval: 50, what: 'the text on disk' })
      .catch(() => null);
    const record = await session.execute('return window.__keys');
    const lags = [];
    let next = 0;
    for (let i = 0; i < keys; i++) {
      while (next < record.changes.length && record.changes[next][1] < start + i + 1) next++;
      if (next < record.changes.length) lags.push(record.changes[next][0] - sent[i]);
    }
    const recoveries = Object.values(record.calls).filter((c) => c.cmd === 'save_recovery_data' && c.sent >= sent[0] && c.sent <= typed).length;
    return {
      lags: lags.sort((a, b) => a - b),
      missing: keys - lags.length,
      sending: last - sent[0],
      catchUp: typed - last,
      saveCall: save ? save.sent - last : null,
      saveDone: save ? save.answered - last : null,
      recoveries,
      onDisk: onDisk === null ? null : onDisk - last,
      written: onDisk !== null,
    };
  } finally {
    typist.close();
    await session.stop();
    rmSync(site, { recursive: true, force: true });
  }
}

/** Whether the file's last bytes are `text` (ASCII), read without reading the whole file. */
function endsWith(file, text) {
  const fd = openSync(file, 'r');
  try {
    const size = fstatSync(fd).size;
    const tail = Buffer.alloc(Math.min(size, text.length));
    readSync(fd, tail, 0, tail.length, size - tail.length);
    return tail.toString('latin1') === text;
  } finally {
    closeSync(fd);
  }
}

function run(command, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(command, args, { stdio: ['ignore', 'pipe', 'inherit'] });
    let out = '';
    child.stdout.on('data', (chunk) => (out += chunk));
    child.on('exit', (code) => (code === 0 ? resolve(out) : reject(new Error(`${command} ${args.join(' ')} failed`))));
  });
}

const median = (list) => {
  const known = list.filter((v) => v !== null).sort((a, b) => a - b);
  return known.length ? percentile(known, 50) : null;
};
const ms = (v) => (v === null || v === undefined ? 'none' : `${v.toFixed(0)} ms`);
const label = (size) => (size >= 1 << 20 ? `${(size / (1 << 20)).toFixed(0)} MB` : `${(size / 1024).toFixed(0)} KB`);

const bus = await quietBus();
process.env.DBUS_SESSION_BUS_ADDRESS = bus.address;
const results = new Map(sizes.map((size) => [size, []]));
try {
  console.log(`${keys} keys at ${(1000 / interval).toFixed(0)} a second, ${runs} runs; lag from key to document`);
  for (let r = 1; r <= runs; r++) {
    for (const size of sizes) {
      const result = await typeInto(size);
      results.get(size).push(result);
      const { lags } = result;
      console.log(
        `run ${r} ${label(size).padStart(6)}: median ${ms(percentile(lags, 50))}, p95 ${ms(percentile(lags, 95))}, max ${ms(lags.at(-1))}` +
          `${result.missing ? `, ${result.missing} keys never arrived` : ''}; sent in ${ms(result.sending)}, caught up ${ms(result.catchUp)} after;` +
          ` autosave called ${ms(result.saveCall)}, answered ${ms(result.saveDone)}, every key on disk ${ms(result.onDisk)} after the last key;` +
          ` ${result.recoveries} recovery copies while typing${result.written ? '' : '; the file on disk lacks the typed text'}`,
      );
    }
  }
  console.log('medians over the runs:');
  for (const size of sizes) {
    const list = results.get(size);
    const of = (pick) => ms(median(list.map(pick)));
    console.log(
      `${label(size).padStart(6)}: lag median ${of((r) => percentile(r.lags, 50))}, p95 ${of((r) => percentile(r.lags, 95))}, max ${of((r) => r.lags.at(-1))};` +
        ` autosave called ${of((r) => r.saveCall)}, answered ${of((r) => r.saveDone)}, every key on disk ${of((r) => r.onDisk)} after the last key`,
    );
  }
} finally {
  bus.stop();
}
