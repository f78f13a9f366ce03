#!/usr/bin/env node
// Typing with the note services at work: time per keystroke at the end of a 1 MB note whose prose has
// misspelled words, links to the site's pages (some of them missing) and links to its headings, with spell
// check, link checks and link completion on. The typed text opens "[[" completions as it goes. Same measure
// as the editor's typing benchmark: key event to just after the next painted frame.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/links/typing.mjs [--keys 200] [--size 1048576]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { printTimes, timeKeystrokes } from '../editor/keystrokes.mjs';

const { values } = parseArgs({
  options: { keys: { type: 'string', default: '200' }, size: { type: 'string', default: String(1 << 20) }, posts: { type: 'string', default: '500' } },
});
const keys = Number(values.keys);
const size = Number(values.size);
const posts = Number(values.posts);

/** About `bytes` of prose with misspellings, page links (every fifth one to a missing page) and anchor links. */
function linkedNote(bytes) {
  const sections = [];
  let total = 0;
  for (let n = 1; total < bytes; n++) {
    const post = n % 5 === 0 ? `missing-${n}` : `post-${n % posts}`;
    const section = [
      `## Section ${n}`,
      '',
      `Paragraph ${n} talks about teh site and recieve its [post](/posts/${post}/) before going back to [the start](#section-${Math.max(1, n - 1)}).`,
      `Some wierd speling sits here too, next to a [[Post ${n % posts}]] wikilink and an [outside page](https://example.com/${n}).`,
      '',
      `- a bullet about [another post](/posts/post-${(n * 7) % posts}/)`,
      '',
    ].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Linked note\n---\n\n# Linked note\n\n${sections.join('\n')}\nThe end `;
}

const site = mkdtempSync(join(tmpdir(), 'velk-bench-links-'));
mkdirSync(join(site, 'posts'));
mkdirSync(join(site, 'notes'));
for (let i = 0; i < posts; i++) writeFileSync(join(site, `posts/post-${i}.md`), `---\ntitle: Post ${i}\n---\nPost number ${i}.\n`);
writeFileSync(join(site, 'notes/long.md'), linkedNote(size));
const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, spellcheck: true } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${site}`] });
try {
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="notes/long.md"]'), { what: 'the tree row', timeout: 20000 });
  await session.click('[data-path="notes/long.md"]');
  await waitFor(() => session.execute('return !!document.querySelector(".cm-content .cm-line")'), { what: 'the editor' });
  await session.execute(`
    window.__completions = 0;
    new MutationObserver(() => {
      if (document.querySelector('.cm-tooltip-autocomplete') && !window.__completionOpen) window.__completions++;
      window.__completionOpen = !!document.querySelector('.cm-tooltip-autocomplete');
    }).observe(document.body, { childList: true, subtree: true });`);
  const times = await timeKeystrokes(session, keys, 'see [[post 1 and teh ');
  // The checks run after a pause in typing; wait for them so the counts show they were on.
  await new Promise((resolve) => setTimeout(resolve, 1500));
  const seen = await session.execute(`return {
    length: document.querySelector('.cm-content').cmTile?.view?.state.doc.length ?? null,
    misspelled: document.querySelectorAll('.cm-content .vk-misspelled').length,
    broken: document.querySelectorAll('.cm-content .cm-vk-broken-link').length,
    completions: window.__completions,
  }`);
  console.log(`note: ${(size / 1048576).toFixed(2)} MB${seen.length ? `, ${seen.length} characters` : ''}; site: ${posts} posts`);
  console.log(`visible after typing: ${seen.misspelled} misspelled words, ${seen.broken} broken links; completion lists opened: ${seen.completions}`);
  printTimes(times);
} finally {
  await session.stop();
  rmSync(site, { recursive: true, force: true });
}
