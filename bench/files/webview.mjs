// write_binary_file and read_file_bytes of a generated image through the real window, both ways the page
// can send bytes: raw through the app's scheme as ui/lib/byte-route.ts sends them (the app's own path,
// measured first and one direction at a time), and, for comparison, as base64 inside the bridge's JSON
// text (the page posts the call exactly as ui/lib/bridge.ts does and decodes the answer as
// ui/lib/base64.ts does). Prints the time seen by the page and the peak memory of the
// velk process and of its web process after each.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/files/webview.mjs [SIZE_MB]

import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { childPids, Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { call, waitForReveal } from '../../tests/e2e/page.mjs';

const sizeMb = Number(process.argv[2] ?? 20);

function memory(pid) {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const field = (name) => Math.round(Number(status.match(new RegExp(`${name}:\\s+(\\d+)`))[1]) / 1024);
  return { rss: field('VmRSS'), peak: field('VmHWM') };
}

// Starts the peak figures of velk and its web processes again from what they hold now.
function resetPeaks(session) {
  for (const pid of [session.velkPid, ...childPids(session.velkPid)]) writeFileSync(`/proc/${pid}/clear_refs`, '5');
}

function report(label, session) {
  const web = childPids(session.velkPid).map((pid) => ({ pid, ...memory(pid) }));
  const own = memory(session.velkPid);
  console.log(`${label}: velk ${own.rss} MiB now, ${own.peak} MiB peak; web process ${web.map((w) => `${w.rss} MiB now, ${w.peak} MiB peak`).join('; ')}`);
}

// The start-up folder is granted, as a folder picked in the open dialog would be.
const vault = mkdtempSync(join(tmpdir(), 'velk-bench-vault-'));
mkdirSync(join(vault, 'img'));
process.env.VELK_OPEN_VAULT = vault;
const session = await Session.start();
try {
  await waitForReveal(session, waitFor);
  const granted = await call(session, { cmd: 'list_vault', args: { path: vault } });
  if (!granted.ok) throw new Error(`the bench vault could not be opened: ${granted.error}`);
  report('before', session);
  const f = (ms) => `${Math.round(ms)} ms`;
  // Raw through the scheme, one direction at a time, so each gets its own peak memory figures. The page
  // keeps the bytes it wrote to compare them with what it reads back.
  const sendScheme = `const send = async (cmd, args, init) => {
       const response = await fetch('/_bytes/' + cmd + '?args=' + encodeURIComponent(JSON.stringify(args)), { ...init, headers: { 'X-Velk-Bytes': '1' } });
       if (!response.ok) throw new Error(await response.text());
       return response;
     };`;
  const schemeWrite = await session.executeAsync(
    `const [vault, size, done] = arguments;
     const bytes = new Uint8Array(size);
     for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
     window.__benchBytes = bytes;
     ${sendScheme}
     try {
       const t0 = performance.now();
       const path = await (await send('write_binary_file', { vault, relDir: 'img', name: 'Scheme Photo.png' }, { method: 'POST', body: bytes })).json();
       done({ path, ms: performance.now() - t0 });
     } catch (error) {
       done({ error: String(error) });
     }`,
    [vault, sizeMb * 1024 * 1024],
  );
  if (schemeWrite.error) throw new Error(schemeWrite.error);
  console.log(`${sizeMb} MiB image raw through the scheme: write_binary_file POST ${f(schemeWrite.ms)}`);
  report('after the scheme write', session);
  resetPeaks(session);

  const schemeRead = await session.executeAsync(
    `const [vault, path, done] = arguments;
     const bytes = window.__benchBytes;
     ${sendScheme}
     try {
       const t0 = performance.now();
       const back = new Uint8Array(await (await send('read_file_bytes', { vault, path }, { method: 'GET' })).arrayBuffer());
       const ms = performance.now() - t0;
       let same = back.length === bytes.length;
       for (let i = 0; same && i < bytes.length; i += 4093) same = back[i] === bytes[i];
       delete window.__benchBytes;
       done({ same, ms });
     } catch (error) {
       done({ error: String(error) });
     }`,
    [vault, schemeWrite.path],
  );
  if (schemeRead.error) throw new Error(schemeRead.error);
  console.log(`${sizeMb} MiB image raw through the scheme: read_file_bytes GET ${f(schemeRead.ms)}; ` +
    `round trip ${f(schemeWrite.ms + schemeRead.ms)}; bytes match: ${schemeRead.same}`);
  report('after the scheme read', session);
  resetPeaks(session);

  const viaJson = await session.executeAsync(
    `const [vault, size, done] = arguments;
     const bytes = new Uint8Array(size);
     for (let i = 0; i < size; i += 65536) crypto.getRandomValues(bytes.subarray(i, Math.min(size, i + 65536)));
     const toBase64 = (data) => { let s = ''; for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000)); return btoa(s); };
     const fromBase64 = (text) => { const s = atob(text); const out = new Uint8Array(s.length); for (let i = 0; i < s.length; i++) out[i] = s.charCodeAt(i); return out; };
     const send = (id, cmd, args) => new Promise((resolve) => {
       const previous = window.__velkReceive;
       window.__velkReceive = (text) => { const answer = JSON.parse(text); if (answer.id !== id) return previous?.(text); window.__velkReceive = previous; resolve(answer); };
       window.postMessage({ velk: 'call', text: JSON.stringify({ id, cmd, args }) }, '*');
     });
     const t0 = performance.now();
     const encoded = toBase64(bytes);
     const t1 = performance.now();
     const written = await send(90001, 'write_binary_file', { vault, relDir: 'img', name: 'Bench Photo.png', bytes: encoded });
     const t2 = performance.now();
     if (!written.ok) return done({ error: written.error });
     const read = await send(90002, 'read_file_bytes', { vault, path: written.value });
     const t3 = performance.now();
     if (!read.ok) return done({ error: read.error });
     const back = fromBase64(read.value);
     const t4 = performance.now();
     let same = back.length === bytes.length;
     for (let i = 0; same && i < bytes.length; i += 4093) same = back[i] === bytes[i];
     done({ path: written.value, same, encodeMs: t1 - t0, writeMs: t2 - t1, readMs: t3 - t2, decodeMs: t4 - t3 });`,
    [vault, sizeMb * 1024 * 1024],
  );
  if (viaJson.error) throw new Error(viaJson.error);
  console.log(`${sizeMb} MiB image as base64 in JSON: page encode ${f(viaJson.encodeMs)}, write_binary_file round trip ${f(viaJson.writeMs)}, ` +
    `read_file_bytes round trip ${f(viaJson.readMs)}, page decode ${f(viaJson.decodeMs)}; ` +
    `total ${f(viaJson.encodeMs + viaJson.writeMs + viaJson.readMs + viaJson.decodeMs)}; bytes match: ${viaJson.same}`);
  report('after the JSON round trip', session);

} finally {
  await session.stop();
  rmSync(vault, { recursive: true, force: true });
}
