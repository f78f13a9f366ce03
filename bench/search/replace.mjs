#!/usr/bin/env node
// Replace dialog on a generated 10,000-note vault: from the last keystroke in the find field to the painted
// match list, for a word and for a regular expression, with the longest stretch the page's main thread went
// without running a task meanwhile; beside `rg --count-matches` over the same notes in the same run. The two
// totals must agree (the dialog is case-insensitive and includes frontmatter, as `rg -i` over the files).
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/search/replace.mjs [--notes 10000]
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const { values } = parseArgs({
  options: { notes: { type: 'string', default: '10000' }, word: { type: 'string', default: 'lantern' }, regex: { type: 'string', default: 'c[a-z]+er\\b' } },
});

const vault = mkdtempSync(join(tmpdir(), 'velk-bench-replace-'));
execFileSync('python3', [join(here, '../vault/make_vault.py'), '--notes', values.notes, '--out', vault], { stdio: 'ignore' });

/** `rg --count-matches` over the vault's notes: the total and the time it took. */
function ripgrep(pattern, fixed) {
  const start = process.hrtime.bigint();
  const run = spawnSync('rg', ['--count-matches', '--no-filename', '-i', ...(fixed ? ['-F'] : []), '-g', '*.md', '-g', '*.mdx', '-g', '*.markdown', '--', pattern, vault], {
    encoding: 'utf8',
    maxBuffer: 64 << 20,
  });
  const ms = Number(process.hrtime.bigint() - start) / 1e6;
  if (run.status !== 0 && run.status !== 1) throw new Error(run.stderr);
  return { total: run.stdout.split('\n').filter(Boolean).reduce((n, line) => n + Number(line), 0), ms };
}

const countText = () => session.execute('return document.querySelector(".vk-replace-count")?.textContent.trim() ?? ""');

/** Types `text` into the find field and answers the time from its last key event to the painted list, and the
 * longest gap between two runs of a 4 ms timer meanwhile. */
async function timeFind(text) {
  await session.execute(`
    const input = document.querySelector('.vk-replace-fields input');
    window.__find = { last: 0, painted: 0, gap: 0, listed: 0, done: false };
    input.addEventListener('keydown', (event) => (window.__find.last = event.timeStamp), true);
    let previous = performance.now();
    const beat = () => {
      const now = performance.now();
      window.__find.gap = Math.max(window.__find.gap, now - previous);
      previous = now;
      if (!window.__find.done) setTimeout(beat, 4);
    };
    setTimeout(beat, 4);
    const shown = () => document.querySelector('.vk-replace-count')?.textContent.trim() && document.querySelector('.vk-match-row');
    new MutationObserver((_, observer) => {
      if (!window.__find.last || !shown()) return;
      observer.disconnect();
      requestAnimationFrame(() => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          window.__find.painted = performance.now();
          window.__find.gapPainted = window.__find.gap;
        };
        channel.port2.postMessage(null);
      });
    }).observe(document.querySelector('.vk-replace-dialog'), { childList: true, subtree: true, characterData: true });`);
  await session.press(text);
  await waitFor(() => session.execute('return window.__find.painted > 0'), { what: `the matches of ${text}`, timeout: 60000 });
  const count = await countText();
  // The file groups past the first are drawn in slices afterwards: wait for the last, still timing pauses.
  const files = Number(/in ([\d,]+) file/.exec(count)?.[1].replace(/,/g, '') ?? 0);
  await waitFor(() => session.execute('return document.querySelectorAll(".vk-replace-file").length >= arguments[0]', [files]), {
    what: 'every file listed', timeout: 120000,
  });
  const found = await session.execute(`window.__find.done = true; window.__find.listed = performance.now(); return window.__find`);
  return { ms: found.painted - found.last, gap: found.gapPainted, listedMs: found.listed - found.last, gapAll: found.gap, count };
}

/** Empties the find field and waits for the dialog to show no matches. */
async function clearFind() {
  await session.press('a', [Session.CONTROL]);
  await session.press('\uE003');
  await waitFor(async () => (await countText()) === '', { what: 'the matches cleared' });
}

function report(kind, pattern, dialog, rg) {
  const total = Number(/^([\d,]+) match/.exec(dialog.count)?.[1].replace(/,/g, '') ?? NaN);
  console.log(`${kind} ${JSON.stringify(pattern)}: ${dialog.count}`);
  console.log(`  last keystroke to painted match list: ${dialog.ms.toFixed(0)} ms (150 ms of it the typing pause)`);
  console.log(`  longest main-thread pause meanwhile: ${dialog.gap.toFixed(0)} ms`);
  console.log(`  every file listed after ${dialog.listedMs.toFixed(0)} ms; longest pause until then: ${dialog.gapAll.toFixed(0)} ms`);
  console.log(`  rg --count-matches: ${rg.total} matches in ${rg.ms.toFixed(0)} ms; totals ${total === rg.total ? 'agree' : 'DIFFER'}`);
  return total === rg.total;
}

const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${vault}`] });
let agree = true;
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path]'), { what: 'the file tree', timeout: 60000 });
  const opened = Date.now();
  await session.press('f', [Session.CONTROL, Session.SHIFT]);
  await waitFor(() => session.execute('return document.querySelector(".vk-replace-results")?.innerText.includes("Type a word")'), {
    what: 'the notes read', timeout: 120000,
  });
  console.log(`notes: ${values.notes}; replace dialog ready after ${Date.now() - opened} ms`);

  agree = report('word', values.word, await timeFind(values.word), ripgrep(values.word, true)) && agree;
  await clearFind();
  await session.execute(`[...document.querySelectorAll('.vk-replace-options label')].find((l) => l.textContent.includes('Regular expression')).querySelector('input').click()`);
  agree = report('regular expression', values.regex, await timeFind(values.regex), ripgrep(values.regex, false)) && agree;
} finally {
  await session.stop();
  rmSync(vault, { recursive: true, force: true });
}
process.exitCode = agree ? 0 : 1;
