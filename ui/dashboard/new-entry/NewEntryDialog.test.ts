import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/svelte';
import { flushSync } from 'svelte';
import { typesFromFolders, type ContentType } from '../../frontmatter/content-types';
import type { NoteMeta } from '../../lib/records';
import NewEntryDialog from './NewEntryDialog.svelte';

const [posts] = typesFromFolders(['posts']);
const docs: ContentType = { ...posts, id: 'docs', name: 'Docs', folder: 'docs', orderField: 'order', hasDraftStatus: false };
const meta = (relPath: string): NoteMeta => ({ path: `/v/${relPath}`, relPath, folder: '', name: relPath, modifiedMs: 0, frontmatter: {} });

function open(types: ContentType[], notes: NoteMeta[] = []) {
  const onCreate = vi.fn(async () => {});
  const onClose = vi.fn();
  render(NewEntryDialog, { props: { types, defaultTypeId: types[0].id, defaultSection: null, notes, tree: [], onCreate, onClose } });
  flushSync();
  return { onCreate, onClose, title: screen.getByPlaceholderText('Title') as HTMLInputElement };
}

afterEach(() => cleanup());

// The first render compiles the dialog and its model, which takes seconds on a busy machine.
describe('the New entry dialog', { timeout: 20_000 }, () => {
  it('opens with the title focused, shows the path and creates on Enter', async () => {
    const { onCreate, title } = open([posts, docs], [meta('posts/hello.md')]);
    expect(document.activeElement).toBe(title);
    expect(screen.getByRole('dialog', { name: 'New entry' })).toBeTruthy();
    expect(screen.getByRole('radiogroup', { name: 'Content type' })).toBeTruthy();
    await fireEvent.input(title, { target: { value: 'Hello' } });
    expect(screen.getByTestId('new-entry-path').textContent).toBe('posts/hello-1.md');
    await fireEvent.keyDown(title, { key: 'Enter' });
    expect(onCreate).toHaveBeenCalledWith('posts', 'Hello', {});
  });

  it('does nothing on Enter with an order that is not a number', async () => {
    const { onCreate, title } = open([docs]);
    await fireEvent.input(title, { target: { value: 'Intro' } });
    const order = screen.getByPlaceholderText('Append');
    await fireEvent.input(order, { target: { value: 'abc' } });
    await fireEvent.keyDown(order, { key: 'Enter' });
    expect(onCreate).not.toHaveBeenCalled();
    await fireEvent.input(order, { target: { value: '4' } });
    await fireEvent.keyDown(order, { key: 'Enter' });
    expect(onCreate).toHaveBeenCalledWith('docs', 'Intro', { order: 4 });
  });

  it('keeps Create disabled without a title and closes on Escape or Cancel', async () => {
    const { onClose } = open([posts]);
    const create = screen.getByRole('button', { name: 'Create' }) as HTMLButtonElement;
    expect(create.disabled).toBe(true);
    await fireEvent.keyDown(window, { key: 'Escape' });
    await fireEvent.click(screen.getByRole('button', { name: 'Cancel' }));
    expect(onClose).toHaveBeenCalledTimes(2);
  });

  it('warns about files the loader skips and creates only from "Create anyway"', async () => {
    const mdx: ContentType = { ...posts, extension: 'mdx', pattern: ['**/*.md'] };
    const { onCreate, title } = open([mdx]);
    await fireEvent.input(title, { target: { value: 'Hi' } });
    expect(screen.getByText(/only loads files matching/).textContent).toContain('Posts only loads files matching **/*.md, so this page');
    await fireEvent.keyDown(title, { key: 'Enter' });
    expect(onCreate).not.toHaveBeenCalled();
    await fireEvent.click(screen.getByRole('button', { name: 'Create anyway' }));
    expect(onCreate).toHaveBeenCalledWith('posts', 'Hi', {});
  });
});
