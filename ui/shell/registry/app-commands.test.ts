import { afterEach, describe, expect, it } from 'vitest';
import { settingsStore } from '../../settings/settings.svelte';
import { defaultSettings } from '../../settings/defaults';
import { appCommands } from './app-commands';

describe('text snippet commands', () => {
  afterEach(() => {
    settingsStore.values = defaultSettings();
  });

  it('come last, one per snippet of the setting, named after it', () => {
    const names = appCommands().map((c) => [c.id, c.name]);
    expect(names.slice(-3)).toEqual([
      ['snippet:starter-callout', 'Insert: Callout: note'],
      ['snippet:starter-callout-warning', 'Insert: Callout: warning'],
      ['snippet:starter-details', 'Insert: Collapsible section'],
    ]);
    settingsStore.values = { ...settingsStore.values, textSnippets: [{ id: 'sig', name: 'Signature', body: '-- me' }] };
    expect(appCommands().filter((c) => c.id.startsWith('snippet:')).map((c) => c.name)).toEqual(['Insert: Signature']);
  });

  it('are not shown without an entry in the editor', () => {
    const snippet = appCommands().find((c) => c.id === 'snippet:starter-callout')!;
    expect(snippet.when?.()).toBe(false);
  });
});

describe('the registry', () => {
  // The order decides between two commands bound to the same shortcut.
  const ORDER = [
    'command-palette', 'open-content', 'new-tab', 'new-content', 'dashboard', 'toggle-preview', 'publish', 'pull', 'search',
    'find-in-entry', 'replace-in-entry', 'replace', 'seo-audit', 'source-mode', 'insert-link', 'link-as', 'save',
    'toggle-left-sidebar', 'toggle-right-sidebar', 'toggle-theme', 'toggle-tab-bar', 'toggle-toolbar', 'next-tab', 'prev-tab',
    'next-tab-alt', 'prev-tab-alt', 'tab-1', 'tab-2', 'tab-3', 'tab-4', 'tab-5', 'tab-6', 'tab-7', 'tab-8', 'tab-9', 'close-tab',
    'nav-back', 'nav-forward', 'insert-image', 'insert-image-field', 'toggle-task', 'toggle-frontmatter', 'reading-view',
    'tab-focus', 'reveal-active', 'trash-note', 'insert-component', 'manage-tags', 'fold-all', 'unfold-all', 'fold-more',
    'fold-less', 'fullscreen', 'zen-mode', 'typewriter-mode', 'word-goal', 'word-goal-remove', 'copy-live-url', 'astro-sync',
    'open-live-url', 'settings', 'convert-remote-images', 'copy-heading-link', 'open-terminal', 'rename-note', 'reload-note',
    'repair-folder-notes', 'open-folder', 'check-for-updates', 'about', 'open-docs', 'new-window', 'open-site-config',
    'open-astro-config', 'open-content-config', 'relearn-project',
  ];

  it('holds the folding commands, with their names and keys', () => {
    const byId = new Map(appCommands().map((c) => [c.id, c]));
    expect(['toggle-frontmatter', 'fold-more', 'fold-less'].map((id) => [byId.get(id)?.name, byId.get(id)?.hotkey])).toEqual([
      ['Fold frontmatter', 'Ctrl+Alt+P'], ['Fold more', undefined], ['Fold less', undefined],
    ]);
  });

  it('lists the commands in registry order', () => {
    const ids = appCommands().map((c) => c.id).filter((id) => ORDER.includes(id));
    expect(ids).toEqual([...ids].sort((a, b) => ORDER.indexOf(a) - ORDER.indexOf(b)));
  });
});
