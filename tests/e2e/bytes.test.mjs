// Binary files travel through the app's scheme: a write is a POST of the raw bytes, a read a GET that
// answers them, both checked by the vault's rules; only the app's own page gets an answer.

import assert from 'node:assert/strict';
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { call, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

let session;
let server;
let frameUrl;
const temp = mkdtempSync(join(tmpdir(), 'velk-bytes-'));
const vault = join(temp, 'vault');
const outside = join(temp, 'outside');

before(async () => {
  mkdirSync(join(vault, 'img'), { recursive: true });
  mkdirSync(outside);
  writeFileSync(join(outside, 'secret.png'), 'secret');
  server = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html' });
    response.end('<!doctype html><title>preview</title><p>preview</p>');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  frameUrl = `http://127.0.0.1:${server.address().port}/preview`;
  process.env.VELK_OPEN_VAULT = vault;
  session = await Session.start();
  await waitForReveal(session, waitFor);
  const opened = await call(session, { cmd: 'list_vault', args: { path: vault } });
  assert.equal(opened.ok, true, opened.error);
});

after(async () => {
  await session?.stop();
  server?.close();
  rmSync(temp, { recursive: true, force: true });
});

// A fetch of the byte route from the current frame, as ui/lib/byte-route.ts makes it unless `headers` says
// otherwise: answers the status, and the body as text or as byte values.
const fetchBytes = (cmd, args, { method = 'GET', body = null, headers = { 'X-Velk-Bytes': '1' }, base = '' } = {}) =>
  session.executeAsync(
    `const [address, method, body, headers, done] = arguments;
     fetch(address, { method, headers, body: body === null ? null : new Uint8Array(body) })
       .then(async (response) => {
         const data = new Uint8Array(await response.arrayBuffer());
         done({ status: response.status, text: new TextDecoder().decode(data), bytes: Array.from(data.subarray(0, 16)), size: data.length });
       })
       .catch((error) => done({ status: 0, text: String(error) }));`,
    [`${base}/_bytes/${cmd}?args=${encodeURIComponent(JSON.stringify(args))}`, method, body, headers],
  );

const png = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 255, 128, 7];

test('an image written as raw bytes lands in the vault and reads back the same', async () => {
  const written = await fetchBytes('write_binary_file', { vault, relDir: 'img', name: 'Photo One.png' }, { method: 'POST', body: png });
  assert.equal(written.status, 200, written.text);
  const path = JSON.parse(written.text);
  assert.equal(path, join(vault, 'img', 'photo-one.png'));
  assert.deepEqual([...readFileSync(path)], png);

  const read = await fetchBytes('read_file_bytes', { vault, path });
  assert.equal(read.status, 200, read.text);
  assert.deepEqual(read.bytes, png);

  const edited = [...png.slice(0, 8), 1, 2, 3];
  const overwritten = await fetchBytes('overwrite_image', { vault, path }, { method: 'POST', body: edited });
  assert.deepEqual([overwritten.status, overwritten.text], [200, 'null']);
  assert.deepEqual([...readFileSync(path)], edited);
});

test('a note\'s text and a recovery copy go as the body, arriving byte for byte', async () => {
  const text = '---\r\ntitle: Grüße\r\n---\r\n\r\nÜber 😀 the end\r\n';
  const body = [...Buffer.from(text, 'utf8')];
  const note = join(vault, 'note.md');
  const made = await fetchBytes('recreate_note', { vault, path: note, expected: 'new' }, { method: 'POST', body });
  assert.equal(made.status, 200, made.text);
  assert.equal(readFileSync(note, 'utf8'), text);
  const stamp = JSON.parse(made.text);
  const again = [...Buffer.from(`${text}more\r\n`, 'utf8')];
  const written = await fetchBytes('write_note', { vault, path: note, expected: stamp }, { method: 'POST', body: again });
  assert.equal(written.status, 200, written.text);
  assert.equal(readFileSync(note, 'utf8'), `${text}more\r\n`);
  // The stamp it answered is of those bytes: a write expecting the first one is refused.
  const stale = await fetchBytes('write_note', { vault, path: note, expected: stamp }, { method: 'POST', body });
  assert.equal(stale.status, 422);
  assert.equal(readFileSync(note, 'utf8'), `${text}more\r\n`);
  // A long note's save sends only its change, in the editor's units; the core makes it in the file's breaks.
  const end = `${text}more\n`.replace(/\r\n/g, '\n').length;
  const change = { vault, path: note, expected: JSON.parse(written.text), from: end, to: end, crlf: true, bom: false };
  const changed = await fetchBytes('write_note_change', change, { method: 'POST', body: [...Buffer.from('Ünd 😀\nlast', 'utf8')] });
  assert.equal(changed.status, 200, changed.text);
  assert.equal(readFileSync(note, 'utf8'), `${text}more\r\nÜnd 😀\r\nlast`);
  assert.equal((await fetchBytes('write_note_change', change, { method: 'POST', body })).status, 422);

  const record = { timestamp: new Date().toISOString(), originalPath: note, vault, fileName: 'note.md', reason: 'backup' };
  const copied = await fetchBytes('save_recovery_data', { value: record }, { method: 'POST', body });
  assert.equal(copied.status, 200, copied.text);
  const listed = await call(session, { cmd: 'list_recovery_data', args: {} });
  assert.equal(listed.ok, true, listed.error);
  assert.equal(listed.value.find((copy) => copy.originalPath === note)?.content, text);
  await call(session, { cmd: 'clear_recovery_data', args: { originalPath: note } });
  // Arguments in the address that are not an object where the text goes are refused.
  const bad = await fetchBytes('save_recovery_data', { value: 'x' }, { method: 'POST', body });
  assert.equal(bad.status, 400);
});

test('the vault rules hold: a path outside answers the command\'s own message', async () => {
  const read = await fetchBytes('read_file_bytes', { vault, path: join(outside, 'secret.png') });
  assert.deepEqual([read.status, read.text], [422, 'path escapes vault']);
  const written = await fetchBytes('write_binary_file', { vault, relDir: '../outside', name: 'x.png' }, { method: 'POST', body: png });
  assert.equal(written.status, 422);
  assert.deepEqual(readdirSync(outside), ['secret.png']);
});

test('a request without the page\'s header, with the wrong method or for another command gets nothing', async () => {
  const args = { vault, relDir: 'img', name: 'plain.png' };
  assert.equal((await fetchBytes('write_binary_file', args, { method: 'POST', body: png, headers: {} })).status, 403);
  assert.equal((await fetchBytes('write_binary_file', args)).status, 405);
  assert.equal((await fetchBytes('list_vault', { path: vault })).status, 404);
  assert.deepEqual(readdirSync(join(vault, 'img')).filter((name) => name.startsWith('plain')), []);
});

test('a frame from another origin can neither read nor write through the route', async () => {
  await session.execute(`
    const frame = document.createElement('iframe');
    frame.src = arguments[0];
    document.body.append(frame);`, [frameUrl]);
  const frame = await session.execute('return document.querySelector("iframe")');
  await session.command('POST', '/frame', { id: frame });
  let answers;
  try {
    await waitFor(() => session.execute('return document.title === "preview"'), { what: 'the frame to load' });
    const args = { vault, relDir: 'img', name: 'framed.png' };
    answers = [
      await fetchBytes('write_binary_file', args, { method: 'POST', body: png, base: 'velk://app' }),
      await fetchBytes('write_binary_file', args, { method: 'POST', body: png, base: 'velk://app', headers: {} }),
      await fetchBytes('read_file_bytes', { vault, path: join(vault, 'img', 'photo-one.png') }, { base: 'velk://app' }),
    ];
  } finally {
    await session.command('POST', '/frame/parent', {});
  }
  for (const answer of answers) assert.notEqual(answer.status, 200, answer.text);
  assert.deepEqual(readdirSync(join(vault, 'img')).filter((name) => name.startsWith('framed')), []);
});
