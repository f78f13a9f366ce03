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
