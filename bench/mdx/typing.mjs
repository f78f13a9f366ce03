#!/usr/bin/env node
// MDX benchmark: time per keystroke at the end of a 1 MB .mdx note with hundreds of components and imports,
// and the time the site's Markdown dialect takes to detect on a site whose plugins are the real packages of
// tests/dialect/fixtures (install them first with `npm ci --ignore-scripts` there).
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/mdx/typing.mjs [--keys 200] [--size 1048576]
import { cpSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { openTreeNote, waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';
import { printTimes, timeKeystrokes } from '../editor/keystrokes.mjs';

const { values } = parseArgs({
  options: { keys: { type: 'string', default: '200' }, size: { type: 'string', default: String(1 << 20) } },
});
const keys = Number(values.keys);
const size = Number(values.size);
const PACKAGES = fileURLToPath(new URL('../../tests/dialect/fixtures/node_modules/', import.meta.url));
const COMPONENTS = ['Callout', 'Card', 'Figure', 'Quote', 'Video', 'Chart', 'Tweet', 'Gallery'];

/** About `bytes` of MDX: 200 imports, then sections with block, self-closing and inline components. */
function mdxNote(bytes) {
  const imports = [];
  for (let i = 0; i < 200; i++) imports.push(`import ${COMPONENTS[i % COMPONENTS.length]}${i} from '../../components/${COMPONENTS[i % COMPONENTS.length]}.astro';`);
  const sections = [];
  let total = 0;
  for (let n = 1; total < bytes; n++) {
    const name = `${COMPONENTS[n % COMPONENTS.length]}${n % 200}`;
    const section = [
      `## Section ${n}`,
      '',
      `Paragraph ${n} with **bold**, *italic*, \`code\`, a [link](https://example.com/${n}) and an inline <${name} label="x${n}" /> chip.`,
      '',
      `<${name} title="Block ${n}" tone="info" count={${n}} wide>`,
      `Content of block ${n}, with *emphasis*.`,
      '',
      `- a bullet ${n}`,
      `</${name}>`,
      '',
      `<${name} src="/img/${n}.png" alt="Picture ${n}" />`,
      '',
      `{/* an expression ${n} */}`,
      '',
    ].join('\n');
    sections.push(section);
    total += section.length + 1;
  }
  return `---\ntitle: Long MDX\n---\n${imports.join('\n')}\n\n# Long MDX\n\n${sections.join('\n')}\nThe end`;
}

const site = mkdtempSync(join(tmpdir(), 'velk-bench-mdx-'));
const write = (rel, text) => {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
};
write('package.json', JSON.stringify({ private: true, dependencies: { astro: '5.18.2', '@astrojs/mdx': '4.3.14', 'remark-math': '6.0.0', 'astro-mermaid': '2.1.0' } }));
for (const name of ['remark-math', 'remark-directive', 'remark-wiki-link', 'rehype-highlight', 'astro-mermaid', '@astrojs/mdx']) {
  cpSync(join(PACKAGES, name), join(site, 'node_modules', name), { recursive: true });
}
write('astro.config.mjs', [
  "import { defineConfig } from 'astro/config';",
  "import mdx from '@astrojs/mdx';",
  "import mermaid from 'astro-mermaid';",
  "import remarkMath from 'remark-math';",
  "import remarkDirective from 'remark-directive';",
  "import wikiLinks from 'remark-wiki-link';",
  "import rehypeHighlight from 'rehype-highlight';",
  "import { remarkCallouts } from './src/plugins/callouts.mjs';",
  'export default defineConfig({',
  '  integrations: [mdx(), mermaid()],',
  '  markdown: { remarkPlugins: [remarkMath, remarkDirective, wikiLinks, remarkCallouts], rehypePlugins: [rehypeHighlight] },',
  '});',
].join('\n'));
write('src/plugins/callouts.mjs', "import { visit } from './visit.mjs';\nexport function remarkCallouts() { return (tree) => visit(tree, (n) => /^\\[!\\w+\\]/.test(n.value)); }\n");
write('src/plugins/visit.mjs', "import { remarkCallouts } from './callouts.mjs';\nexport const visit = () => remarkCallouts;\n");
for (const name of COMPONENTS) write(`src/components/${name}.astro`, `---\ninterface Props {\n  title?: string;\n  label?: string;\n}\n---\n<div><slot /></div>\n`);
write('src/content/notes/long.mdx', mdxNote(size));

const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } });
const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${join(site, 'src/content')}`] });
try {
  await waitForReveal(session, waitFor);
  const detection = await waitFor(() => session.execute(`return performance.getEntriesByName('site-dialect').map((e) => e.duration)[0] ?? null`),
    { what: 'the dialect detection', timeout: 30000 });
  await openTreeNote(session, waitFor, 'notes/long.mdx');
  await waitFor(() => session.execute('return !!document.querySelector(".cm-content .cm-mdx-strip, .cm-content .cm-mdx-chip")'), { what: 'the MDX chips', timeout: 30000 });
  const times = await timeKeystrokes(session, keys);
  console.log(`note: ${(size / 1048576).toFixed(2)} MB of MDX with 200 imports`);
  printTimes(times);
  console.log(`dialect detection: ${detection.toFixed(1)} ms`);
} finally {
  await session.stop();
  rmSync(site, { recursive: true, force: true });
}
