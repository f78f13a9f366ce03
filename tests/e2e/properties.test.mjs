// The properties panel as a person uses it on a real site: tick a checkbox, add a tag, rename a sub-key's value
// in a mapping, choose a field's type and paste an image on the cover field. Only the edited lines change on disk, the chosen type lands in the
// site's types file, and the image is saved beside the note with its reference in the field.

import assert from 'node:assert/strict';
import { cpSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openTreeNote } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const notePath = 'pages/articles/field-tour.md';
const NOTE = [
  '---',
  '# shown on the page',
  'title: A tour of the fields',
  'draft: false',
  'when: 2026-04-26',
  'tags:',
  '  - astro',
  'cover: ""',
  'author:',
  '  name: Ada',
  '  links: [a, b]',
  '---',
  '',
  'Body of the tour.',
  '',
].join('\n');

let site;
let session;

before(() => {
  site = mkdtempSync(join(tmpdir(), 'velk-properties-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  writeFileSync(join(site, 'src', notePath), NOTE);
});
after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

async function openNote(s, rel) {
  await openTreeNote(s, waitFor, rel);
  await waitFor(() => s.find('.vk-fm-panel .vk-fm-row[data-key="draft"]'), { what: 'the properties panel' });
}

const onDisk = () => readFileSync(join(site, 'src', notePath), 'utf8');

async function chooseMenuItem(s, key, label) {
  await s.click(`.vk-fm-row[data-key="${key}"] .vk-fm-icon`);
  await waitFor(() => s.find('.vk-menu-item'), { what: 'the field menu' });
  const clicked = await s.execute(
    `const item = [...document.querySelectorAll('.vk-menu-item')].find((el) => el.textContent.trim() === arguments[0]);
     item?.click();
     return !!item;`,
    [label],
  );
  assert.ok(clicked, `the menu item ${label}`);
}

test('edits in the properties panel change only their lines on disk', async () => {
  session = await Session.start({
    files: {
      'data/dev.velk.Velk/velk-prefs.json': JSON.stringify({
        settings: { settingsVersion: 2, hasOnboarded: true, askAltText: false },
      }),
    },
    args: [`--vault=${join(site, 'src')}`],
  });
  await openNote(session, notePath);

  await session.click('.vk-fm-row[data-key="draft"] input[type="checkbox"]');
  let expected = NOTE.replace('draft: false', 'draft: true');
  await waitFor(() => onDisk() === expected, { what: 'the ticked checkbox on disk' });

  await session.click('.vk-fm-row[data-key="tags"] .vk-fm-list-input');
  await session.press(`#fresh${Session.ENTER}`);
  expected = expected.replace('  - astro\n', '  - astro\n  - fresh\n');
  await waitFor(() => onDisk() === expected, { what: 'the added tag on disk' });

  // A mapping is a tree of its keys: a sub-key's value changes its one line, and the list beside it stays
  // as it was written.
  await session.click('.vk-fm-row[data-key="author"] [data-vk-path="name"] input');
  await session.press('a', [Session.CONTROL]);
  await session.press(`Grace${Session.ENTER}`);
  expected = expected.replace('  name: Ada', '  name: Grace');
  await waitFor(() => onDisk() === expected, { what: 'the sub-key on disk' });

  // The save shortcut, pressed while a field is still being typed in, saves what the field holds and leaves
  // the typing where it was.
  await session.click('.vk-fm-row[data-key="title"] .vk-fm-text-area');
  await session.press('a', [Session.CONTROL]);
  await session.press('A guided tour');
  await session.press('s', [Session.CONTROL]);
  expected = expected.replace('title: A tour of the fields', 'title: A guided tour');
  await waitFor(() => onDisk() === expected, { what: 'Ctrl+S to save the field being typed in' });
  assert.ok(await session.execute('return !!document.activeElement?.closest(\'.vk-fm-row[data-key="title"]\')'));
  await session.press(Session.ESCAPE);

  // A type the value fits changes no text: it is kept in the site's types file.
  await chooseMenuItem(session, 'when', 'Date');
  const typesFile = join(site, 'src', '.velk', 'types.json');
  await waitFor(() => existsSync(typesFile), { what: 'the types file' });
  assert.deepEqual(JSON.parse(readFileSync(typesFile, 'utf8')).types, { when: 'date' });
  await waitFor(() => session.find('.vk-fm-row[data-key="when"] input[type="date"]'), { what: 'the date editor' });
  assert.equal(onDisk(), expected);

  // An image pasted on the cover field under a clipboard name is saved beside the note, named after the note
  // and the field, and referenced in the quote style the field had.
  await session.execute(`
    const bytes = Uint8Array.from(atob('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg=='), (c) => c.charCodeAt(0));
    const file = new File([bytes], 'pasted.png', { type: 'image/png' });
    document.querySelector('.vk-fm-row[data-key="cover"]').dispatchEvent(new CustomEvent('vk-fm-image-drop', { detail: [file] }));`);
  await waitFor(() => onDisk().includes('cover: "./field-tour-cover.png"'), { what: 'the image reference on disk' });
  assert.equal(onDisk(), expected.replace('cover: ""', 'cover: "./field-tour-cover.png"'));
  assert.ok(existsSync(join(site, 'src', 'pages', 'articles', 'field-tour-cover.png')), 'the saved image');
});
