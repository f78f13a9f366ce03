#!/usr/bin/env node
// Site-wide find and replace on a documentation-sized site (2,600 notes, 18 MB, made by make_docs_site.py)
// and on a generated 10,000-note vault (bench/vault/make_vault.py), beside ripgrep in the same run:
//   - opening the replace dialog to "ready" (the first opening reads every note, later ones only what changed;
//     the field takes typing while they are read), and on the first opening, the word typed at once: the
//     opening key to its painted match list, the notes' reading included;
//   - the last keystroke in the find field to the painted match list, for a word and a regular expression,
//     with the longest stretch the page's main thread went without running a task meanwhile;
//   - search_notes through velk-cmd (a whole process, as the interface's search runs it) against `rg -i -c`.
// Every figure is the median of --runs runs; the dialog's totals must equal ripgrep's.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/search/replace.mjs [--runs 5] [--only docs|generated]
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: {
    runs: { type: 'string', default: '5' },
    only: { type: 'string' },
    'docs-site': { type: 'string' },
    'generated-site': { type: 'string' },
  },
});
const runs = Number(values.runs);
const velkCmd = process.env.VELK_CMD ?? resolve(dirname(process.env.VELK_BIN ?? 'build/velk'), 'velk-cmd');

const SITES = [
  {
    name: 'docs',
    label: 'documentation-sized site (2,600 notes, 18 MB)',
    given: values['docs-site'],
    make: (out) => execFileSync('python3', [join(here, 'make_docs_site.py'), '--out', out], { stdio: 'ignore' }),
    word: 'getStaticPaths',
    regex: 'define[A-Z][a-z]+',
    goal: 300,
  },
  {
    name: 'generated',
    label: 'generated vault (10,000 notes)',
    given: values['generated-site'],
    make: (out) => execFileSync('python3', [join(here, '../vault/make_vault.py'), '--notes', '10000', '--out', out], { stdio: 'ignore' }),
    word: 'lantern',
    regex: 'c[a-z]+er\\b',
    goal: 1000,
  },
].filter((site) => !values.only || values.only === site.name);

const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
const ms = (value) => `${value.toFixed(0)} ms`;

function timed(program, args) {
  const start = process.hrtime.bigint();
  const run = spawnSync(program, args, { encoding: 'utf8', maxBuffer: 256 << 20, env: { ...process.env, XDG_DATA_HOME: dataHome } });
  const took = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0 && !(program === 'rg' && run.status === 1)) throw new Error(`${program} failed: ${run.stderr}`);
  return { took, out: run.stdout };
}

const rgFiles = ['-g', '*.md', '-g', '*.mdx', '-g', '*.markdown'];

/** `rg --count-matches` over the site's notes: the total and the median time. */
function ripgrep(site, pattern, fixed) {
  const args = ['--no-config', '--count-matches', '--no-filename', '-i', ...(fixed ? ['-F'] : []), ...rgFiles, '--', pattern, site];
  const times = [];
  let total = 0;
  for (let i = 0; i <= runs; i++) {
    const { took, out } = timed('rg', args);
    if (i > 0) times.push(took);
    total = out.split('\n').filter(Boolean).reduce((n, line) => n + Number(line), 0);
  }
  return { total, ms: median(times) };
}

/** search_notes through velk-cmd (opening the site as the interface does) against `rg -i -c`, whole process
 * against whole process, alternating, each the median of the runs after a warm-up. */
function searchNotesBesideRg(site, word) {
  const velk = ['--grant', site, 'list_vault', JSON.stringify({ path: site }), 'search_notes', JSON.stringify({ vault: site, query: word, limit: 100 })];
  const rg = ['--no-config', '-i', '-c', ...rgFiles, '--', word, site];
  const ours = [];
  const theirs = [];
  for (let i = 0; i <= runs * 2; i++) {
    const a = timed(velkCmd, velk).took;
    const b = timed('rg', rg).took;
    if (i > 0) {
      ours.push(a);
      theirs.push(b);
    }
  }
  return { ours: median(ours), theirs: median(theirs) };
}

let session;
const dataHome = mkdtempSync(join(tmpdir(), 'velk-bench-replace-data-'));

const countText = () => session.execute('return document.querySelector(".vk-replace-count")?.textContent.trim() ?? ""');

/** Installs the page-side watch: the time of the last key event, the moment `done()` first holds in the dialog
 * followed by a painted frame, and the longest gap between runs of a 4 ms timer meanwhile. */
async function watch(done) {
  await session.execute(`
    window.__bench = { last: 0, painted: 0, gap: 0, finished: false };
    const bench = window.__bench;
    const onKey = (event) => (bench.last = event.timeStamp);
    window.addEventListener('keydown', onKey, true);
    let previous = performance.now();
    const beat = () => {
      const now = performance.now();
      bench.gap = Math.max(bench.gap, now - previous);
      previous = now;
      if (!bench.finished) setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
    const done = ${done};
    const check = (observer) => {
      if (!bench.last || !done()) return false;
      observer?.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          bench.painted = performance.now();
          bench.gapPainted = bench.gap;
          bench.finished = true;
          window.removeEventListener('keydown', onKey, true);
        };
        channel.port2.postMessage(null);
      });
      return true;
    };
    new MutationObserver((_, observer) => check(observer)).observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });`);
}

async function watched(what) {
  await waitFor(() => session.execute('return window.__bench.painted > 0'), { what, timeout: 120000 });
  const bench = await session.execute('return window.__bench');
  return { ms: bench.painted - bench.last, gap: bench.gapPainted, painted: bench.painted };
}

const READY = `() => document.querySelector('.vk-replace-results')?.innerText.includes('Type a word')`;

/** Opens the dialog: the time from the key to the painted "ready" prompt. */
async function openDialog() {
  await watch(READY);
  await session.press('f', [Session.CONTROL, Session.SHIFT]);
  return watched('the notes read');
}

async function closeDialog() {
  await session.press(Session.ESCAPE);
  await waitFor(async () => (await session.find('.vk-replace-dialog')) === null, { what: 'the dialog closed' });
}

/** Types `text` into the empty find field: the time from its last key to the painted list of its matches. */
async function timeFind(text) {
  const shown = `() => {
    const results = document.querySelector('.vk-replace-results');
    const count = document.querySelector('.vk-replace-count')?.textContent ?? '';
    return results?.getAttribute('aria-busy') !== 'true' && /match/.test(count) && document.querySelector('.vk-match-row');
  }`;
  await watch(shown);
  await session.press(text);
  const timing = await watched(`the matches of ${text}`);
  return { ...timing, count: await countText() };
}

async function clearFind() {
  await session.press('a', [Session.CONTROL]);
  await session.press('\uE003');
  await waitFor(async () => (await countText()) === '' && (await session.execute(`return (${READY})()`)), { what: 'the matches cleared' });
}

function totalOf(count) {
  return Number(/^([\d,]+) match/.exec(count)?.[1].replace(/,/g, '') ?? NaN);
}

let agree = true;
const rows = [];
for (const site of SITES) {
  const folder = site.given ?? mkdtempSync(join(tmpdir(), `velk-bench-${site.name}-`));
  if (!site.given || !existsSync(join(folder))) site.make(folder);
  const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
  session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${folder}`] });
  try {
    await waitForReveal(session, waitFor);
    await waitFor(() => session.find('[data-path]'), { what: 'the file tree', timeout: 60000 });
    console.log(`\n${site.label}: ${folder}; median of ${runs} runs`);

    const first = await openDialog();
    const opened = await session.execute('return window.__bench.last');
    const firstFind = await timeFind(site.word);
    const firstList = firstFind.painted - opened;
    await clearFind();
    await closeDialog();
    const later = [];
    for (let i = 0; i < runs; i++) {
      later.push((await openDialog()).ms);
      if (i < runs - 1) await closeDialog();
    }
    console.log(`  dialog ready: first opening ${ms(first.ms)} (longest pause ${ms(first.gap)}), later openings ${ms(median(later))}`);
    rows.push([site.name, 'open to ready, first opening', first.ms, site.name === 'docs' ? 300 : null]);
    rows.push([site.name, 'open to ready, later openings', median(later), site.name === 'docs' ? 300 : null]);
    console.log(`  first opening, the word typed at once: opening key to painted list ${ms(firstList)} (${firstFind.count})`);
    rows.push([site.name, 'first opening, key to first list', firstList, null]);

    for (const [kind, pattern, fixed] of [['word', site.word, true], ['regular expression', site.regex, false]]) {
      if (!fixed) {
        await session.execute(`[...document.querySelectorAll('.vk-replace-options label')].find((l) => l.textContent.includes('Regular expression')).querySelector('input').click()`);
      }
      const times = [];
      const gaps = [];
      let count = '';
      for (let i = 0; i <= runs; i++) {
        const timing = await timeFind(pattern);
        count = timing.count;
        if (i > 0) {
          times.push(timing.ms);
          gaps.push(timing.gap);
        }
        await clearFind();
      }
      const rg = ripgrep(folder, pattern, fixed);
      const same = totalOf(count) === rg.total;
      agree &&= same;
      console.log(`  ${kind} ${JSON.stringify(pattern)}: ${count}`);
      console.log(`    last keystroke to painted list: ${ms(median(times))} (150 ms of it the typing pause); longest main-thread pause ${ms(median(gaps))}`);
      console.log(`    rg --count-matches: ${rg.total} matches in ${ms(rg.ms)}; totals ${same ? 'agree' : 'DIFFER'}`);
      rows.push([site.name, `keystroke to painted, ${kind}`, median(times), site.goal]);
      rows.push([site.name, `  rg --count-matches, ${kind}`, rg.ms, null]);
    }
  } finally {
    await session.stop();
  }
  const search = searchNotesBesideRg(folder, site.word);
  console.log(`  velk-cmd search_notes ${JSON.stringify(site.word)}: ${ms(search.ours)}; rg -i -c: ${ms(search.theirs)}; ratio ${(search.ours / search.theirs).toFixed(2)}x`);
  rows.push([site.name, 'velk-cmd search_notes / rg -i -c', search.ours / search.theirs, site.name === 'docs' ? 1.5 : null]);
  if (!site.given) rmSync(folder, { recursive: true, force: true });
}
rmSync(dataHome, { recursive: true, force: true });

console.log('\nsite       measure                                   median     goal');
for (const [name, what, value, goal] of rows) {
  const ratio = what.includes('/');
  const shown = ratio ? `${value.toFixed(2)}x` : ms(value);
  const goalText = goal === null ? '' : ratio ? `<= ${goal}x` : `<= ${goal} ms`;
  const met = goal === null ? '' : value <= goal ? 'met' : 'MISSED';
  console.log(`${name.padEnd(10)} ${what.padEnd(41)} ${shown.padStart(8)}   ${goalText} ${met}`);
}
process.exitCode = agree ? 0 : 1;
