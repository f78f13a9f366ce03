// The data editor's form takes its fields' kinds from the collection's generated schema.
import { describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

vi.mock('../lib/bridge', async () => (await import('./fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import { bytesToBase64 } from '../lib/base64';
import { workspace } from '../workspace/workspace.svelte';
import { site } from '../frontmatter/site-model.svelte';
import type { CollectionSchema, SchemaField } from '../frontmatter/schema-types';
import DataCollectionView from './DataCollectionView.svelte';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const field = (name: string, more: Partial<SchemaField>): SchemaField => ({ name, kind: 'string', required: false, ...more });

describe('the data editor', () => {
  it('draws each field as the collection schema types it, and keys only the entries hold after the schema ones', async () => {
    workspace.vault.contentRoot = '/p/src/content';
    workspace.site.project = { root: '/p', hasAstro: true } as typeof workspace.site.project;
    fake.handlers.set('read_file_bytes', () =>
      bytesToBase64(new TextEncoder().encode('[{"id": "ada", "name": "Ada", "active": "yes", "joined": "2024-01-05", "extra": 1}]\n')));
    const fields = [
      field('name', { required: true }), field('active', { kind: 'boolean' }), field('joined', { kind: 'date' }),
      field('tags', { kind: 'array', itemKind: 'string' }),
    ];
    const schema: CollectionSchema = {
      collection: 'authors', synced: true, stale: false, order: fields.map((f) => f.name),
      fields: Object.fromEntries(fields.map((f) => [f.name, f])),
    };
    site.collectionSchemas = { authors: schema };
    const view = render(DataCollectionView, { name: 'authors', loader: { kind: 'file', path: 'src/data/authors.json' } });
    await fireEvent.click(await view.findByText('Ada', {}, { timeout: 30_000 }));
    await tick();
    const rows = [...view.container.querySelectorAll('.dc-row')].map((row) => [
      row.querySelector('.dc-key')!.textContent, row.querySelector('input, textarea')!.getAttribute('type') ?? 'textarea',
    ]);
    expect(rows).toEqual([['name*', 'text'], ['active', 'checkbox'], ['joined', 'date'], ['tags', 'textarea'], ['extra', 'number']]);
    cleanup();
  });
});
