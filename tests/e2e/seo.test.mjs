// The SEO view of the right panel in a real window over an Astro site: the entry's score and findings show, and
// follow the entry as it is typed into.

import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { openTreeNote } from './page.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const prefs = { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } }) };

const POST = [
  '---',
  'title: Hello',
  'description: A short note.',
  '---',
  '',
  '# Hello',
  '',
  'A few words about the site and its pages.',
  '',
  '![](IMG_0042.jpg)',
  '',
].join('\n');

let site;
let session;

before(() => {
  site = writeAstroSite(mkdtempSync(join(tmpdir(), 'velk-seo-')), 'seo', { 'src/content/blog/hello.md': POST });
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

/** The score the ring reads, the band counts line, and the label and detail of each check shown. */
const seoView = () => session.execute(`
  const pane = document.querySelector('[data-pane="seo"]');
  if (!pane?.querySelector('.seo-ring')) return null;
  const score = Number(/SEO score (\\d+) of 100/.exec(pane.querySelector('.seo-ring').getAttribute('aria-label'))?.[1]);
  const checks = [...pane.querySelectorAll('.seo-check')].map((li) =>
    li.querySelector('.seo-label').textContent + ': ' + li.querySelector('.seo-detail').textContent);
  return { score, counts: pane.querySelector('.seo-counts').textContent, checks };`);

test('the SEO view scores the open entry and follows it as it changes', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${join(site, 'src/content')}`] });
  await openTreeNote(session, waitFor, 'blog/hello.md');
  await session.click('[aria-label="Show right panel"]');
  await waitFor(() => session.find('.vk-right'), { what: 'the right panel' });
  await session.click('.vk-right-tab[aria-label="SEO"]');

  const first = await waitFor(seoView, { what: 'the SEO score' });
  assert.ok(first.score >= 40 && first.score < 80, `a note this thin needs work or attention, scored ${first.score}`);
  assert.equal(first.counts, '1 failing · 4 warnings');
  // Failures and warnings are open; each names what it found in the note.
  assert.ok(first.checks.includes('Image alt text: 1 of 1 image missing alt text: IMG_0042.jpg.'), first.checks.join('\n'));
  assert.ok(first.checks.some((c) => /^Title: Title too short: \d+ characters/.test(c)), first.checks.join('\n'));
  const words = (view) => Number(view.checks.map((c) => /^Content length: Content too short: (\d+) words\./.exec(c)?.[1]).find(Boolean));
  assert.ok(words(first) > 0, first.checks.join('\n'));
  assert.ok(!first.checks.some((c) => c.startsWith('Naked links:')), 'passed checks start closed');
  screenshot('seo-panel');

  // A bare address typed at the end of the note is found while the tab stays open.
  await session.execute(`document.querySelector('.cm-content').focus();`);
  await session.press('\uE010', [Session.CONTROL]); // Ctrl+End
  await session.press('See https://example.com/docs for more.');
  const second = await waitFor(async () => {
    const view = await seoView();
    return view?.checks.some((c) => c.startsWith('Naked links:')) && words(view) > words(first) ? view : null;
  }, { what: 'the audit to follow the typing' });
  assert.ok(second.checks.includes('Naked links: 1 bare URL found. Convert to [link text](url) format.'), second.checks.join('\n'));
  assert.equal(second.counts, '1 failing · 5 warnings');
  assert.notEqual(second.score, first.score, 'the ring shows the new score');
  screenshot('seo-panel-changed');
});
