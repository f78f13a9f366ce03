import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';
import { flushSync } from 'svelte';

vi.mock('../../lib/bridge', () => ({ invoke: async () => null, listen: () => () => {}, shellCall: async () => null }));

import { workspace } from '../../workspace';
import { prefs } from '../../settings/prefs';
import TabStrip from './TabStrip.svelte';
import StatusBar from '../statusbar/StatusBar.svelte';
import { loadWordGoals } from '../../workspace/goals.svelte';

const V = '/sites/blog';

// jsdom lays nothing out.
Element.prototype.scrollIntoView = () => {};

beforeEach(() => {
  workspace.vault.contentRoot = V;
  workspace.panels.view = 'editor';
  workspace.status = '';
  workspace.editor.words = 0;
  workspace.tabs.list = [];
  workspace.tabs.active = null;
});
afterEach(() => cleanup());

describe('the tab strip', () => {
  it('marks the active, unsaved, failed, deleted and MDX tabs', () => {
    workspace.tabs.list = [
      { path: `${V}/a.md`, name: 'First', dirty: false, kind: 'markdown' },
      { path: `${V}/b.mdx`, name: 'Second', dirty: true, kind: 'markdown', saveFailed: true },
      { path: `${V}/gone.md`, name: 'Gone', dirty: false, kind: 'markdown', missing: true },
    ];
    workspace.tabs.active = `${V}/b.mdx`;
    const { container } = render(TabStrip);
    const tabs = [...container.querySelectorAll('.vk-tab')];
    expect(tabs.map((t) => t.querySelector('.vk-tab-name')!.textContent)).toEqual(['First', 'Second', 'Gone']);
    expect(container.querySelector('.vk-tab.vk-active .vk-tab-name')!.textContent).toBe('Second');
    expect(tabs[1].classList.contains('vk-dirty')).toBe(true);
    expect(tabs[1].querySelector('.vk-save-failed')!.getAttribute('title')).toBe(
      'Not saved: the last save failed. A copy is kept for recovery.',
    );
    expect(tabs[1].querySelector('.vk-badge')!.textContent).toBe('MDX');
    expect(tabs[0].querySelector('.vk-badge')).toBeNull();
    expect(tabs[2].getAttribute('title')).toBe('Deleted outside Velk. The text is still here; Ctrl+S writes it back.');
    expect(tabs[0].querySelector('.vk-tab-close')!.getAttribute('title')).toBe('Close (Ctrl+W)');
  });
});

describe('the status bar', () => {
  it('shows the word count, then progress toward a goal, and the status text above both', () => {
    workspace.tabs.list = [{ path: `${V}/posts/a.md`, name: 'A', dirty: false, kind: 'markdown' }];
    workspace.tabs.active = `${V}/posts/a.md`;
    workspace.editor.words = 1600;
    const { container } = render(StatusBar);
    const count = () => container.querySelector('.vk-word-count');
    expect(count()!.textContent!.trim()).toBe('1,600 words');

    void prefs.patchPrefs({ wordGoals: { '/sites/blog': { 'posts/a.md': 1500 } } });
    loadWordGoals();
    flushSync();
    expect(count()!.textContent!.trim()).toBe('1,600 / 1,500 words');
    expect(container.querySelector('.vk-goal-done')).not.toBeNull();
    expect((container.querySelector('.vk-goal-bar span') as HTMLElement).style.width).toBe('100%');

    workspace.status = 'Saved';
    flushSync();
    expect(container.querySelector('.vk-status-text')!.textContent).toBe('Saved');
    expect(count()).toBeNull();
  });
});
