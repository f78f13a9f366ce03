// Settings > Site is reachable on a site whose configuration marks no settings once its theme is known, so the
// update notice's "Update it from Settings > Site." leads somewhere; it then holds only the theme rows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, render } from '@testing-library/svelte';

vi.mock('../../lib/bridge', async () => (await import('../../site/fake-commands')).createFakeCommands());

import * as bridge from '../../lib/bridge';
import type { createFakeCommands } from '../../site/fake-commands';
import type { Theme } from '../../lib/records';
import { allSettingsSections, sectionShown } from './sections';
import { themeUpdate } from '../../theme_update/store.svelte';
import { siteChoices } from '../../site/site-choices.svelte';
import { workspace } from '../../workspace/workspace.svelte';
import './site-section';
import SiteSection from '../../site/SiteSection.svelte';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const THEME: Theme = { id: 'astro-pure', name: 'astro-pure', source: { kind: 'github', repo: 'x/astro-pure' }, version: '1.4.8', foundBy: 'package name' };
const siteSection = () => allSettingsSections().find((s) => s.id === 'site')!;

function site(markers: boolean, theme: Theme | null, choice?: string) {
  workspace.vault.contentRoot = '/p/src/content';
  workspace.site.project = { root: '/p', hasAstro: true } as typeof workspace.site.project;
  workspace.site.siteConfigs = { siteConfig: '/p/src/site.config.ts', astroConfig: '/p/astro.config.mjs', contentConfig: null, hasConfigMarkers: markers };
  themeUpdate.theme = theme;
  themeUpdate.latest = theme ? { current: theme.version, latest: '1.4.9', newer: true } as typeof themeUpdate.latest : null;
  siteChoices.choices = choice ? { lists: {}, theme: choice } : { lists: {} };
}

beforeEach(() => {
  fake.calls.length = 0;
  fake.handlers.clear();
  fake.handlers.set('scan_site_config', () => []);
});
afterEach(() => cleanup());

describe('the Site tab', () => {
  it.each([
    ['marked settings', true, null, undefined, true],
    ['a detected theme without marked settings', false, THEME, undefined, true],
    ['theme detection turned off there', false, null, 'off', true],
    ['neither', false, null, undefined, false],
  ])('with %s is shown: %s', (_name, markers, theme, choice, shown) => {
    site(markers, theme, choice);
    expect(sectionShown(siteSection())).toBe(shown);
  });

  it('without marked settings holds the theme rows, with the update, and nothing of the marked form', () => {
    site(false, THEME);
    const view = render(SiteSection);
    expect(view.getByText('Theme updates')).toBeTruthy();
    expect(view.getByRole('button', { name: 'Update to 1.4.9' })).toBeTruthy();
    expect(view.queryByText(/Marked settings from this project/)).toBeNull();
    expect(view.queryByText('Show advanced settings')).toBeNull();
    expect(fake.calls.some((c) => c.cmd === 'scan_site_config')).toBe(false);
  });
});
