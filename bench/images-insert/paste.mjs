// Paste-to-link and drop-to-link time of a 12-megapixel photo in the real app, beside ImageMagick shrinking
// the same file the same way. Needs xclip and ImageMagick. RUNS (default 3) drops and convert runs,
// PASTES (default 3) pastes.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { waitForReveal } from '../../tests/e2e/page.mjs';

const runs = Number(process.env.RUNS ?? 3);
const work = mkdtempSync(join(tmpdir(), 'velk-bench-images-'));
const content = join(work, 'site/src/content');
mkdirSync(join(content, 'blog'), { recursive: true });
writeFileSync(join(work, 'site/package.json'), JSON.stringify({ name: 'b', private: true, dependencies: { astro: '5.18.2' } }));
writeFileSync(join(content, 'blog/hello.md'), '---\ntitle: Hello\n---\n\nPhotos.\n');

const photo = join(work, 'photo.jpg');
console.log('making a 4000 x 3000 photo...');
execFileSync('convert', ['-size', '4000x3000', 'plasma:fractal', '-blur', '0x1', '-quality', '92', photo]);
const median = (times) => [...times].sort((a, b) => a - b)[Math.floor(times.length / 2)];
const report = (label, times) => times.length > 0 && console.log(`${label}: median ${median(times).toFixed(0)} ms (${times.map((t) => t.toFixed(0)).join(', ')})`);

const convertTimes = [];
for (let i = 0; i < runs; i++) {
  const start = performance.now();
  execFileSync('convert', [photo, '-resize', '2400x', '-quality', '85', join(work, `convert-${i}.jpg`)]);
  convertTimes.push(performance.now() - start);
}

const prefs = { settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', askAltText: false } };
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: [`--vault=${content}`] });
// A brought-in image reports itself in the status bar once its link is in the entry ("Image saved ...",
// "Image added ..."); the report of the run before is let go first.
const statusText = () => session.execute(`return document.querySelector('.vk-status-text')?.textContent ?? ''`);
const quiet = () => waitFor(async () => (await statusText()) === '', { timeout: 20000, interval: 50, what: 'an empty status bar' });
const reported = () => waitFor(async () => /^Image (saved|added)/.test(await statusText()), { timeout: 120000, interval: 20, what: 'the image linked' });
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="blog/hello.md"]'), { timeout: 20000, what: 'the tree' });
  await session.click('[data-path="blog/hello.md"]');
  await waitFor(() => session.execute(`return (document.querySelector('.cm-content')?.textContent ?? '').includes('Photos.')`), { what: 'the entry' });
  await session.click('.cm-content');

  const dropTimes = [];
  for (let i = 0; i < runs; i++) {
    await quiet();
    const at = await session.execute(`const r = document.querySelector('.cm-content').getBoundingClientRect(); return { x: r.left + 40, y: Math.min(r.bottom, innerHeight - 40) - 5 };`);
    const start = performance.now();
    await session.execute(`window.__velkReceive(JSON.stringify({ event: 'files-dropped', payload: { paths: [arguments[0]], x: arguments[1], y: arguments[2] } }))`, [photo, at.x, at.y]);
    await reported();
    dropTimes.push(performance.now() - start);
  }

  // PASTES pastes (default 3), after the drops.
  const pasteTimes = [];
  for (let i = 0; i < Number(process.env.PASTES ?? 3); i++) {
    const clip = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/jpeg', '-i', photo], { stdio: 'ignore' });
    await new Promise((resolve) => setTimeout(resolve, 800));
    await quiet();
    await session.press('\uE010', [Session.CONTROL]);
    const start = performance.now();
    await session.press('v', [Session.CONTROL]);
    await reported();
    pasteTimes.push(performance.now() - start);
    clip.kill();
  }

  console.log(`runs: ${runs}, photo 4000 x 3000 JPEG, stored 2400 wide`);
  report('paste to link (clipboard image, shrunk on the canvas)', pasteTimes);
  report('drop to link (import, shrink, overwrite)', dropTimes);
  report('convert -resize 2400x -quality 85', convertTimes);
} finally {
  await session.stop();
  rmSync(work, { recursive: true, force: true });
}
