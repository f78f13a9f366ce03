// The project's facts follow its configuration: an edit in Settings > Site, a saved configuration tab and a
// change the watcher reports each read them again, so the SEO audit's composed title shows the new site title.
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';

vi.mock('../lib/bridge', async () => {
  const fake = (await import('./fake-commands')).createFakeCommands();
  const listeners = new Map<string, (payload: unknown) => void>();
  return { ...fake, listeners, listen: (event: string, handler: (payload: unknown) => void) => {
    listeners.set(event, handler);
    return () => {};
  } };
});

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import type { ProjectInfo } from '../lib/records';
import { composeTitle } from '../seo/entry-audit';
import { pageTitleParts } from '../seo/title-parts';
import type { Tab } from '../workspace/types';
import { workspace } from '../workspace/workspace.svelte';
import { followSiteConfiguration } from './project-info.svelte';
import { patchSiteSetting } from './site-settings';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands> & { listeners: Map<string, (payload: unknown) => void> };
const ROOT = '/p';
const SITE_CONFIG = '/p/src/config.ts';
const project = (siteTitle: string) => ({ root: ROOT, hasAstro: true, siteTitle }) as ProjectInfo;
const detections = () => fake.calls.filter((c) => c.cmd === 'detect_project').length;
const composed = () => composeTitle('Post', pageTitleParts());
const tab = (path: string, dirty: boolean) => ({ path, name: path.split('/').pop(), kind: 'text', dirty }) as Tab;

beforeEach(() => {
  fake.calls.length = 0;
  fake.handlers.clear();
  fake.handlers.set('detect_project', () => project('New title'));
  workspace.vault.contentRoot = '/p/src/content';
  workspace.site.project = project('Old title');
  workspace.site.siteConfigs = { siteConfig: SITE_CONFIG, astroConfig: '/p/astro.config.mjs', contentConfig: null, hasConfigMarkers: true };
  workspace.tabs.list = [];
  followSiteConfiguration();
  flushSync();
});

describe('the project read again', () => {
  it('after a setting is written in Settings > Site: the composed title takes the new site title', async () => {
    expect(composed()).toBe('Post | Old title');
    await patchSiteSetting(SITE_CONFIG, { key: 'SITE_TITLE', valueKind: 'string', control: 'text' }, 'New title', true);
    await vi.waitFor(() => expect(composed()).toBe('Post | New title'), { timeout: 30_000 });
  });

  it.each([
    ['the site configuration', SITE_CONFIG, 1],
    ['the Astro configuration', '/p/astro.config.mjs', 1],
    ['a note', '/p/src/content/blog/a.md', 0],
  ])('when the watcher reports %s changed: %s detections', async (_name, path, expected) => {
    fake.listeners.get('vault-changed')!({ renames: [], changed: [path], removed: [] });
    // The detection is asked for at once, so its absence is seen at once too.
    expect(detections()).toBe(expected);
    if (expected) await vi.waitFor(() => expect(composed()).toBe('Post | New title'), { timeout: 30_000 });
  });

  it.each([
    ['a configuration tab', SITE_CONFIG, 1],
    ['a note tab', '/p/src/content/blog/a.md', 0],
  ])('when %s is saved: %s detections', async (_name, path, expected) => {
    workspace.tabs.list = [tab(path, false)];
    flushSync();
    workspace.tabs.list[0].dirty = true;
    flushSync();
    expect(detections()).toBe(0);
    workspace.tabs.list[0].dirty = false;
    flushSync();
    expect(detections()).toBe(expected);
  });
});
