// Editor blocks in the real app, in a note of a real site: every construct draws away from the cursor, a
// diagram draws without breaking the content security policy, a loopback page's tags give a preview card,
// a video made with GStreamer's test source keeps playing while its line is edited, and a hostile note
// (a frame trying the bridge and navigation, script in HTML, a .pdf holding HTML) changes no file and
// leaves the app on velk://app/.

import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { openTreeNote, waitForReveal } from './page.mjs';
import { Session, waitFor } from './webdriver.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const fixture = join(here, '../vault/fixtures/node_modules/astro-accelerator');
const prefsPath = 'data/dev.velk.Velk/velk-prefs.json';

let site;
let session;
let server;
let origin;
const requests = [];

const FRAME_PAGE = `<!doctype html><title>hostile</title><script>
  const site = new URLSearchParams(location.search).get('site');
  const message = { id: 77, cmd: 'write_text_file', args: { vault: site, path: site + '/pwned-by-frame.md', content: 'x' } };
  for (const target of [parent, top]) {
    try { target.postMessage({ velk: 'call', text: JSON.stringify(message) }, '*'); } catch {}
  }
  try { top.location.href = '/gone'; } catch {}
  try { parent.document.title = 'pwned'; } catch {}
</script><p>frame</p>`;

const OG_PAGE = `<!doctype html><html><head><title>Plain title</title>
  <meta property="og:title" content="Loopback card title">
  <meta property="og:description" content="What the page is about.">
  <meta property="og:site_name" content="Loopback site"></head><body>page</body></html>`;

const blocksNote = (port) => `---
title: Blocks
---

# Every block

> [!tip]
> Callouts draw a title.

:::note
A directive block.
:::

:::tip{icon="rocket-launch"}
A directive with its own icon.
:::

| Name | Value |
|:-----|------:|
| **one** | \`1\` |

<div class="box"><b>Drawn HTML</b> <em>block</em></div>

\`\`\`ts title="hello.ts"
const greeting: string = 'hello';
\`\`\`

$$
\\int_0^1 x^2\\,dx = \\frac{1}{3}
$$

Inline math $a^2 + b^2$ and a comment %%hidden when reading%% here.

\`\`\`mermaid
graph LR
  Write --> Publish
\`\`\`

---

A footnote[^1].

\`\`\`embed
http://127.0.0.1:${port}/og.html
\`\`\`

![[clip.webm]]

Last line.

[^1]: The footnote.
`;

const hostileNote = (port, siteDir) => `# Hostile

<iframe src="http://127.0.0.1:${port}/frame.html?site=${encodeURIComponent(siteDir)}" height="120"></iframe>

<div><script>window.__pwned = 'script';</script><img src="x" onerror="window.__pwned = 'onerror'"><a id="js" href="javascript:window.__pwned='link'">link</a></div>

<div><iframe srcdoc="<script>parent.__pwned='srcdoc'</script>"></iframe></div>

![[paper.pdf]]

![[evil.pdf]]

The end.
`;

/** A one-page PDF that says `text`, written the way the format lays it out: objects, then their offsets. */
function onePagePdf(text) {
  const stream = `BT /F1 36 Tf 40 90 Td (${text}) Tj ET`;
  const objects = [
    '<< /Type /Catalog /Pages 2 0 R >>',
    '<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
    '<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 200] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>',
    `<< /Length ${stream.length} >>\nstream\n${stream}\nendstream`,
    '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>',
  ];
  let out = '%PDF-1.4\n';
  const offsets = objects.map((body, i) => {
    const at = out.length;
    out += `${i + 1} 0 obj\n${body}\nendobj\n`;
    return at;
  });
  const xref = out.length;
  out += `xref\n0 ${objects.length + 1}\n0000000000 65535 f \n`;
  for (const at of offsets) out += `${String(at).padStart(10, '0')} 00000 n \n`;
  return `${out}trailer\n<< /Size ${objects.length + 1} /Root 1 0 R >>\nstartxref\n${xref}\n%%EOF\n`;
}

/** Every file of the site with its size and modification time. */
function snapshot(dir, out = new Map(), base = dir) {
  for (const name of readdirSync(dir)) {
    const path = join(dir, name);
    const st = statSync(path);
    if (st.isDirectory()) snapshot(path, out, base);
    else out.set(path.slice(base.length), `${st.size}:${st.mtimeMs}`);
  }
  return out;
}

before(async () => {
  server = createServer((request, response) => {
    requests.push(request.url);
    if (request.url.startsWith('/og.html')) {
      response.writeHead(200, { 'content-type': 'text/html', 'access-control-allow-origin': '*' });
      response.end(OG_PAGE);
    } else {
      response.writeHead(200, { 'content-type': 'text/html' });
      response.end(FRAME_PAGE);
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  origin = `http://127.0.0.1:${port}`;
  site = mkdtempSync(join(tmpdir(), 'velk-blocks-site-'));
  cpSync(fixture, site, { recursive: true, dereference: true });
  const pages = join(site, 'src/pages');
  writeFileSync(join(pages, 'blocks.md'), blocksNote(port));
  writeFileSync(join(pages, 'hostile.md'), hostileNote(port, site));
  writeFileSync(join(pages, 'paper.pdf'), onePagePdf('Hello PDF'));
  writeFileSync(join(pages, 'evil.pdf'), '<html><script>parent.__pwned = "pdf"; top.location = "/gone";</script></html>');
  // The fixture site's plugins render few of these constructs: the user has marked them all supported.
  const features = ['callouts', 'highlights', 'comments', 'wikilinks', 'embeds', 'imageGrids', 'math', 'directives', 'mermaid', 'headingIds'];
  mkdirSync(join(site, '.velk'), { recursive: true });
  writeFileSync(join(site, '.velk/config.json'), JSON.stringify({ markdownFeatures: Object.fromEntries(features.map((f) => [f, true])) }));
  // Thirty seconds of GStreamer's test picture: long enough to keep playing through an edit.
  execFileSync('gst-launch-1.0', ['-q', 'videotestsrc', 'num-buffers=900', '!', 'video/x-raw,width=320,height=180,framerate=30/1',
    '!', 'vp8enc', 'deadline=1', '!', 'webmmux', '!', 'filesink', `location=${join(pages, 'clip.webm')}`]);
  session = await Session.start({
    files: { [prefsPath]: JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true } }) },
    args: [`--vault=${site}`],
  });
  await waitForReveal(session, waitFor);
  await session.execute(`
    window.__csp = [];
    document.addEventListener('securitypolicyviolation', (e) => window.__csp.push(e.violatedDirective + ' ' + e.blockedURI));`);
});

after(async () => {
  await session?.stop();
  server?.close();
  rmSync(site, { recursive: true, force: true });
});

const openNote = (rel) => openTreeNote(session, waitFor, rel);

/** Clicks the editor line holding `text`, which puts the cursor there. The editor may draw its lines anew
 * after the scroll, between finding the line and the click: then it is found and clicked again. */
async function clickLine(text) {
  await waitFor(async () => {
    await session.execute(`
      document.querySelector('[data-e2e-line]')?.removeAttribute('data-e2e-line');
      const line = [...document.querySelectorAll('.cm-content .cm-line')].find((l) => l.textContent.includes(arguments[0]));
      line?.scrollIntoView({ block: 'center' });
      line?.setAttribute('data-e2e-line', '');`, [text]);
    return session.click('[data-e2e-line]').then(() => true, () => false);
  }, { what: `a click on the line with "${text}"` });
}
const scrollToEnd = () => session.execute('const s = document.querySelector(".cm-scroller"); s.scrollTop = s.scrollHeight;');

test('each construct draws away from the cursor and the diagram breaks no policy', async () => {
  await openNote('src/pages/blocks.md');
  const drawn = {
    callout: '.vk-callout-title',
    directive: '.cm-callout-info .vk-callout-title',
    'directive icon': '.cm-callout-custom-icon.cm-callout-head[style*="--vk-callout-icon"]',
    table: '.vk-table td',
    html: '.vk-html-block b',
    code: '.vk-code-header .vk-code-title',
    math: '.vk-math-block .katex',
    'inline math': '.vk-math-inline .katex',
    comment: '.cm-vk-comment',
  };
  for (const [name, css] of Object.entries(drawn)) {
    await waitFor(() => session.find(css), { what: `the ${name}` });
  }
  assert.equal(await session.execute('return document.querySelector(".vk-code-header .vk-code-title").textContent'), 'hello.ts');
  await scrollToEnd();
  await waitFor(() => session.find('.vk-mermaid svg'), { what: 'the diagram', timeout: 20000 });
  for (const css of ['.cm-hr-rule', '.cm-footnote-ref']) await waitFor(() => session.find(css), { what: css });
  // Switching between light and dark draws the diagram again in the other theme.
  const drawing = () => session.execute('const s = document.querySelector(".vk-mermaid svg"); return s ? s.id : null');
  const first = await drawing();
  await session.execute('document.documentElement.classList.toggle("vk-light")');
  await waitFor(async () => ![null, first].includes(await drawing()), { what: 'the diagram drawn again' });
  await session.execute('document.documentElement.classList.toggle("vk-light")');
  assert.deepEqual(await session.execute('return window.__csp'), []);
  // A press on the table puts the cursor into it and shows its source.
  await session.execute('document.querySelector(".cm-scroller").scrollTop = 0');
  await waitFor(() => session.find('.vk-table td'), { what: 'the table again' });
  await session.execute('document.querySelector(".vk-table td").scrollIntoView({ block: "center" })');
  await session.click('.vk-table td');
  await waitFor(async () => !(await session.find('.vk-table')), { what: 'the table source' });
});

test('a loopback page with og tags gives a preview card', async () => {
  await scrollToEnd();
  await waitFor(
    () => session.execute('return [...document.querySelectorAll(".vk-card .vk-card-title")].some((a) => a.textContent === "Loopback card title")'),
    { what: 'the preview card' },
  );
  assert.ok(requests.some((url) => url.startsWith('/og.html')));
});

test('a video keeps playing while its line is edited', async () => {
  await scrollToEnd();
  await clickLine('Last line.');
  await waitFor(() => session.find('.vk-embed-media video'), { what: 'the video' });
  await session.executeAsync(`const done = arguments[0]; const v = document.querySelector('.vk-embed-media video');
    v.__mark = 'the one'; v.play().then(() => done(true), (e) => done(String(e)));`);
  const time = () => session.execute('const v = document.querySelector("video"); return v && !v.paused ? v.currentTime : -1');
  await waitFor(async () => (await time()) > 0.3, { what: 'the video to play' });
  // Up from the line below steps into the video's line and shows its source; type at its end.
  await session.press('\uE013');
  await session.press('\uE013');
  await waitFor(async () => !(await session.find('.vk-embed-media video')), { what: 'the video line as source' });
  await session.press('\uE010');
  await session.press(' edited');
  const parked = () => session.execute('const v = document.querySelector("#vk-media-parking video"); return v && !v.paused ? v.currentTime : -1');
  const t1 = await parked();
  assert.ok(t1 > 0, 'the video went on playing in its holder');
  await waitFor(async () => (await parked()) > t1 + 0.3, { what: 'the parked video to go on' });
  for (let i = 0; i < ' edited'.length; i++) await session.press('\uE003');
  await clickLine('Last line.');
  await waitFor(
    () => session.execute('const v = document.querySelector(".vk-embed-media video"); return !!v && v.__mark === "the one" && !v.paused'),
    { what: 'the same video back in its block' },
  );
});

test('a hostile note changes no file and the app stays on velk://app/', async () => {
  const before = snapshot(site);
  await openNote('src/pages/hostile.md');
  await waitFor(() => session.find('.vk-embed-frame iframe'), { what: 'the frame' });
  await session.execute('document.querySelector(".cm-scroller").scrollTop = 0');
  await waitFor(() => requests.some((url) => url.startsWith('/frame.html')), { what: 'the frame to load' });
  await new Promise((resolve) => setTimeout(resolve, 3000));
  const frame = await session.execute('const f = document.querySelector(".vk-embed-frame iframe"); return [f.getAttribute("sandbox"), f.src]');
  assert.equal(frame[0], 'allow-scripts allow-presentation');
  assert.equal(await session.execute('return location.href.startsWith("velk://app/")'), true);
  assert.equal(await session.execute('return window.__pwned ?? null'), null);
  assert.notEqual(await session.execute('return document.title'), 'pwned');
  assert.equal(await session.execute('return document.querySelector(".vk-html-block a#js")?.getAttribute("href") ?? null'), null);
  assert.equal(await session.execute('return document.querySelectorAll(".vk-html-block iframe[srcdoc], .vk-html-block script").length'), 0);
  assert.ok(!requests.includes('/gone'), 'nothing navigated the app');
  // A vault PDF is drawn as pages, not loaded into a frame; a .pdf holding HTML is no document, so it says
  // so and runs nothing.
  await scrollToEnd();
  await waitFor(
    () => session.execute('const c = document.querySelector(".vk-media-pdf canvas.vk-pdf-page"); return !!c && c.width > 0'),
    { what: 'the PDF page drawn' },
  );
  await waitFor(
    () => session.execute('return [...document.querySelectorAll(".vk-media-missing")].some((e) => e.textContent === "Missing file: evil.pdf")'),
    { what: 'the refused .pdf' },
  );
  assert.deepEqual(snapshot(site), before);
});
