#!/usr/bin/env node
// Build check benchmark: `checkEntriesForBuild` over a generated collection of 10,000 entries with a synced
// schema (required text, dates, a reference to a data collection, a list of references to the collection
// itself, an image, a list of tags), some entries with problems of each kind and some written with a quoted
// date so their text is read. Reports the whole run's time and the longest stretch the check kept the event
// loop between two of its yields.
//
//   node bench/site/build-check.mjs [--entries 10000] [--runs 5]
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { createRequire } from 'node:module';

const { values } = parseArgs({ options: { entries: { type: 'string', default: '10000' }, runs: { type: 'string', default: '5' } } });
const count = Number(values.entries);
const runs = Number(values.runs);

// The interface's modules, TypeScript and Svelte runes included, loaded the way the interface's tests load them.
const ui = join(dirname(fileURLToPath(import.meta.url)), '../../ui');
const uiRequire = createRequire(join(ui, 'package.json'));
// The modules expect a page around them, as under the interface's tests.
const { JSDOM } = await import(uiRequire.resolve('jsdom'));
const dom = new JSDOM('<!doctype html><html><body></body></html>', { url: 'http://localhost/' });
for (const name of ['window', 'document', 'localStorage', 'navigator', 'HTMLElement', 'Node', 'Element', 'getComputedStyle', 'requestAnimationFrame']) {
  if (!(name in globalThis) || name === 'window') globalThis[name] = name === 'window' ? dom.window : dom.window[name];
}
const { createServer } = await import(uiRequire.resolve('vite'));
const vite = await createServer({ root: ui, configFile: join(ui, 'vite.config.ts'), logLevel: 'error', server: { middlewareMode: true, hmr: false } });
const { checkEntriesForBuild } = await vite.ssrLoadModule('/site/build-check.ts');
const { buildCheckModelOver } = await vite.ssrLoadModule('/site/build-model.ts');
const { dataSite } = await vite.ssrLoadModule('/site/data-site.svelte.ts');
const { typesFromFolders } = await vite.ssrLoadModule('/frontmatter/content-types/index.ts');

const VAULT = '/bench/site/src/content';
const field = (name, more = {}) => ({ name, kind: 'string', required: false, ...more });
const fields = [
  field('title', { required: true }),
  field('description'),
  field('pubDate', { kind: 'date', required: true, strictDate: true }),
  field('updated', { kind: 'date' }),
  field('author', { kind: 'reference', reference: 'authors' }),
  field('related', { kind: 'array', itemKind: 'reference', reference: 'blog' }),
  field('cover', { kind: 'image' }),
  field('tags', { kind: 'array', itemKind: 'string' }),
  field('draft', { kind: 'boolean' }),
];
const schema = {
  collection: 'blog', synced: true, stale: false, order: fields.map((f) => f.name),
  fields: Object.fromEntries(fields.map((f) => [f.name.toLowerCase(), f])),
};

const notes = [];
const bodies = new Map();
for (let i = 0; i < count; i++) {
  const relPath = `blog/${i % 20 === 0 ? `year-${i % 7}/` : ''}post-${i}.md`;
  const frontmatter = {
    title: i % 97 === 0 ? 42 : `Post ${i}`,
    description: `About post ${i}`,
    pubDate: i % 50 === 0 ? '2024-01-05' : new Date(Date.UTC(2024, 0, 1 + (i % 365))),
    author: i % 31 === 0 ? 'nobody' : `author-${i % 40}`,
    related: [`post-${(i + 1) % count}`, i % 43 === 0 ? 'gone' : `post-${(i + 2) % count}`],
    cover: `./images/post-${i}.png`,
    tags: ['astro', `tag-${i % 25}`],
    draft: i % 9 === 0,
    ...(i % 211 === 0 ? { slug: 'same' } : {}),
  };
  const path = `${VAULT}/${relPath}`;
  notes.push({ path, relPath, frontmatter, modifiedMs: 1 });
  if (i % 50 === 0) bodies.set(path, `---\ntitle: Post ${i}\npubDate: "2024-01-05"\n---\n\nBody of post ${i}.\n`);
}
dataSite.references = { ids: new Map([['authors', Array.from({ length: 40 }, (_, i) => `author-${i}`)]]), ownIds: new Set() };
const blog = { ...typesFromFolders(['blog'])[0], collection: 'blog' };
const site = {
  types: [blog], notes, schemas: { blog: schema }, vault: VAULT, projectRoot: '/bench/site', aliases: [],
  pathExists: async (path) => !path.endsWith('7.png'),
  readNote: async (path) => bodies.get(path) ?? '',
};

// Every yield of the check is a zero-delay timer: the stretch before it is time the event loop was held.
const realSetTimeout = globalThis.setTimeout;
let resumed = 0;
let longest = 0;
globalThis.setTimeout = (callback, delay, ...rest) => {
  if (!delay) {
    longest = Math.max(longest, performance.now() - resumed);
    return realSetTimeout(() => {
      resumed = performance.now();
      callback(...rest);
    }, 0);
  }
  return realSetTimeout(callback, delay, ...rest);
};

const results = [];
for (let run = 0; run < runs; run++) {
  longest = 0;
  const start = performance.now();
  resumed = start;
  // Each run sees the site afresh, as a run after an edit would.
  const found = await checkEntriesForBuild(notes, { model: buildCheckModelOver(site) });
  const end = performance.now();
  longest = Math.max(longest, end - resumed);
  results.push({ total: end - start, longest, flagged: found.size });
}
globalThis.setTimeout = realSetTimeout;
await vite.close();

const fmt = (ms) => `${ms.toFixed(1)} ms`;
console.log(`checkEntriesForBuild over ${count} entries, ${runs} runs (the first warms up):`);
for (const [i, r] of results.entries()) console.log(`  run ${i + 1}: total ${fmt(r.total)}, longest stretch between yields ${fmt(r.longest)}, ${r.flagged} entries flagged`);
const warm = results.slice(1).length ? results.slice(1) : results;
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`median of warm runs: total ${fmt(median(warm.map((r) => r.total)))}, longest stretch ${fmt(median(warm.map((r) => r.longest)))}`);
