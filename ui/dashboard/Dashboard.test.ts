import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

vi.mock('../lib/bridge', () => ({ invoke: async () => null, listen: () => () => {}, shellCall: async () => null }));
const bulkEdit = vi.hoisted(() => ({ bulkSetDraft: vi.fn(async () => {}), issues: new Map<string, { field: string; message: string; sure?: boolean }[]>() }));
vi.mock('../workspace/bulk-edit', async (original) => ({
  ...(await original<typeof import('../workspace/bulk-edit')>()),
  bulkSetDraft: bulkEdit.bulkSetDraft,
}));
vi.mock('../site/build-check', async (original) => ({
  ...(await original<typeof import('../site/build-check')>()),
  checkEntriesForBuild: async () => new Map(bulkEdit.issues),
}));

import { workspace } from '../workspace';
import Dashboard from './Dashboard.svelte';
import { collection, note } from './test-notes';

const blog = collection('blog', { hasDraftStatus: true, draftField: 'draft', tagsField: 'tags' });
const notes = [
  note('blog/a.md', { title: 'Alpha', date: '2024-01-01', draft: true }),
  note('blog/b.md', { title: 'Bravo', date: '2024-02-01', draft: true }),
  note('blog/c.md', { title: 'Charlie', date: '2024-03-01', draft: true }),
];

function show(extra: Record<string, unknown> = {}) {
  return render(Dashboard, {
    types: [blog], activeTypeId: blog.id, notes, loading: false, onSwitchType: vi.fn(), onOpen: vi.fn(), onToggleDraft: vi.fn(),
    onNew: vi.fn(), resolveImage: () => null, ...extra,
  });
}

const settle = async () => {
  for (let i = 0; i < 4; i++) await tick();
};
const cardTitles = (root: HTMLElement) => [...root.querySelectorAll('.vk-card-title')].map((t) => t.textContent);

beforeEach(() => {
  localStorage.clear();
  workspace.vault.contentRoot = '/v';
  bulkEdit.issues.clear();
  bulkEdit.bulkSetDraft.mockClear();
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('Dashboard', () => {
  it('shows "No matches" for only drafts filtered to published, and "Clear filters" brings them back', async () => {
    const { container, getByText } = show();
    expect(cardTitles(container)).toEqual(['Charlie', 'Bravo', 'Alpha']);
    await fireEvent.click(getByText('Published'));
    expect(getByText('No matches')).toBeTruthy();
    await fireEvent.click(getByText('Clear filters'));
    expect(cardTitles(container)).toHaveLength(3);
  });

  it('selects with Ctrl-click and a Shift range in display order and drafts the copy of the selection', async () => {
    const onOpen = vi.fn();
    const { container, getByText, getByTitle } = show({ onOpen });
    const card = (path: string) => container.querySelector(`.vk-card[data-path="/v/blog/${path}"]`)!;
    await fireEvent.click(card('c.md'), { ctrlKey: true });
    await fireEvent.click(card('a.md'), { shiftKey: true });
    expect(getByText('3 selected')).toBeTruthy();
    expect(onOpen).not.toHaveBeenCalled();
    await fireEvent.click(getByTitle('Mark everything selected as a draft'));
    expect(bulkEdit.bulkSetDraft).toHaveBeenCalledWith(['/v/blog/c.md', '/v/blog/b.md', '/v/blog/a.md'], true);
    // Escape in the search box leaves the selection; on the page it clears it.
    await fireEvent.keyDown(container.querySelector('input[type="search"]')!, { key: 'Escape' });
    expect(getByText('3 selected')).toBeTruthy();
    await fireEvent.keyDown(document.body, { key: 'Escape' });
    expect(container.querySelector('[aria-label="Selection actions"]')).toBeNull();
  });

  it('keeps the chosen view per collection and offers the order sort only in the list', async () => {
    const ordered = notes.map((n, i) => ({ ...n, frontmatter: { ...n.frontmatter, order: 3 - i } }));
    const first = show({ notes: ordered });
    const options = () => [...first.container.querySelectorAll('select[aria-label="Sort content"] option')].map((o) => o.textContent);
    expect(options()).not.toContain('Order');
    await fireEvent.click(first.getByTitle('List'));
    expect(options()).toContain('Order');
    cleanup();
    const again = show({ notes: ordered });
    expect(again.container.querySelectorAll('.dl-row')).toHaveLength(3);
  });

  it('checks the build 400 ms after the entries settle and filters to the entries with problems', async () => {
    vi.useFakeTimers();
    bulkEdit.issues.set('/v/blog/b.md', [{ field: 'title', message: 'Needs a title', sure: false }]);
    const { container, getByText, queryByText } = show();
    await vi.advanceTimersByTimeAsync(399);
    expect(queryByText('1 with problems')).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await settle();
    expect(container.querySelector('.vk-card-issue')!.textContent).toContain('Build warning');
    await fireEvent.click(getByText('1 with problems'));
    expect(cardTitles(container)).toEqual(['Bravo']);
  });
});
