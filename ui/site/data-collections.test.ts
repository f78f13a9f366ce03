import { describe, expect, it, vi } from 'vitest';

vi.mock('../lib/bridge', async () => (await import('./fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import { bytesToBase64 } from '../lib/base64';
import type { Node } from '../lib/records';
import { buildReferenceIndex, dataCollectionLoaders, dataFileIds, globEntryId, listGlobDataFiles } from './data-collections';
import { repoText } from './synced-site.mjs';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;

const config = (collections: string) => `import { defineCollection, z } from 'astro:content';
import { file, glob } from 'astro/loaders';
${collections}
export const collections = { ${[...collections.matchAll(/const (\w+)/g)].map((m) => m[1]).join(', ')} };
`;

describe('dataCollectionLoaders', () => {
  it.each([
    ['the accelerator theme', 'tests/vault/fixtures/node_modules/astro-accelerator/src/content.config.ts'],
    ['a starlight theme', 'ui/test-fixtures/node_modules/starlight-theme-nova/src/content.config.ts'],
  ])('finds no data collection in %s, whose collections are pages', (_, path) => {
    expect(dataCollectionLoaders(repoText(path)).size).toBe(0);
  });

  it('finds file, glob and legacy data loaders, in order', () => {
    const text = config(`
const authors = defineCollection({ loader: file('./src/data/authors.json'), schema: z.object({}) });
const parsed = defineCollection({ loader: file('src/data/x.csv', { parser: (t) => [] }) });
const team = defineCollection({ loader: glob({ pattern: ['people/**/*.{yaml,yml}', '!people/_draft/*'], base: './src/data/' }) });
const links = defineCollection({ loader: glob({ pattern: '*.json', base: 'src/links', generateId: ({ entry }) => entry }) });
const mixed = defineCollection({ loader: glob({ pattern: ['**/*.md', '**/*.json'], base: 'src/mixed' }) });
const blog = defineCollection({ loader: glob({ pattern: '**/*.{md,mdx}', base: './src/content/blog' }) });
const old = defineCollection({ type: 'data', schema: z.object({}) });
`);
    expect([...dataCollectionLoaders(text)]).toEqual([
      ['authors', { kind: 'file', path: './src/data/authors.json' }],
      ['team', { kind: 'glob', base: 'src/data', dir: 'src/data/people', patterns: ['people/**/*.{yaml,yml}', '!people/_draft/*'], deep: true, customId: false }],
      ['links', { kind: 'glob', base: 'src/links', dir: 'src/links', patterns: ['*.json'], deep: false, customId: true }],
      ['old', { kind: 'glob', base: 'src/content/old', dir: 'src/content/old', patterns: ['**/*.{json,yaml,yml}'], deep: true, customId: false }],
    ]);
  });
});

describe('glob files and the reference index', () => {
  const file = (path: string): Node => ({ name: path.split('/').pop()!, path, isDir: false, modifiedMs: 0, createdMs: 0 });
  const dir = (path: string, children: Node[]): Node => ({ ...file(path), isDir: true, children });

  it('lists matching data files with slugged ids, a final index dropped', async () => {
    fake.handlers.set('list_vault', () => [
      file('/p/src/data/people/Ada Lovelace.yaml'),
      dir('/p/src/data/people/team', [file('/p/src/data/people/team/index.yml'), file('/p/src/data/people/team/notes.md')]),
      dir('/p/src/data/people/_draft', [file('/p/src/data/people/_draft/x.yml')]),
    ]);
    const loader = dataCollectionLoaders(config(`const team = defineCollection({ loader: glob({ pattern: ['people/**/*.{yaml,yml}', '!people/_draft/*'], base: './src/data/' }) });`)).get('team')!;
    expect(loader.kind).toBe('glob');
    const files = await listGlobDataFiles(loader as Extract<typeof loader, { kind: 'glob' }>, '/p');
    expect(files).toEqual([
      { path: '/p/src/data/people/Ada Lovelace.yaml', id: 'people/ada-lovelace' },
      { path: '/p/src/data/people/team/index.yml', id: 'people/team' },
    ]);
    expect(globEntryId('A/B c.JSON')).toBe('a/b-c');
  });

  it.each([
    ['a.json', '[{"id":"ada"},{"slug":"bob"}]', ['ada', 'bob']],
    ['a.json', '{"$schema":"x","ada":{}}', ['ada']],
    ['a.yml', 'ada: {}\nbob: 1\n', ['ada', 'bob']],
    ['a.toml', '[ada]\nname = "Ada"\n["bob lee"]\n[[not.a.table]]\n', ['ada', 'bob lee']],
    ['a.json', '{broken', null],
  ])('ids of %s %j', (path, text, ids) => {
    expect(dataFileIds(path, text)).toEqual(ids);
  });

  it('indexes the readable collections and marks those with their own ids, leaving out an unreadable one', async () => {
    const files: Record<string, string> = { '/p/src/data/authors.toml': '[ada]\n' };
    fake.handlers.set('read_file_bytes', (args) => {
      const text = files[args.path as string];
      if (text === undefined) throw new Error('No such file');
      return bytesToBase64(new TextEncoder().encode(text));
    });
    fake.handlers.set('list_vault', () => [file('/p/src/links/home.json')]);
    const loaders = dataCollectionLoaders(config(`
const authors = defineCollection({ loader: file('src/data/authors.toml') });
const gone = defineCollection({ loader: file('src/data/gone.json') });
const links = defineCollection({ loader: glob({ pattern: '*.json', base: 'src/links', generateId: ({ entry }) => entry }) });
`));
    const index = await buildReferenceIndex(loaders, '/p/src/content', '/p');
    expect([...index.ids]).toEqual([['authors', ['ada']], ['links', ['home']]]);
    expect([...index.ownIds]).toEqual(['links']);
    const read = fake.calls.find((c) => c.cmd === 'read_file_bytes')!;
    expect(read.args).toMatchObject({ vault: '/p/src/content', projectRoot: '/p' });
  });
});
