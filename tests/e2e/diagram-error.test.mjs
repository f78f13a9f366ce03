// A Mermaid diagram that does not parse, in a note of the astro-accelerator theme: the editor says why above
// the diagram's source, both as wide as the block, and the engine leaves nothing of its own in the page.

import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';

import { after, before, test } from 'node:test';
import { openTreeNote, startOnboarded } from './page.mjs';
import { copyAcceleratorSite } from './site-files.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';


const NOTE = `# Diagrams

A diagram that draws:

\`\`\`mermaid
graph LR
  Write --> Publish
\`\`\`

And one that does not:

\`\`\`mermaid
graph LR
  Draft -->> Broken ((
\`\`\`

The end.
`;

let site;
let session;

before(async () => {
  site = copyAcceleratorSite('velk-diagram-site-', { files: { 'src/pages/diagrams.md': NOTE }, features: { mermaid: true } });
  session = await startOnboarded(Session, waitFor, site);
});

after(async () => {
  await session?.stop();
  rmSync(site, { recursive: true, force: true });
});

test('a diagram that does not parse says why above its source, at full width', async () => {
  await openTreeNote(session, waitFor, 'src/pages/diagrams.md');
  await waitFor(() => session.find('.vk-mermaid svg'), { what: 'the diagram that draws', timeout: 20000 });
  await waitFor(() => session.find('.vk-mermaid-error'), { what: 'the diagram error', timeout: 20000 });
  const [block, note, source] = await session.execute(`const block = document.querySelector('.vk-mermaid-error').parentElement;
    block.scrollIntoView({ block: 'center' });
    return [block, block.querySelector('.vk-mermaid-error'), block.querySelector('.vk-mermaid-source')]
      .map((e) => { const r = e.getBoundingClientRect(); return { top: r.top, bottom: r.bottom, width: r.width }; });`);
  assert.match(await session.execute('return document.querySelector(".vk-mermaid-error").textContent'), /^Mermaid: Parse error on line 2: Expecting /);
  assert.equal(await session.execute('return document.querySelector(".vk-mermaid-source").textContent'), 'graph LR\n  Draft -->> Broken ((');
  assert.ok(note.bottom <= source.top, 'the note stands above the source');
  for (const part of [note, source]) assert.ok(part.width >= block.width - 10, `full width: ${part.width} of ${block.width}`);
  // The engine's own error drawing stays out of the page.
  assert.deepEqual(await session.execute('return [...document.body.children].filter((e) => /^d?vk-mermaid/.test(e.id)).map((e) => e.id)'), []);
  screenshot('diagram-error');
});
