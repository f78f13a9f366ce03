// An entry of a real Astro site in the editor: the folding commands (frontmatter, more, less) from the palette
// and the keyboard, the modified date stamped on save, and the tab's right-click menu.

import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterEach, test } from 'node:test';
import { openTreeNote } from './page.mjs';
import { runFromPalette } from './palette.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const ALT = '\uE00A';
const prefs = {
  settings: { settingsVersion: 2, hasOnboarded: true, defaultView: 'editor', devServerPolicy: 'manual', autosaveMs: 5000, stampModifiedOnSave: true },
};
const NOTE = '---\ntitle: First\nupdatedDate: 2020-01-01\n---\n\n# One\n\n- item\n  - child\n\n## Two\n\nLast line.\n';
const CONFIG = `import { defineCollection, z } from 'astro:content';
import { glob } from 'astro/loaders';
const blog = defineCollection({
  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),
  schema: z.object({ title: z.string(), updatedDate: z.coerce.date().optional() }),
});
export const collections = { blog };
`;

let session;
let folder;
afterEach(async () => {
  await session?.stop();
  session = undefined;
  if (folder) rmSync(folder, { recursive: true, force: true });
  folder = undefined;
});

const docText = () => session.execute('return document.querySelector(".cm-content").cmTile.view.state.doc.toString()');
const count = (css) => session.execute('return document.querySelectorAll(arguments[0]).length', [css]);

function today() {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
}

test('folding commands, the modified date stamped on save, and the tab menu', async () => {
  folder = mkdtempSync(join(tmpdir(), 'velk-entry-'));
  const site = writeAstroSite(join(folder, 'site'), 'entry', { 'src/content.config.ts': CONFIG, 'src/content/blog/first.md': NOTE });
  const note = join(site, 'src/content/blog/first.md');
  session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: ['--vault', site] });
  await openTreeNote(session, waitFor, 'blog/first.md');
  await waitFor(() => session.find('.vk-fm-panel'), { what: 'the properties panel' });

  // Fold frontmatter: its key folds the panel, the palette unfolds it.
  await session.execute('document.querySelector(".cm-content").focus()');
  await session.press('p', [Session.CONTROL, ALT]);
  await waitFor(() => session.find('.vk-fm-panel.vk-fm-collapsed'), { what: 'Ctrl+Alt+P to fold the panel' });
  await runFromPalette(session, 'fold front', 'Fold frontmatter');
  await waitFor(async () => !(await session.find('.vk-fm-panel.vk-fm-collapsed')), { what: 'the panel unfolded' });

  // Fold more closes the deepest level first (the list item and the subsection), then the top heading, which
  // hides them; fold less opens the outermost level again, then the next.
  const state = async () => [await count('.cm-foldPlaceholder'), await docTextShown('Two'), await docTextShown('Last line.')];
  await runFromPalette(session, 'fold more', 'Fold more');
  await waitFor(async () => String(await state()) === String([2, true, false]), { what: 'the deepest level folded' });
  await runFromPalette(session, 'fold more', 'Fold more');
  await waitFor(async () => String(await state()) === String([1, false, false]), { what: 'the top heading folded' });
  await runFromPalette(session, 'fold less', 'Fold less');
  await waitFor(async () => String(await state()) === String([2, true, false]), { what: 'the top heading open again' });
  await runFromPalette(session, 'fold less', 'Fold less');
  await waitFor(async () => String(await state()) === String([0, true, true]), { what: 'everything open' });

  // Saving stamps today into the collection's modified field, before the write, as an edit that can be undone.
  await session.execute('const v = document.querySelector(".cm-content").cmTile.view; v.focus(); v.dispatch({ selection: { anchor: v.state.doc.length } });');
  await session.press('Added.');
  await session.press('s', [Session.CONTROL]);
  await waitFor(() => readFileSync(note, 'utf8').includes('Added.'), { what: 'the save' });
  const saved = readFileSync(note, 'utf8');
  assert.equal(saved, NOTE.replace('2020-01-01', today()) + 'Added.');
  assert.equal(await docText(), saved);
  await session.press('z', [Session.CONTROL]);
  await waitFor(async () => (await docText()) === `${NOTE}Added.`, { what: 'one undo to take the stamp back' });

  // The tab's menu: Rename for a Markdown entry, and Move to Trash last, marked dangerous.
  await session.execute(`const el = document.querySelector('.vk-tab.vk-active'); const box = el.getBoundingClientRect();
    el.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: box.left + 10, clientY: box.top + 5, button: 2 }));`);
  await waitFor(() => session.find('.vk-menu'), { what: 'the tab menu' });
  const items = await session.execute(`return [...document.querySelectorAll('.vk-menu-item')].map((b) => [b.textContent.trim(), b.classList.contains('vk-danger')])`);
  assert.deepEqual(items, [
    ['Show in file tree', false], ['Rename', false], ['Copy relative path', false], ['Copy absolute path', false],
    ['Reveal in file manager', false], ['Close', false], ['Close others', false], ['Move to Trash', true],
  ]);
  screenshot('tab-menu');
  await session.execute(`[...document.querySelectorAll('.vk-menu-item')].find((b) => b.textContent.trim() === 'Rename').click()`);
  await waitFor(async () => (await session.execute(`return document.querySelector('#vk-prompt-title')?.textContent ?? ''`)) === 'Rename slug', {
    what: 'the rename prompt',
  });
  await session.press(Session.ESCAPE);
});

/** Whether a line holding `text` is drawn (not hidden in a fold). */
function docTextShown(text) {
  return session.execute(`return [...document.querySelectorAll('.cm-content .cm-line')].some((l) => l.textContent.includes(arguments[0]))`, [text]);
}
