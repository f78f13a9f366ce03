// Unsaved text against crashes, in the real window: the page's process killed after typing, velk killed after a
// paragraph, and two windows whose saves fail on one note. Each time the text comes back as a recovery offer
// that shows what changed.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { caretToEnd, waitForReveal } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, childPids, isRunning, waitFor } from './webdriver.mjs';
import { blogSite } from './site-files.mjs';

const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';
const recoveryDir = 'data/dev.velk.Velk/recovery';
// The longest autosave delay keeps the note unsaved while a test looks at its recovery copies.
const settled = {
  [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, autosaveMs: 5000 } }),
};

let site;
let note;
const sessions = [];

before(() => {
  ({ site, note } = blogSite());
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  if (existsSync(note)) chmodSync(note, 0o644);
  while (sessions.length > 0) {
    const session = sessions.pop();
    // A session whose page died is gone from WebDriver, which then leaves its velk running: end it here.
    const left = isRunning(session.velkPid) ? [session.velkPid, ...descendants(session.velkPid)] : [];
    await session.stop();
    for (const pid of left.filter(isRunning)) process.kill(pid, 'SIGKILL');
  }
});

async function start(options) {
  const session = await Session.start({ args: [`--vault=${site}`], ...options });
  sessions.push(session);
  return session;
}

const editorText = (s) => s.execute('return document.querySelector(".cm-content")?.cmTile?.view.state.doc.toString() ?? null');
const pageText = (s) => s.execute('return document.body.innerText');

async function openNote(s) {
  await waitForReveal(s, waitFor);
  const row = await waitFor(async () => {
    if (await s.find('[data-path$="blog/hello.md"]')) return '[data-path$="blog/hello.md"]';
    const closed = await s.find('[aria-expanded="false"]');
    if (closed) await s.click('[aria-expanded="false"]');
    return null;
  }, { what: 'the tree row', interval: 200 });
  await s.click(row);
  await waitFor(async () => (await editorText(s))?.includes('Hello'), { what: 'the note in the editor' });
  await caretToEnd(s);
}

/** The recovery copies in `home`, as records. */
function copies(home) {
  const folder = join(home, recoveryDir);
  if (!existsSync(folder)) return [];
  return readdirSync(folder).filter((name) => name.endsWith('.json')).map((name) => JSON.parse(readFileSync(join(folder, name), 'utf8')));
}

const copyHolds = (home, text) => () => copies(home).some((record) => record.content.includes(text));

/** The processes below `pid`, at any depth. */
function descendants(pid) {
  const below = childPids(pid);
  return [...below, ...below.flatMap(descendants)];
}

const commandName = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
};

async function killVelk(session) {
  const pid = session.velkPid;
  const helpers = descendants(pid);
  process.kill(pid, 'SIGKILL');
  await waitFor(() => ![pid, ...helpers].some(isRunning), { what: 'velk and its web processes to die' });
}

/** Waits for the recovery offer of a page and answers its text. */
async function recoveryOffer(session) {
  await waitFor(async () => (await pageText(session)).includes('Unsaved work found'), { timeout: 20000, what: 'the recovery offer' });
  return session.execute('return document.querySelector(".vk-modal")?.innerText ?? ""');
}

// WebDriver gives its session up when the page's process dies, so after the kill the test speaks to the window
// as a person would: real key events, and the close a window manager sends.
const xdotool = (...args) => execFileSync('xdotool', args, { stdio: 'ignore' });
const closeLikeWindowManager = (pid) => execFileSync('python3', [join(import.meta.dirname, 'wm_close.py'), String(pid)]);

// The page's process, and any spare one WebKit keeps ready: all of them die, as in a crash of the page.
const pageProcesses = (session) =>
  descendants(session.velkPid).filter((pid) => commandName(pid).startsWith('WebKitWebProces') && isRunning(pid));
const killPage = (session) => {
  const killed = pageProcesses(session);
  for (const pid of killed) process.kill(pid, 'SIGKILL');
  return killed;
};

/** Velk's windows on the screen: the main window, and a dialog over it when one shows. */
function shownWindows(pid) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(pid), '--class', '.'], { encoding: 'utf8' })
      .split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

test('a page that dies just after typing is loaded again with its vault, its tab and its text offered back', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  const session = await start({ files: settled });
  await openNote(session);
  await session.press('\nTyped before the crash.');
  await waitFor(copyHolds(session.home, 'Typed before the crash.'), { what: 'a recovery copy of the typed text' });
  await session.press(' More');
  assert.ok(pageProcesses(session).length > 0, 'the page has a process of its own');
  await new Promise((resolve) => setTimeout(resolve, 80));
  killPage(session);

  // The window loads the page again, which opens the vault and the note's tab and offers the copy with the
  // focus on Recover; Ctrl+S then writes the recovered text.
  await waitFor(() => {
    xdotool('key', 'Return');
    xdotool('key', 'ctrl+s');
    return readFileSync(note, 'utf8').includes('Hello again.\nTyped before the crash.');
  }, { timeout: 30000, interval: 1000, what: 'the recovered text, saved' });
  screenshot('saved-after-page-crash');
  // The page loaded again guards the close as the first did, and lets it through once it has saved.
  const pid = session.velkPid;
  closeLikeWindowManager(pid);
  await waitFor(() => !isRunning(pid), { what: 'velk to exit on a close of its window' });
});

test('a window whose page died twice within a minute says so and still closes at once', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  const session = await start({ files: settled });
  await openNote(session);
  // Every page loaded after the first death dies too, until the window asks instead of loading again.
  const pid = session.velkPid;
  await waitFor(async () => {
    killPage(session);
    return waitFor(() => shownWindows(pid).length >= 2, { timeout: 3000, what: 'the dialog' }).catch(() => false);
  }, { timeout: 30000, interval: 0, what: 'the window to say its page died again' });
  screenshot('page-died-twice');
  screenshot('page-died-twice-dialog', shownWindows(pid).at(-1));
  closeLikeWindowManager(pid);
  await waitFor(() => !isRunning(pid), { what: 'velk to exit on a close of its window' });
});

test('velk killed just after a paragraph offers the paragraph at the next start', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  let session = await start({ files: settled });
  const home = session.home;
  await openNote(session);
  await session.press('\nA whole paragraph, typed and then lost to a crash.');
  await waitFor(copyHolds(home, 'lost to a crash.'), { what: 'a recovery copy of the paragraph' });
  await killVelk(session);
  await sessions.pop().stop({ keepHome: true });

  session = await start({ home });
  const offer = await recoveryOffer(session);
  assert.match(offer, /\+\s*A whole paragraph, typed and then lost to a crash\./);
  assert.doesNotMatch(offer, /Hello again\./, 'only the changed lines are shown');
  screenshot('recovery-offer-after-kill');
  await session.click('.vk-modal .vk-primary');
  await waitFor(async () => (await editorText(session))?.endsWith('lost to a crash.'), { what: 'the recovered paragraph' });
});

test('velk killed after typing in a long note offers what was typed, though the note changed since', async () => {
  const body = 'A line of a long note, long enough that its copies hold only what changed.\r\n'.repeat(3000);
  writeFileSync(note, `---\r\ntitle: Hello\r\n---\r\n\r\nHello again.\r\n${body}`);
  let session = await start({ files: settled });
  const home = session.home;
  await openNote(session);
  // The words arrive at once, as a paste does: typed key by key on a busy machine they could take longer than
  // the longest wait for an autosave, and the copy would then hold only what came after it.
  await session.execute(`const view = document.querySelector('.cm-content').cmTile.view;
    view.dispatch({ changes: { from: view.state.doc.length, insert: arguments[0] }, userEvent: 'input.paste' });`, ['\nTyped at the end of a long note.']);
  const changeHolds = () => copies(home).some((record) => record.change?.insert.includes('end of a long note.'));
  await waitFor(changeHolds, { what: 'a recovery copy of what changed' });
  assert.equal(copies(home)[0].content, '', 'the copy holds only the change');
  assert.ok(readdirSync(join(home, recoveryDir)).some((name) => name.endsWith('.base')), 'the note\'s text is kept beside it');
  await killVelk(session);
  await sessions.pop().stop({ keepHome: true });
  writeFileSync(note, `---\ntitle: Hello\n---\n\nHello from another program.\n${body}`);

  session = await start({ home });
  const offer = await recoveryOffer(session);
  assert.match(offer, /\+\s*Typed at the end of a long note\./);
  await session.click('.vk-modal .vk-primary');
  // The text comes back whole from the version it was typed into, not from what the note holds now.
  const recovered = await waitFor(async () => {
    const text = await editorText(session);
    return text?.endsWith('Typed at the end of a long note.') ? text : null;
  }, { what: 'the recovered note' });
  assert.ok(recovered.startsWith('---\ntitle: Hello\n---\n\nHello again.\n'));
  assert.ok(recovered.includes(body.replaceAll('\r\n', '\n')));
});

test('two windows whose saves fail on one note each keep their text, and both are offered', async () => {
  writeFileSync(note, '---\ntitle: Hello\n---\n\nHello again.\n');
  chmodSync(note, 0o444);
  const first = await start({ files: settled });
  const home = first.home;
  const second = await start({ home });
  for (const [session, words] of [[first, 'Words of the first window.'], [second, 'Words of the second window.']]) {
    await openNote(session);
    await session.press(`\n${words}`);
    await session.press('s', [Session.CONTROL]);
    await waitFor(copyHolds(home, words), { what: `the copy of "${words}"` });
  }
  assert.equal(copies(home).length, 2);
  for (const session of [first, second]) await killVelk(session);
  while (sessions.length > 0) await sessions.pop().stop({ keepHome: true });
  chmodSync(note, 0o644);

  const again = await start({ home });
  const offers = [];
  for (const _ of [1, 2]) {
    const offer = await recoveryOffer(again);
    offers.push(offer);
    await again.click('.vk-modal .vk-btn:not(.vk-primary)');
    await waitFor(async () => (await again.execute('return document.querySelector(".vk-modal")?.innerText ?? ""')) !== offer, { what: 'the next offer' });
  }
  assert.match(offers[0], /1 more after this/);
  assert.ok(offers.some((offer) => offer.includes('Words of the first window.')));
  assert.ok(offers.some((offer) => offer.includes('Words of the second window.')));
});

// The note and the app data folder on one full disk: neither a save nor a copy can be written. The window says
// so, and a close keeps the window and the text until the user says to close without it.
test('on a full disk the window says no copy was kept and keeps the text when asked to close', async (t) => {
  const disk = mkdtempSync(join(tmpdir(), 'velk-full-'));
  try {
    execFileSync('mount', ['-t', 'tmpfs', '-o', 'size=256k', 'tmpfs', disk], { stdio: 'ignore' });
  } catch {
    rmSync(disk, { recursive: true, force: true });
    t.skip('a small disk cannot be mounted here');
    return;
  }
  try {
    const fullSite = join(disk, 'site');
    mkdirSync(join(fullSite, 'src/content/blog'), { recursive: true });
    writeFileSync(join(fullSite, 'astro.config.mjs'), 'export default {};\n');
    const fullNote = join(fullSite, 'src/content/blog/hello.md');
    writeFileSync(fullNote, '---\ntitle: Hello\n---\n\nHello again.\n');
    const home = mkdtempSync(join(tmpdir(), 'velk-e2e-'));
    mkdirSync(join(home, 'data/dev.velk.Velk'), { recursive: true });
    mkdirSync(join(disk, 'recovery'), { mode: 0o700 });
    execFileSync('ln', ['-s', join(disk, 'recovery'), join(home, recoveryDir)]);
    const session = await start({ home, files: settled, args: [`--vault=${fullSite}`] });
    await waitForReveal(session, waitFor);
    const row = await waitFor(async () => {
      if (await session.find('[data-path$="blog/hello.md"]')) return '[data-path$="blog/hello.md"]';
      const closed = await session.find('[aria-expanded="false"]');
      if (closed) await session.click('[aria-expanded="false"]');
      return null;
    }, { what: 'the tree row', interval: 200 });
    await session.click(row);
    await waitFor(async () => (await editorText(session))?.includes('Hello'), { what: 'the note in the editor' });
    await caretToEnd(session);
    // Fill the disk to its last byte.
    try {
      execFileSync('dd', ['if=/dev/zero', `of=${join(disk, 'filler')}`, 'bs=4k'], { stdio: 'ignore' });
    } catch {
      // dd stops with an error once the disk is full: that is the point.
    }
    await session.press('\nWords with nowhere to go.');
    await session.press('s', [Session.CONTROL]);
    await waitFor(async () => (await pageText(session)).includes('Velk could not keep a copy either: copy your text somewhere safe before closing.'),
      { what: 'the truth about the copy' });
    screenshot('full-disk-status');

    closeLikeWindowManager(session.velkPid);
    await waitFor(async () => (await pageText(session)).includes('hello.md could not be saved. Velk could not keep a copy either'),
      { what: 'the question before closing' });
    screenshot('full-disk-close');
    await session.click('.vk-modal .vk-btn:not(.vk-danger):not(.vk-primary)');
    // Past the longest the window waits for a page that does not answer a close, it is still there.
    await new Promise((resolve) => setTimeout(resolve, 7000));
    assert.ok(isRunning(session.velkPid), 'the window stays');
    assert.match(await editorText(session), /Words with nowhere to go\./);
    assert.equal(readFileSync(fullNote, 'utf8'), '---\ntitle: Hello\n---\n\nHello again.\n');
  } finally {
    while (sessions.length > 0) {
      const session = sessions.pop();
      const left = isRunning(session.velkPid) ? [session.velkPid, ...descendants(session.velkPid)] : [];
      await session.stop();
      for (const pid of left.filter(isRunning)) process.kill(pid, 'SIGKILL');
    }
    execFileSync('umount', ['-l', disk], { stdio: 'ignore' });
    rmSync(disk, { recursive: true, force: true });
  }
});
