// The site's Markdown dialect and MDX notes on a site whose plugins are real installed packages: syntax the
// site does not render is marked in a Markdown note; an MDX note shows its components as chips, a chip opens
// the component builder whose update reaches the file, and "/" inserts a component with its import.

import assert from 'node:assert/strict';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, afterEach, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { caretToEnd, openSettingsSection, openTreeNote } from './page.mjs';
import { screenshot } from './shots.mjs';
import { Session, waitFor } from './webdriver.mjs';

const PACKAGES = fileURLToPath(new URL('../dialect/fixtures/node_modules/', import.meta.url));
const prefs = {
  'data/dev.velk.Velk/velk-prefs.json': JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual', autosaveMs: 300 } }),
};

let site;
let content;
let session;

function write(rel, text) {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), text);
}

const MDX = [
  '---', 'title: Components', 'pubDate: 2024-01-02', '---',
  "import Callout from '../../components/Callout.astro';",
  '',
  'Some text before.',
  '',
  '<Callout title="Heads up">',
  'Line one',
  '',
  'Line three',
  '</Callout>',
  '',
  'The end.',
  '',
].join('\n');

before(() => {
  site = mkdtempSync(join(tmpdir(), 'velk-dialect-'));
  content = join(site, 'src/content');
  write('package.json', JSON.stringify({ name: 'docs', private: true, type: 'module', dependencies: { astro: '5.18.2', '@astrojs/mdx': '4.3.14', 'remark-math': '6.0.0' } }));
  for (const name of ['remark-math', '@astrojs/mdx', 'astro-mermaid']) cpSync(join(PACKAGES, name), join(site, 'node_modules', name), { recursive: true });
  write('astro.config.mjs', [
    "import { defineConfig } from 'astro/config';",
    "import mdx from '@astrojs/mdx';",
    "import remarkMath from 'remark-math';",
    "import diagrams from './src/integrations/diagrams.mjs';",
    '',
    'export default defineConfig({ integrations: [mdx(), diagrams()], markdown: { remarkPlugins: [remarkMath] } });',
    '',
  ].join('\n'));
  write('src/content.config.ts', [
    "import { defineCollection, z } from 'astro:content';",
    "import { glob } from 'astro/loaders';",
    "const blog = defineCollection({ loader: glob({ pattern: '**/*.{md,mdx}', base: './src/content/blog' }), schema: z.object({ title: z.string() }) });",
    'export const collections = { blog };',
    '',
  ].join('\n'));
  write('src/integrations/diagrams.mjs', "import mermaid from 'astro-mermaid';\nexport default () => mermaid();\n");
  write('src/components/Callout.astro', "---\ninterface Props {\n  title: string;\n  kind?: 'note' | 'tip';\n}\nconst { title } = Astro.props;\n---\n<aside><b>{title}</b><slot /></aside>\n");
  write('src/components/Badge.astro', "---\ninterface Props {\n  text: string;\n}\n---\n<span>{Astro.props.text}</span>\n");
  write('src/content/blog/plain.md', '---\ntitle: Plain\npubDate: 2024-01-01\n---\n\nSee [[other note]] and $x^2$ here.\n');
  write('src/content/blog/components.mdx', MDX);
});
after(() => rmSync(site, { recursive: true, force: true }));
afterEach(async () => {
  await session?.stop();
  session = undefined;
});

const onDisk = () => readFileSync(join(content, 'blog/components.mdx'), 'utf8');

test('a Markdown note marks syntax the site does not render, and only that', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${content}`] });
  await openTreeNote(session, waitFor, 'blog/plain.md');
  const marked = () => session.execute(`return [...document.querySelectorAll('.cm-content .cm-vk-unrendered')].map((el) => el.textContent)`);
  await waitFor(async () => (await marked()).some((t) => t.includes('[[other note]]')), { what: 'the wikilink marked unrendered', timeout: 20000 });
  assert.ok(!(await marked()).some((t) => t.includes('$x^2$')), 'math renders on this site, through remark-math');

  await openSettingsSection(session, waitFor, 'Content');
  await session.click('#st-group-markdown');
  const row = (feature) => session.execute(`return document.querySelector('[data-feature="${feature}"]')?.textContent ?? ''`);
  await waitFor(async () => (await row('math')).includes('Rendered by remark-math.'), { what: 'the math row of the Markdown group' });
  screenshot('settings-markdown');
  // Read from the installed package's own code, through the site's integration.
  assert.match(await row('mermaid'), /Rendered by astro-mermaid, through src\/integrations\/diagrams\.mjs\./);
  assert.match(await row('wikilinks'), /No plugin found, so your site shows the brackets as text\./);
  assert.match(await session.execute(`return document.querySelector('.st-md-summary').textContent`), /^Your site renders Markdown with remark and rehype on Astro 5\./);
});

test('an MDX note shows chips; the builder updates the file; "/" inserts a component with its import', async () => {
  session = await Session.start({ files: prefs, args: [`--vault=${content}`] });
  await openTreeNote(session, waitFor, 'blog/components.mdx');
  await waitFor(() => session.find('.cm-mdx-chip'), { what: 'the Callout chip', timeout: 20000 });
  assert.match(await session.execute(`return document.querySelector('.cm-mdx-chip').textContent`), /Callout.*title=Heads up.*3 lines/);
  assert.match(await session.execute(`return document.querySelector('.cm-mdx-strip')?.textContent ?? ''`), /1 import.*Callout/);
  screenshot('mdx-note');

  await session.click('.cm-mdx-chip .cm-mdx-chip-name');
  await waitFor(() => session.execute(`return document.querySelector('[role="dialog"] h2')?.textContent === 'Edit MDX component'`), { what: 'the builder' });
  await waitFor(() => session.execute(`return [...document.querySelectorAll('.vk-builder-prop-name')].some((el) => el.textContent === 'kind')`),
    { what: 'the Callout props', timeout: 20000 });
  screenshot('builder');
  await session.execute(`[...document.querySelectorAll('.vk-builder-prop')].find((el) => el.textContent.includes('kind')).querySelector('input').click()`);
  await session.execute(`[...document.querySelectorAll('[role="dialog"] button')].find((b) => b.textContent === 'Update').click()`);
  await waitFor(() => onDisk().includes('<Callout title="Heads up" kind="note">'), { what: 'the update on disk' });

  await caretToEnd(session);
  await session.press('/Bad');
  await waitFor(() => session.find('.cm-mdx-slash'), { what: 'the slash menu' });
  await session.press(Session.ENTER);
  await waitFor(() => onDisk().includes('<Badge text="" />') && /\nimport Badge from '[^']*Badge\.astro';/.test(onDisk()),
    { what: 'the inserted Badge and its import on disk' });
  assert.match(onDisk(), /import Callout from '..\/..\/components\/Callout.astro';\nimport Badge from/);
});
