// Pictures in the real app: a note's image lines draw as a row and a paragraph of images as the site's grid,
// dragging a picture's grip writes its size into the note on disk, and an image replaced by another program
// reloads without the note being opened again.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openTreeNote, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const shots = process.env.VELK_SHOTS;

let site;
let session;

const NOTE = `# Pictures

Some words first, and right under them a row that is no paragraph of its own:
![Red](pics/red.png)
![Blue](pics/blue.png)

![One](pics/one.png) ![Two](pics/two.png)
![Three](pics/three.png)

The end.
`;

/** A plain picture of one colour, made with ImageMagick. */
function picture(path, size, colour) {
  execFileSync('convert', ['-size', size, `xc:${colour}`, path]);
}

function screenshot(name) {
  if (!shots) return;
  mkdirSync(shots, { recursive: true });
  execFileSync('import', ['-window', 'root', join(shots, `${name}.png`)]);
}

before(async () => {
  site = mkdtempSync(join(tmpdir(), 'velk-images-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  const pages = join(site, 'src/pages');
  mkdirSync(join(pages, 'pics'));
  picture(join(pages, 'pics/red.png'), '240x160', '#d04040');
  picture(join(pages, 'pics/blue.png'), '240x160', '#4060d0');
  picture(join(pages, 'pics/one.png'), '400x300', '#40a060');
  picture(join(pages, 'pics/two.png'), '400x300', '#c0a030');
  picture(join(pages, 'pics/three.png'), '400x300', '#8050b0');
  writeFileSync(join(pages, 'pictures.md'), NOTE);
  // The site lays out a paragraph of images as a grid through a plugin of its own, with the columns its
  // stylesheet sets: two for three images, where Velk would otherwise put three.
  mkdirSync(join(site, 'src/plugins'));
  writeFileSync(join(site, 'src/plugins/image-grids.mjs'),
    "export default function imageGrids() { return (tree) => { tree.data = { ...tree.data, className: 'image-grid' }; }; }\n");
  mkdirSync(join(site, 'src/styles'), { recursive: true });
  writeFileSync(join(site, 'src/styles/image-grid.css'), '.image-grid-3 { display: grid; grid-template-columns: repeat(2, 1fr); }\n');
  const config = join(site, 'astro.config.mjs');
  writeFileSync(config, `import imageGrids from './src/plugins/image-grids.mjs';\n` +
    readFileSync(config, 'utf8').replace('remarkPlugins: [', 'remarkPlugins: [imageGrids, '));
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
});

after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

/** The loaded pictures of each row, as the sizes they decoded to, with the row's classes. */
const shownRows = () => session.execute(`
  return [...document.querySelectorAll('.cm-content .vk-image-row')].map((row) => ({
    classes: row.className,
    pictures: [...row.querySelectorAll('img')].filter((img) => img.complete && img.naturalWidth > 0)
      .map((img) => img.naturalWidth + 'x' + img.naturalHeight),
  }));`);

test('image lines draw as a row and a paragraph of images as a grid', async () => {
  await openTreeNote(session, waitFor, 'src/pages/pictures.md');
  await waitFor(async () => {
    const rows = await shownRows();
    return rows.length === 2 && rows[0].pictures.length === 2 && rows[1].pictures.length === 3;
  }, { what: 'two rows of pictures' });
  const [row, grid] = await shownRows();
  assert.deepEqual(row.pictures, ['240x160', '240x160']);
  assert.doesNotMatch(row.classes, /vk-image-grid/);
  assert.match(grid.classes, /vk-image-grid vk-grid-3/);
  assert.equal(
    await session.execute('return getComputedStyle(document.querySelector(".vk-grid-3")).gridTemplateColumns.split(" ").length'),
    2,
  );
  // The image lines themselves are not shown while the cursor is elsewhere.
  const lines = await session.execute('return [...document.querySelectorAll(".cm-content .cm-line")].map((l) => l.textContent)');
  assert.ok(!lines.some((l) => l.includes('pics/')), 'no image source is shown');
  screenshot('images-grid');
});

test('dragging a picture\'s grip writes its size into the note on disk', async () => {
  const file = join(site, 'src/pages/pictures.md');
  const at = await session.execute(`
    const frame = document.querySelector('.vk-image-row:not(.vk-image-grid) .vk-image-frame');
    frame.scrollIntoView({ block: 'center' });
    const box = frame.querySelector('.vk-image-grip').getBoundingClientRect();
    return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };`);
  await session.command('POST', '/actions', {
    actions: [{
      type: 'pointer', id: 'mouse', parameters: { pointerType: 'mouse' },
      actions: [
        { type: 'pointerMove', origin: 'viewport', x: at.x - 20, y: at.y - 20 },
        { type: 'pointerMove', origin: 'viewport', x: at.x, y: at.y, duration: 50 },
        { type: 'pointerDown', button: 0 },
        { type: 'pointerMove', origin: 'pointer', x: 30, y: 0, duration: 100 },
        { type: 'pointerMove', origin: 'pointer', x: 30, y: 0, duration: 100 },
        { type: 'pointerUp', button: 0 },
      ],
    }],
  });
  await session.command('DELETE', '/actions');
  await waitFor(() => /!\[Red\|\d+\]\(pics\/red\.png\)/.test(readFileSync(file, 'utf8')), { what: 'the size on disk' });
  const width = Number(/!\[Red\|(\d+)\]/.exec(readFileSync(file, 'utf8'))[1]);
  assert.ok(width >= 290 && width <= 310, `the picture grew by the drag (${width})`);
  assert.ok(await session.find('.vk-image-frame.vk-image-selected'), 'the picture stays picked');
  screenshot('images-picked');
});

test('an image replaced by another program reloads in place', async () => {
  const pics = join(site, 'src/pages/pics');
  picture(join(pics, 'blue-new.png'), '320x100', '#40c0c0');
  renameSync(join(pics, 'blue-new.png'), join(pics, 'blue.png'));
  await waitFor(async () => {
    const [row] = await shownRows();
    return row?.pictures.includes('320x100');
  }, { what: 'the replaced picture' });
  assert.ok(await session.find('.cm-content'), 'the note is still open');
});
