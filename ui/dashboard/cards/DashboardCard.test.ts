import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

vi.mock('../../lib/bridge', () => ({ invoke: async () => null, listen: () => () => {}, shellCall: async () => null }));

const thumbs = vi.hoisted(() => new Map<string, string | 'missing' | null>());
vi.mock('../../workspace/cover-cache', async (original) => ({
  ...(await original<typeof import('../../workspace/cover-cache')>()),
  resolveCardImage: async (_note: string, path: string) => thumbs.get(path) ?? null,
}));

import type { CardField } from '../../frontmatter/card-fields';
import type { NoteMeta } from '../../lib/records';
import DashboardCard from './DashboardCard.svelte';
import { cardMenu } from './menu';

/** An IntersectionObserver the test moves by hand. */
class FakeObserver {
  static all: FakeObserver[] = [];
  targets: Element[] = [];
  constructor(readonly callback: IntersectionObserverCallback, readonly options?: IntersectionObserverInit) {
    FakeObserver.all.push(this);
  }
  observe(target: Element) {
    this.targets.push(target);
  }
  disconnect() {
    this.targets = [];
  }
  unobserve() {}
  takeRecords() {
    return [];
  }
  static show(visible = true) {
    for (const o of [...FakeObserver.all]) {
      if (o.targets.length === 0) continue;
      const entries = o.targets.map((target) => ({ target, isIntersecting: visible }) as IntersectionObserverEntry);
      o.callback(entries, o as unknown as IntersectionObserver);
    }
  }
}

const note: NoteMeta = { path: '/site/src/content/blog/a.md', relPath: 'blog/a.md', folder: 'blog', name: 'a.md', modifiedMs: 0, frontmatter: {} };

function props(extra: Record<string, unknown> = {}) {
  return {
    note, path: note.path, title: 'Hello', description: 'About it', dateLabel: 'Mar 5, 2025', tags: [], url: '/blog/a/',
    draft: false, hasDraftStatus: true, resolveImage: vi.fn(async () => null), coverKey: 'k1',
    onOpen: vi.fn(), onToggleDraft: vi.fn(), onSelect: vi.fn(), ...extra,
  };
}

const settle = async () => {
  for (let i = 0; i < 4; i++) await tick();
};

beforeEach(() => {
  FakeObserver.all = [];
  vi.stubGlobal('IntersectionObserver', FakeObserver);
  thumbs.clear();
});
afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
});

describe('DashboardCard', () => {
  it('shows repeated tags once, four of them and the count of the rest', () => {
    const { container, rerender } = render(DashboardCard, props({ tags: ['a', 'b', 'a'] }));
    expect([...container.querySelectorAll('.vk-card-tag')].map((t) => t.textContent)).toEqual(['a', 'b']);
    void rerender({ tags: ['a', 'b', 'c', 'b', 'd', 'e', 'f'] });
    return tick().then(() => {
      expect(container.querySelectorAll('.vk-card-tag')).toHaveLength(4);
      expect(container.querySelector('.vk-card-tags .vk-card-more')!.textContent).toBe('+2');
    });
  });

  it('shows the address, or "Not a page" for an entry without one', async () => {
    const { getByText, getByTitle, rerender } = render(DashboardCard, props());
    expect(getByTitle('/blog/a/').textContent).toBe('/blog/a/');
    await rerender({ url: '' });
    expect(getByText('Not a page').getAttribute('title')).toBe('No page of its own on the site');
  });

  it.each([
    [true, 'Draft', 'Publish this content'],
    [false, 'Published', 'Mark as draft'],
  ])('draft %s shows the badge %s that toggles without opening', async (draft, label, title) => {
    const p = props({ draft });
    const { getByText, container } = render(DashboardCard, p);
    const badge = getByText(label);
    expect(badge.getAttribute('title')).toBe(title);
    expect(container.querySelector('.vk-card')!.hasAttribute('data-draft')).toBe(draft);
    await fireEvent.click(badge);
    expect(p.onToggleDraft).toHaveBeenCalledWith(note.path);
    expect(p.onOpen).not.toHaveBeenCalled();
  });

  it('has no draft badge for a collection without draft status', () => {
    const { queryByText } = render(DashboardCard, props({ hasDraftStatus: false }));
    expect(queryByText('Published')).toBeNull();
  });

  it('selects with its check: toggle, Shift for a range, never opening', async () => {
    const p = props();
    const { getByRole, rerender } = render(DashboardCard, p);
    const check = getByRole('checkbox');
    expect([check.getAttribute('aria-checked'), check.getAttribute('aria-label'), check.getAttribute('tabindex')]).toEqual(['false', 'Select Hello', '-1']);
    expect(check.getAttribute('title')).toBe('Ctrl+click the card to select, Shift+click for a range');
    await fireEvent.click(check);
    await fireEvent.click(check, { shiftKey: true });
    expect(p.onSelect.mock.calls).toEqual([[note.path, 'toggle'], [note.path, 'range']]);
    expect(p.onOpen).not.toHaveBeenCalled();
    await rerender({ selected: true });
    expect([check.getAttribute('aria-checked'), check.getAttribute('aria-label')]).toEqual(['true', 'Deselect Hello']);
  });

  it('opens on a click or Enter, selects with Ctrl, Shift or Space', async () => {
    const p = props();
    const { container } = render(DashboardCard, p);
    const card = container.querySelector<HTMLElement>('.vk-card')!;
    await fireEvent.click(card);
    await fireEvent.keyDown(card, { key: 'Enter' });
    await fireEvent.click(card, { ctrlKey: true });
    await fireEvent.click(card, { shiftKey: true });
    await fireEvent.keyDown(card, { key: ' ' });
    expect(p.onOpen.mock.calls).toEqual([[note.path], [note.path]]);
    expect(p.onSelect.mock.calls).toEqual([[note.path, 'toggle'], [note.path, 'range'], [note.path, 'toggle']]);
  });

  it('shows the section page mark and the way into its section', async () => {
    const onEnter = vi.fn();
    const p = props({ pinned: true, inside: 3, onEnter });
    const { getByText } = render(DashboardCard, p);
    expect(getByText('Section page').getAttribute('title')).toBe("This section's own page, its folder's index file");
    const enter = getByText('3 pages inside');
    expect(enter.getAttribute('title')).toBe('Show the pages in this section');
    await fireEvent.click(enter);
    expect(onEnter).toHaveBeenCalledOnce();
    expect(p.onOpen).not.toHaveBeenCalled();
  });

  it('shows a build issue titled with its messages', () => {
    const { getByText } = render(DashboardCard, props({ buildIssue: 'one\ntwo', buildIssueLabel: 'Build warning' }));
    expect(getByText('Build warning').getAttribute('title')).toBe('one\ntwo');
  });

  it('draws each kind of field value', async () => {
    thumbs.set('here.png', 'blob:here');
    const fields: CardField[] = [
      { key: 'mood', value: { kind: 'text', text: 'calm' } },
      { key: 'featured', value: { kind: 'check', checked: true } },
      { key: 'updated', value: { kind: 'date', text: 'Jan 5, 2024' } },
      { key: 'author', value: { kind: 'pills', items: ['ann', 'bob', 'c', 'd', 'e'], dangling: ['bob'] } },
      { key: 'gallery', value: { kind: 'images', paths: ['img/gone.png', 'here.png'], flagMissing: true } },
      { key: 'poster', value: { kind: 'images', paths: ['x\\plain.png'], flagMissing: false } },
      { key: 'meta', value: { kind: 'fields', entries: [{ key: 'a.b', value: { kind: 'check', checked: false } }], more: 2 } },
    ];
    thumbs.set('img/gone.png', 'missing');
    thumbs.set('x\\plain.png', 'missing');
    const { container, getByText, getByTitle, getByLabelText } = render(DashboardCard, props({ fields }));
    expect([...container.querySelectorAll('dt')].map((dt) => dt.getAttribute('title'))).toEqual(fields.map((f) => f.key));
    expect(getByTitle('calm').textContent).toBe('calm');
    expect(getByLabelText('Checked')).toBeTruthy();
    expect(getByLabelText('Not checked')).toBeTruthy();
    expect(getByText('Jan 5, 2024')).toBeTruthy();
    expect(getByText('bob').getAttribute('title')).toBe('No entry in the referenced collection has the id bob.');
    expect(getByText('ann').classList.contains('vk-card-dangling')).toBe(false);
    expect(getByText('+1')).toBeTruthy();
    expect(getByText('2 more')).toBeTruthy();
    // The thumbnails wait for the card to be on screen.
    expect(container.querySelectorAll('.vk-thumb-wait')).toHaveLength(3);
    FakeObserver.show();
    await settle();
    const gone = getByText('gone.png');
    expect(gone.getAttribute('title')).toBe('No image at img/gone.png, so the build will fail.');
    expect(gone.classList.contains('vk-thumb-missing')).toBe(true);
    const plain = getByText('plain.png');
    expect([plain.getAttribute('title'), plain.classList.contains('vk-thumb-missing')]).toEqual(['x\\plain.png', false]);
    expect(container.querySelector('img.vk-thumb')!.getAttribute('src')).toBe('blob:here');
  });

  it('resolves the cover only once near the viewport, again when its key changes, ignoring late answers', async () => {
    let answer!: (url: string | null) => void;
    const resolveImage = vi.fn(() => new Promise<string | null>((resolve) => (answer = resolve)));
    const { container, rerender } = render(DashboardCard, props({ resolveImage }));
    await settle();
    expect(resolveImage).not.toHaveBeenCalled();
    const near = FakeObserver.all.find((o) => o.options?.rootMargin === '300px')!;
    expect(near).toBeTruthy();
    FakeObserver.show();
    await settle();
    expect(resolveImage).toHaveBeenCalledTimes(1);
    expect(near.targets).toEqual([]);
    const late = answer;
    await rerender({ coverKey: 'k2', coverFit: 'contain' });
    await settle();
    expect(resolveImage).toHaveBeenCalledTimes(2);
    expect(resolveImage.mock.calls[1]).toEqual([note, 'contain']);
    answer('blob:new');
    late('blob:old');
    await settle();
    expect(container.querySelector('.vk-card-cover img')!.getAttribute('src')).toBe('blob:new');
  });

  it('shows no cover when resolving fails', async () => {
    const { container } = render(DashboardCard, props({ resolveImage: async () => Promise.reject(new Error('no')) }));
    FakeObserver.show();
    await settle();
    expect(container.querySelector('.vk-card-cover')).toBeNull();
    expect(container.querySelector('.vk-card-title')!.textContent).toBe('Hello');
  });
});

describe('cardMenu', () => {
  const base = { path: '/p/a.md', title: 'A', draft: true, hasDraftStatus: true, inside: 2, onOpen: () => {}, onToggleDraft: () => {} };
  const labels = (entries: ReturnType<typeof cardMenu>) => entries.map((e) => (e === 'separator' ? '-' : e.label));

  it('lists the actions in order, with Linux names and Trash shown as dangerous', () => {
    const entries = cardMenu({ ...base, onEnter: () => {}, onNewInside: () => {} });
    expect(labels(entries)).toEqual([
      'Open', 'Open section', 'New page inside', 'Publish', '-', 'Copy relative path', 'Copy absolute path',
      'Reveal in file manager', '-', 'Rename', 'Move to Trash',
    ]);
    const trash = entries.at(-1);
    expect(trash !== 'separator' && trash?.danger).toBe(true);
  });

  it('leaves out the section actions it has no way to do and names the draft action by state', () => {
    expect(labels(cardMenu({ ...base, draft: false, inside: 0, onEnter: () => {} })).slice(0, 3)).toEqual(['Open', 'Mark as draft', '-']);
    expect(labels(cardMenu({ ...base, hasDraftStatus: false }))[1]).toBe('-');
  });
});
