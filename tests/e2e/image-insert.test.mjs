// Images brought into an entry in the real app: pasted from the desktop clipboard, dropped (a tall camera
// JPEG that is wide once turned upright), and inserted from the insert-image dialog by download, by link and
// from a stock-photo search answered by a loopback fake.

import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

let site;
let content;
let blog;
let pictures;
let session;
let server;
let serverUrl;
let png;

function write(rel, text) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
}

const git = (...args) => execFileSync('git', args, { cwd: site, encoding: 'utf8', env: { ...process.env, LC_ALL: 'C' } });
const note = () => readFileSync(join(blog, 'hello.md'), 'utf8');
const blogFiles = () => readdirSync(blog);

/** The JPEG `bytes` with an EXIF block that holds only `orientation` (ImageMagick writes none for an image it
 * made itself). */
function withOrientation(bytes, orientation) {
  const tiff = Buffer.from([0x4d, 0x4d, 0, 0x2a, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0]);
  const payload = Buffer.concat([Buffer.from('Exif\0\0', 'binary'), tiff]);
  const length = payload.length + 2;
  return Buffer.concat([bytes.subarray(0, 2), Buffer.from([0xff, 0xe1, length >> 8, length & 0xff]), payload, bytes.subarray(2)]);
}

/** Whether the desktop clipboard offers `type`. */
function clipboardOffers(type) {
  try {
    return execFileSync('xclip', ['-selection', 'clipboard', '-t', 'TARGETS', '-o'], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: 5000 }).includes(type);
  } catch {
    return false;
  }
}

/** A loopback server: a PNG at /photos/sunset.png and an Unsplash-shaped search answer with a hostile author. */
function startServer() {
  return new Promise((resolve) => {
    server = createServer((request, response) => {
      const url = new URL(request.url, 'http://127.0.0.1');
      if (url.pathname.endsWith('.png')) {
        response.writeHead(200, { 'content-type': 'image/png', 'content-length': png.length });
        response.end(png);
      } else if (url.pathname === '/search/photos') {
        response.writeHead(200, { 'content-type': 'application/json' });
        response.end(JSON.stringify({
          results: [{
            id: 'p1',
            urls: { small: `${serverUrl}/thumbs/fox.png`, regular: `${serverUrl}/full/fox.png` },
            links: { html: 'javascript:alert(2)' },
            user: { name: 'Eve [x](javascript:alert(1))', links: { html: 'javascript:alert(1)' } },
            alt_description: 'a red fox, in snow',
            width: 64,
            height: 48,
          }],
        }));
      } else {
        response.writeHead(404);
        response.end();
      }
    });
    server.listen(0, '127.0.0.1', () => {
      serverUrl = `http://127.0.0.1:${server.address().port}`;
      resolve();
    });
  });
}

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-images-'));
  content = join(site, 'src/content');
  blog = join(content, 'blog');
  pictures = mkdtempSync(join(tmpdir(), 'velk-pictures-'));
  write('package.json', JSON.stringify({ name: 'blog', private: true, type: 'module', dependencies: { astro: '5.18.2' } }, null, 2));
  write('astro.config.mjs', "import { defineConfig } from 'astro/config';\n\nexport default defineConfig({});\n");
  write('src/content/blog/hello.md', '---\ntitle: Hello\n---\n\nThe first post.\n');
  git('init', '-q');
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'add', '-A');
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'commit', '-qm', 'start');

  execFileSync('convert', ['-size', '64x48', 'xc:#3a7', join(pictures, 'small.png')]);
  png = readFileSync(join(pictures, 'small.png'));
  // Stored 1800 x 3000, shown 3000 x 1800: the EXIF orientation turns it a quarter.
  execFileSync('convert', ['-size', '1800x3000', 'gradient:red-blue', '-quality', '95', join(pictures, 'tall.jpg')]);
  writeFileSync(join(pictures, 'tall camera.jpg'), withOrientation(readFileSync(join(pictures, 'tall.jpg')), 6));
  assert.equal(execFileSync('identify', ['-format', '%[orientation]', join(pictures, 'tall camera.jpg')], { encoding: 'utf8' }), 'RightTop');
  // A photo and a screenshot of 4000 x 3000: megabytes on the clipboard.
  execFileSync('convert', ['-seed', '7', '-size', '4000x3000', 'plasma:fractal', '-quality', '92', join(pictures, 'large.jpg')]);
  execFileSync('convert', ['-quality', '10', join(pictures, 'large.jpg'), join(pictures, 'large.png')]);
  await startServer();

  const prefs = {
    settings: {
      settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', askAltText: false,
      stockProvider: 'unsplash', unsplashProxy: serverUrl, stockAttribution: true,
    },
  };
  session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': JSON.stringify(prefs) }, args: [`--vault=${content}`] });
  await waitForReveal(session, waitFor);
  await waitFor(() => session.find('[data-path="blog/hello.md"]'), { what: 'the entry in the tree', timeout: 20000 });
  await session.click('[data-path="blog/hello.md"]');
  await waitFor(() => session.execute(`return (document.querySelector('.cm-content')?.textContent ?? '').includes('The first post')`), { what: 'the entry in the editor' });
});

after(async () => {
  await session?.stop();
  server?.close();
  rmSync(site, { recursive: true, force: true });
  rmSync(pictures, { recursive: true, force: true });
});

/** Puts the cursor at the end of the entry's text. */
async function cursorAtEnd() {
  await session.click('.cm-content');
  await session.press('\uE010', [Session.CONTROL]);
}

const dialogShown = () => session.execute(`return !!document.querySelector('[role="dialog"][aria-labelledby="ii-title"]')`);

/** Opens the insert-image dialog with its hotkey. */
async function openDialog() {
  await cursorAtEnd();
  await session.press("'", [Session.CONTROL]);
  await waitFor(dialogShown, { what: 'the insert-image dialog' });
}

/** Types into the dialog's field labelled `label`. */
async function typeInto(label, text) {
  await session.click(`[role="dialog"] input[aria-label="${label}"]`);
  await session.press(text);
}

const clickButton = (text) => session.execute(
  `const b = [...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent.trim() === arguments[0]);
   if (!b) return false; b.click(); return true;`, [text]);

test('an image pasted from the desktop clipboard is saved beside the entry and linked', async () => {
  const clip = spawn('xclip', ['-selection', 'clipboard', '-t', 'image/png', '-i', join(pictures, 'small.png')], { stdio: 'ignore' });
  try {
    await waitFor(() => clipboardOffers('image/png'), { what: 'the clipboard to hold the image' });
    await cursorAtEnd();
    await session.press('v', [Session.CONTROL]);
    await waitFor(() => /!\[\]\(\.\/pasted-\d{4}-\d\d-\d\d-\d+\.png\)/.test(note()), { what: 'the pasted image linked in the saved entry' });
  } finally {
    clip.kill();
  }
  const link = /!\[\]\(\.\/(pasted-[^)]+\.png)\)/.exec(note())[1];
  const stored = execFileSync('identify', ['-format', '%w %h', join(blog, link)], { encoding: 'utf8' });
  assert.equal(stored, '64 48');
});

test('a dropped photo wider than 2400 pixels once upright is stored 2400 wide and upright', async () => {
  await cursorAtEnd();
  const at = await session.execute(`const r = document.querySelector('.cm-content').getBoundingClientRect(); return { x: r.left + 40, y: r.bottom - 5 };`);
  await session.execute(
    `window.__velkReceive(JSON.stringify({ event: 'files-dropped', payload: { paths: [arguments[0]], x: arguments[1], y: arguments[2] } }))`,
    [join(pictures, 'tall camera.jpg'), at.x, at.y],
  );
  await waitFor(() => note().includes('](./tall-camera.jpg)'), { what: 'the dropped photo linked', timeout: 20000 });
  const [width, height, orientation] = execFileSync('identify', ['-format', '%w %h %[orientation]', join(blog, 'tall-camera.jpg')], { encoding: 'utf8' }).split(' ');
  assert.equal(`${width} ${height}`, '2400 1440');
  assert.ok(['Undefined', 'TopLeft'].includes(orientation), `orientation ${orientation}`);
  assert.match(note(), /!\[Tall camera\]\(\.\/tall-camera\.jpg\)/);
});

test('the dialog downloads an image from an address into the vault, byte for byte', async () => {
  await openDialog();
  await typeInto('External URL', `${serverUrl}/photos/sunset.png`);
  await waitFor(() => session.execute(`return document.querySelector('[role="dialog"]').textContent.includes('Saves as sunset')`), { what: 'the base name' });
  writeFileSync('/tmp/velk-insert-image-dialog.png', Buffer.from(await session.command('GET', '/screenshot'), 'base64'));
  assert.ok(await clickButton('Insert'));
  await waitFor(async () => !(await dialogShown()), { what: 'the dialog to close' });
  await waitFor(() => note().includes('![](./sunset.png)'), { what: 'the downloaded image linked' });
  assert.deepEqual(readFileSync(join(blog, 'sunset.png')), png);
});

test('link mode inserts the address and writes no file', async () => {
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'add', '-A');
  git('-c', 'user.name=t', '-c', 'user.email=t@example.com', 'commit', '-qm', 'images');
  const before = blogFiles().sort();
  await openDialog();
  await typeInto('External URL', `${serverUrl}/photos/linked.png`);
  assert.ok(await clickButton('Link to URL'));
  await typeInto('width', '800');
  assert.ok(await clickButton('Insert'));
  await waitFor(() => note().includes(`![|800](${serverUrl}/photos/linked.png)`), { what: 'the address linked' });
  assert.deepEqual(blogFiles().sort(), before);
  const changed = git('status', '--porcelain', '--untracked-files=all').split('\n').filter(Boolean);
  assert.deepEqual(changed, [' M src/content/blog/hello.md']);
});

test('a stock photo is downloaded with a credit line that links nothing hostile', async () => {
  await openDialog();
  await typeInto('Search stock photos', 'fox');
  await session.press(Session.ENTER);
  await waitFor(() => session.find('.ii-photo'), { what: 'the search result' });
  const title = await session.execute(`return document.querySelector('.ii-photo').title`);
  assert.equal(title, 'a red fox, in snow by Eve [x](javascript:alert(1))');
  await session.click('.ii-photo');
  assert.equal(await session.execute(`return document.getElementById('ii-alt').value`), 'fox');
  assert.ok(await clickButton('Insert'));
  await waitFor(() => note().includes('![fox](./fox.png)'), { what: 'the stock photo linked' });
  assert.deepEqual(readFileSync(join(blog, 'fox.png')), png);
  assert.ok(note().includes('![fox](./fox.png)\n\n*Photo by Eve \\[x\\](javascript:alert(1)) on Unsplash*'), note());
  assert.doesNotMatch(note(), /(?<!\\)\]\(javascript:/);
});

/** Whether the image's bottom rows hold a picture: a truncated image decodes to a flat fill there. */
const bottomVaries = (file) =>
  Number(execFileSync('convert', [file, '-gravity', 'south', '-crop', '2400x60+0+0', '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' })) > 0.02;

/** The pasted images the entry links, in order. */
const pastedLinks = () => [...note().matchAll(/\]\(\.\/(pasted-[^)]+\.(?:png|jpg))\)/g)].map((m) => m[1]);

/** Offers `file` on the desktop clipboard as `type`, pastes it at the end of the entry and waits for its link. */
async function pasteLarge(file, type) {
  const before = pastedLinks().length;
  const clip = spawn('xclip', ['-selection', 'clipboard', '-t', type, '-i', file], { stdio: 'ignore' });
  try {
    await waitFor(() => clipboardOffers(type), { what: `the clipboard to hold ${type}` });
    await cursorAtEnd();
    await session.press('v', [Session.CONTROL]);
    await waitFor(() => pastedLinks().length > before, { what: `the pasted ${type} linked in the saved entry`, timeout: 30000 });
  } finally {
    clip.kill();
  }
  return pastedLinks().at(-1);
}

// Each paste reads the clipboard twice (its types, then its bytes); a large image arrives in many pieces, and
// the second paste's pieces once went missing.
test('a 12-megapixel image pasted after a drop, and another right after, each lands whole as its own type', async () => {
  const photo = await pasteLarge(join(pictures, 'large.jpg'), 'image/jpeg');
  assert.match(photo, /\.jpg$/);
  assert.equal(execFileSync('identify', ['-format', '%w %h %m', join(blog, photo)], { encoding: 'utf8' }), '2400 1800 JPEG');
  assert.ok(bottomVaries(join(blog, photo)), 'the photo arrived whole');
  const shot = await pasteLarge(join(pictures, 'large.png'), 'image/png');
  assert.match(shot, /\.png$/);
  assert.notEqual(shot, photo);
  assert.equal(execFileSync('identify', ['-format', '%w %h %m', join(blog, shot)], { encoding: 'utf8' }), '2400 1800 PNG');
  assert.ok(bottomVaries(join(blog, shot)), 'the screenshot arrived whole');
});
