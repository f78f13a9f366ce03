// A photo picked in the desktop's file chooser, driven as a person would with the keyboard (xdotool), goes
// through the insert-image dialog into the site beside the entry and is linked in the entry on disk. The whole
// path is typed into the chooser's location field, so nothing waits on the chooser's own folder loading or
// completion popup; that its image filter lets an upper-case ".JPG" through is the filter rule's own test.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { caretToEnd, openTreeNote } from './page.mjs';
import { runFromPalette } from './palette.mjs';
import { screenshot } from './shots.mjs';
import { writeAstroSite } from './site-files.mjs';
import { Session, waitFor } from './webdriver.mjs';

const CHOOSER_TITLE = 'Choose image file';

let site;
let blog;
let pictures;
let photo;
let session;

const note = () => readFileSync(join(blog, 'hello.md'), 'utf8');

/** Runs xdotool; a call that hangs on a wedged X server fails instead of stalling the run. */
const xdotool = (...args) => execFileSync('xdotool', args, { encoding: 'utf8', timeout: 30000 }).trim();

/** The chooser's X window, or null while it is not shown. */
function chooserWindow() {
  try {
    return xdotool('search', '--onlyvisible', '--name', CHOOSER_TITLE).split('\n')[0] || null;
  } catch {
    return null; // xdotool answers "not found" with a failing exit status
  }
}

/** The X window `id` as PNG bytes. The chooser is taken as its own window: Xvfb gives its area on the root
 * window as black. */
function grab(id) {
  const dump = execFileSync('xwd', ['-silent', '-id', id], { maxBuffer: 64 << 20, timeout: 30000 });
  return execFileSync('convert', ['xwd:-', 'png:-'], { input: dump, maxBuffer: 64 << 20, timeout: 30000 });
}

/** Saves window `id` in a new temporary folder and says where, so a chooser that stays open in CI can be
 * seen afterwards: what its location field holds, and whether it still shows the files' list. */
function keepPicture(id) {
  try {
    const path = join(mkdtempSync(join(tmpdir(), 'velk-chooser-failure-')), 'chooser.png');
    writeFileSync(path, grab(id));
    return `the chooser as it stayed: ${path}`;
  } catch (error) {
    return `no picture of the chooser: ${error.message}`;
  }
}

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-chooser-'));
  blog = join(site, 'src/content/blog');
  pictures = mkdtempSync(join(tmpdir(), 'velk-chooser-pictures-'));
  writeAstroSite(site, 'blog', { 'src/content/blog/hello.md': '---\ntitle: Hello\n---\n\nThe first post.\n' });

  photo = join(pictures, 'Beach Trip.JPG');
  execFileSync('convert', ['-size', '120x80', 'gradient:gold-steelblue', '-quality', '90', `jpg:${photo}`]);

  const prefs = { settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', askAltText: false } };
  session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: [`--vault=${join(site, 'src/content')}`] });
  await openTreeNote(session, waitFor, 'blog/hello.md');
});

after(async () => {
  // A chooser left open by a failed step would keep the app from closing cleanly.
  const left = chooserWindow();
  if (left) {
    try {
      xdotool('windowfocus', left);
      xdotool('key', 'Escape');
    } catch (error) {
      console.warn(`the chooser stayed open: ${error.message}`);
    }
  }
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
  rmSync(pictures, { recursive: true, force: true });
});

const dialogText = () => session.execute(`return document.querySelector('[role="dialog"][aria-labelledby="ii-title"]')?.textContent ?? null`);

const clickButton = (text) => session.execute(
  `const b = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === arguments[0]);
   if (!b) return false; b.click(); return true;`, [text]);

test('a photo picked in the file chooser is saved beside the entry and linked in it', async () => {
  await caretToEnd(session);
  await runFromPalette(session, 'insert image', 'Insert image');
  await waitFor(async () => (await dialogText()) !== null, { what: 'the insert-image dialog' });

  assert.ok(await clickButton(CHOOSER_TITLE), 'the dialog offers to choose a file');
  await waitFor(chooserWindow, { what: 'the file chooser window', timeout: 30000 });
  const chooser = chooserWindow();
  xdotool('windowfocus', '--sync', chooser);
  xdotool('key', '--clearmodifiers', 'ctrl+l');
  xdotool('type', '--delay', '20', photo);
  screenshot('image-chooser', chooser);
  // Return picks the file; while the completion list is still up, the first Return only closes the list.
  for (let attempt = 0; attempt < 3 && chooserWindow() !== null; attempt++) {
    try {
      xdotool('windowfocus', '--sync', chooser, 'key', '--clearmodifiers', 'Return');
    } catch {
      break; // the chooser closed in between
    }
    await waitFor(() => chooserWindow() === null, { timeout: 10000 }).catch(() => {});
  }
  await waitFor(() => chooserWindow() === null, { what: 'the file chooser to close' }).catch((error) => {
    throw new Error(`${error.message}; ${keepPicture(chooser)}`);
  });

  await waitFor(async () => (await dialogText())?.includes('Beach Trip.JPG'), { what: 'the picked file in the dialog' });
  assert.match(await dialogText(), /Saves as beach-trip/);
  screenshot('image-chooser-dialog');
  assert.ok(await clickButton('Insert'));
  await waitFor(async () => (await dialogText()) === null, { what: 'the dialog to close' });
  await waitFor(() => note().includes('![](./beach-trip.jpg)'), { what: 'the photo linked in the saved entry', timeout: 20000 });
  assert.deepEqual(readFileSync(join(blog, 'beach-trip.jpg')), readFileSync(photo), 'the photo is copied unchanged');
});
