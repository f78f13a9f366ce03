import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

const written: unknown[] = [];
vi.mock('../../lib/bridge', () => ({
  invoke: async (cmd: string, args: unknown) => {
    if (cmd === 'write_velk_json') written.push(args);
    return null;
  },
  listen: () => () => {},
  shellCall: async () => null,
}));

import { siteChoices, workspace } from '../../workspace';
import { settingsStore } from '../settings.svelte';
import { defaultSettings } from '../defaults';
import type { ProjectInfo } from '../../lib/records';
import SettingsScreen from './SettingsScreen.svelte';
import { shortPath, titlePlaceholder } from './content';

Element.prototype.scrollIntoView = () => {};

const PROJECT: ProjectInfo = {
  root: '/sites/blog', hasAstro: true, packageManager: 'npm', packageManagerSource: 'lockfile', trailingSlash: 'ignore',
  base: '/', site: 'https://blog.example', buildFormat: 'directory', siteTitle: 'Blog', titlePrefix: '', titleSuffix: '',
  titleTemplate: '',
};

beforeEach(() => {
  settingsStore.values = defaultSettings();
  workspace.vault.contentRoot = '/sites/blog/src/content';
  workspace.site.project = PROJECT;
  workspace.site.siteConfigs = null;
  siteChoices.choices = { lists: {} };
  workspace.status = '';
  written.length = 0;
});
afterEach(() => cleanup());

async function openContent(groups: string[] = []) {
  workspace.panels.settingsSection = 'content';
  const view = render(SettingsScreen, { onclose: () => {} });
  for (let i = 0; i < 3; i++) await tick();
  for (const group of groups) await fireEvent.click(view.container.querySelector(`#st-group-${group}`)!);
  return view;
}

const change = async (field: HTMLInputElement, value: string) => {
  field.value = value;
  await fireEvent.change(field);
  for (let i = 0; i < 3; i++) await tick();
};

describe('the Content section', () => {
  it('lands here when the site section is asked for but absent', async () => {
    const { container } = await openContent();
    workspace.panels.settingsSection = 'site';
    await tick();
    await tick();
    expect(container.querySelector('[aria-current="page"]')!.textContent).toBe('Content');
  });

  it('without collections says so and still lists the stock photo and SEO groups', async () => {
    const { getByText, container } = await openContent();
    expect(getByText(/No collections found\. Velk reads them from content\.config\.ts, or from folders of Markdown\./)).toBeTruthy();
    const groups = [...container.querySelectorAll('[data-st-group]')].map((g) => g.getAttribute('data-st-group'));
    expect(groups).toEqual(['collections', 'stock', 'site', 'seo', 'project']);
    workspace.vault.contentRoot = null;
    await tick();
    expect(getByText('Open a folder to see its collections.')).toBeTruthy();
  });

  it('opens a group asked for by name', async () => {
    workspace.panels.settingsGroup = 'stock';
    const { getByLabelText } = await openContent();
    expect(getByLabelText('Provider')).toBeTruthy();
    expect(workspace.panels.settingsGroup).toBeNull();
  });

  it('keeps stock keys in password fields that are not filled in by the browser', async () => {
    const { getByLabelText } = await openContent(['stock']);
    const key = getByLabelText('Unsplash access key') as HTMLInputElement;
    expect([key.type, key.autocomplete]).toEqual(['password', 'off']);
    await change(key, ' secret-key ');
    expect(settingsStore.values.unsplashKey).toBe('secret-key');
    await change(getByLabelText('Provider') as unknown as HTMLInputElement, 'pexels');
    expect((getByLabelText('Pexels API key') as HTMLInputElement).type).toBe('password');
  });

  it('refuses a live site address with a blank and keeps the stored one; a bare host gets https', async () => {
    const { getByLabelText } = await openContent(['site']);
    const field = getByLabelText('Live site address') as HTMLInputElement;
    await change(field, 'blog.example.com');
    expect(siteChoices.choices.site).toBe('https://blog.example.com');
    expect(field.value).toBe('https://blog.example.com');
    await change(field, 'my site.com');
    expect(workspace.status).toBe('my site.com is not a web address.');
    expect(field.value).toBe('https://blog.example.com');
    expect(siteChoices.choices.site).toBe('https://blog.example.com');
    await change(field, '  ');
    expect(siteChoices.choices.site).toBeUndefined();
  });

  it('refuses a page title without %s and removes an empty one', async () => {
    const { getByLabelText } = await openContent(['seo']);
    const field = getByLabelText('Page title') as HTMLInputElement;
    await change(field, '%s · Blog');
    expect(siteChoices.choices.titleTemplate).toBe('%s · Blog');
    await change(field, 'Blog');
    expect(workspace.status).toBe('Put %s where the page title goes.');
    expect(siteChoices.choices.titleTemplate).toBe('%s · Blog');
    expect(field.value).toBe('%s · Blog');
    await change(field, '');
    expect(siteChoices.choices.titleTemplate).toBeUndefined();
  });

  it('clamps the SEO thresholds and stores a minimum above its maximum as entered', async () => {
    const { getByLabelText } = await openContent(['seo']);
    await change(getByLabelText('Title length minimum') as HTMLInputElement, '0');
    await change(getByLabelText('Title length maximum') as HTMLInputElement, '900');
    expect([settingsStore.values.seoTitleMin, settingsStore.values.seoTitleMax]).toEqual([1, 200]);
    await change(getByLabelText('Description length minimum') as HTMLInputElement, '300');
    await change(getByLabelText('Description length maximum') as HTMLInputElement, '150');
    expect([settingsStore.values.seoDescMin, settingsStore.values.seoDescMax]).toEqual([300, 150]);
    expect(settingsStore.seoThresholds.description).toEqual([150, 300]);
    await change(getByLabelText('Minimum words') as HTMLInputElement, '');
    expect(settingsStore.values.seoMinWords).toBe(300);
  });

  it('turns redirects on rename off while the redirect key is blank', async () => {
    settingsStore.values = { ...defaultSettings(), redirectField: '  ' };
    const { getByLabelText, getByText } = await openContent(['site']);
    expect((getByLabelText('Redirects on rename') as HTMLSelectElement).disabled).toBe(true);
    expect(getByText('Off while the redirect field in Usability is empty.')).toBeTruthy();
  });
});

describe('small rules', () => {
  it.each([
    [{ titleTemplate: '%s — Docs', titlePrefix: 'x', titleSuffix: '', siteTitle: 'S' }, '%s — Docs'],
    [{ titleTemplate: 'Docs', titlePrefix: '', titleSuffix: ' | Docs', siteTitle: 'S' }, '%s | Docs'],
    [{ titleTemplate: '', titlePrefix: '', titleSuffix: '', siteTitle: 'Blog' }, '%s | Blog'],
    [{ titleTemplate: '', titlePrefix: '', titleSuffix: '', siteTitle: '' }, '%s'],
  ])('title placeholder %#', (project, expected) => {
    expect(titlePlaceholder(project)).toBe(expected);
  });

  it('shortens a path to its last parts', () => {
    expect(shortPath('/sites/blog/src/content.config.ts', 2)).toBe('src/content.config.ts');
    expect(shortPath('/sites/blog/astro.config.mjs', 1)).toBe('astro.config.mjs');
  });
});
