#!/usr/bin/env node
// Dashboard benchmark, in the real app: a generated site whose blog holds 5,000 entries, each with a cover
// image, and a synced schema for the build check. Measures, after choosing the blog on the dashboard:
//   - the time from the click to the first frame painted with the card grid;
//   - the longest stretch the event loop was held while the build check ran (it starts 400 ms after the entries
//     settle and ends when its problems show);
//   - the time a collection SEO audit takes, from pressing "SEO" to its summary.
//
//   VELK_BIN=build/velk xvfb-run -a dbus-run-session -- node bench/dashboard/dashboard.mjs [--entries 5000] [--runs 3]
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { parseArgs } from 'node:util';
import { waitForReveal } from '../../tests/e2e/page.mjs';
import { Session, waitFor } from '../../tests/e2e/webdriver.mjs';

const { values } = parseArgs({ options: { entries: { type: 'string', default: '5000' }, runs: { type: 'string', default: '3' } } });
const count = Number(values.entries);
const runs = Number(values.runs);

// The smallest valid PNG: one transparent pixel.
const PIXEL = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNkYPhfDwAChwGA60e6kgAAAABJRU5ErkJggg==', 'base64');

const site = mkdtempSync(join(tmpdir(), 'velk-bench-dashboard-'));
const write = (rel, data) => {
  mkdirSync(dirname(join(site, rel)), { recursive: true });
  writeFileSync(join(site, rel), data);
};
write('package.json', JSON.stringify({ name: 'bench', private: true, type: 'module', dependencies: { astro: '5.18.2' } }));
write('astro.config.mjs', "import { defineConfig } from 'astro/config';\nexport default defineConfig({ site: 'https://example.com' });\n");
write('src/content.config.ts', [
  "import { defineCollection, z } from 'astro:content';",
  "import { glob } from 'astro/loaders';",
  'const blog = defineCollection({',
  "  loader: glob({ pattern: '**/*.md', base: './src/content/blog' }),",
  '  schema: ({ image }) => z.object({ title: z.string(), description: z.string(), pubDate: z.coerce.date(), heroImage: image().optional(), tags: z.array(z.string()).default([]), draft: z.boolean().default(false) }),',
  '});',
  "const pages = defineCollection({ loader: glob({ pattern: '**/*.md', base: './src/content/pages' }), schema: z.object({ title: z.string() }) });",
  'export const collections = { blog, pages };',
  '',
].join('\n'));
write('src/pages/blog/[...slug].astro', "---\nimport { getCollection } from 'astro:content';\nexport async function getStaticPaths() {\n  return (await getCollection('blog')).map((post) => ({ params: { slug: post.id }, props: { post } }));\n}\n---\n<h1>{Astro.props.post.data.title}</h1>\n");
write('src/content/pages/about.md', '---\ntitle: About\n---\n\nAbout this site.\n');
for (let i = 0; i < count; i++) {
  const day = new Date(Date.UTC(2020, 0, 1 + i)).toISOString().slice(0, 10);
  const title = i % 250 === 0 ? 42 : `Post ${i} about building sites`;
  write(`src/content/blog/post-${i}/index.md`, [
    '---', `title: ${title}`, `description: A short note on topic ${i % 97}, written for the benchmark.`, `pubDate: ${day}`,
    'heroImage: ./cover.png', `tags: [astro, topic-${i % 40}]`, `draft: ${i % 9 === 0}`, '---', '',
    `# Post ${i}`, '', `Some words about post ${i}. `.repeat(30), '',
  ].join('\n'));
  write(`src/content/blog/post-${i}/cover.png`, PIXEL);
}
// The schema astro sync writes, newer than the content configuration.
const prop = (type, more = {}) => ({ type, ...more });
write('.astro/collections/blog.schema.json', JSON.stringify({
  $ref: '#/definitions/blog',
  definitions: {
    blog: {
      type: 'object',
      properties: {
        title: prop('string'), description: prop('string'),
        pubDate: { anyOf: [prop('string', { format: 'date-time' }), prop('string', { format: 'date' }), prop('integer', { format: 'unix-time' })] },
        heroImage: prop('string'), tags: prop('array', { items: prop('string'), default: [] }), draft: prop('boolean', { default: false }),
        $schema: prop('string'),
      },
      required: ['title', 'description', 'pubDate'],
      additionalProperties: false,
    },
  },
  $schema: 'http://json-schema.org/draft-07/schema#',
}));

const prefs = JSON.stringify({ settings: { settingsVersion: 2, hasOnboarded: true, devServerPolicy: 'manual' } });
const results = [];
try {
  for (let run = 0; run < runs; run++) {
    const session = await Session.start({ files: { 'data/dev.velk.Velk/velk-prefs.json': prefs }, args: [`--vault=${join(site, 'src/content')}`] });
    try {
      await session.command('POST', '/timeouts', { script: 600000 });
      await waitForReveal(session, waitFor);
      await waitFor(() => session.find('.dash [role="tablist"]'), { what: 'the dashboard', timeout: 60000 });
      const tabOf = (name) => session.execute(`return [...document.querySelectorAll('.dash [role="tab"]')].find((t) => t.textContent.trim() === ${JSON.stringify(name)}) ? true : false`);
      await waitFor(async () => (await tabOf('Blog')) && (await tabOf('Pages')), { what: 'the collections', timeout: 60000 });
      // Start from the small collection, so choosing the blog builds its grid.
      await session.execute(`[...document.querySelectorAll('.dash [role="tab"]')].find((t) => t.textContent.trim() === 'Pages').click()`);
      await waitFor(() => session.execute(`return document.querySelectorAll('.dash .vk-card').length === 1`), { what: 'the pages', timeout: 20000 });
      await new Promise((resolve) => setTimeout(resolve, 1500));

      // Grid painted and the build check's longest stretch, measured in the page.
      const measured = await session.executeAsync(`
        const done = arguments[arguments.length - 1];
        const tab = [...document.querySelectorAll('.dash [role="tab"]')].find((t) => t.textContent.trim() === 'Blog');
        const start = performance.now();
        let painted = null;
        let last = start;
        let longest = 0;
        let checking = false;
        const channel = new MessageChannel();
        channel.port1.onmessage = () => {
          const now = performance.now();
          if (checking) longest = Math.max(longest, now - last);
          last = now;
          if (document.querySelector('.dash-problems')) {
            done({ painted, longest, check: now - start });
            return;
          }
          if (now - start > 120000) return done({ painted, longest, check: null });
          channel.port2.postMessage(0);
        };
        const frame = () => {
          if (document.querySelectorAll('.dash .vk-card').length > 1) {
            requestAnimationFrame(() => {
              painted = performance.now() - start;
              checking = true;
              last = performance.now();
              channel.port2.postMessage(0);
            });
          } else requestAnimationFrame(frame);
        };
        tab.click();
        requestAnimationFrame(frame);
      `);

      // The collection audit, from pressing "SEO" to its summary.
      const audit = await session.executeAsync(`
        const done = arguments[arguments.length - 1];
        const button = [...document.querySelectorAll('.dash-tools button')].find((b) => b.textContent.trim() === 'SEO');
        const start = performance.now();
        button.click();
        const poll = () => {
          if (document.querySelector('.cseo-summary')) return done(performance.now() - start);
          if (performance.now() - start > 300000) return done(null);
          setTimeout(poll, 20);
        };
        poll();
      `);
      const cards = await session.execute(`return document.querySelectorAll('.dash .vk-card').length`);
      const problems = await session.execute(`return document.querySelector('.dash-problems')?.textContent ?? ''`);
      results.push({ ...measured, audit, cards, problems });
    } finally {
      await session.stop();
    }
  }
} finally {
  rmSync(site, { recursive: true, force: true });
}

const fmt = (ms) => (ms === null ? 'timed out' : `${ms.toFixed(0)} ms`);
console.log(`dashboard over ${count} entries with covers and a synced schema, ${runs} runs:`);
for (const [i, r] of results.entries()) {
  console.log(`  run ${i + 1}: grid painted ${fmt(r.painted)} (${r.cards} cards), build check done ${fmt(r.check)} after the click, longest stretch during it ${fmt(r.longest)} (${r.problems}), collection audit ${fmt(r.audit)}`);
}
