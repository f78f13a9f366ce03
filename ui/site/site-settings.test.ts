import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../lib/bridge', async () => (await import('./fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import { bytesToBase64 } from '../lib/base64';
import {
  findSettingsSchema, isExcludedSettingKey, patchSiteSetting, PATCH_DELAY_MS, settingTitleFromKey, siteSettingFields,
  settingsSchemaOf, type ScannedSetting,
} from './site-settings';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const field = (key: string, value: string, valueKind = 'string'): ScannedSetting => ({ key, value, valueKind });
const rows = (...args: Parameters<typeof siteSettingFields>) => siteSettingFields(...args).map((r) => [r.key, r.title, r.control, r.scope]);

describe('keys and titles', () => {
  it.each([
    ['FOOTER_CONTENT', true], ['SNIPPETS_X', true], ['DEPLOYMENT_TARGET', true], ['COOKIE_BANNER', true],
    ['ANALYTICS_ID', true], ['BLOG_COMMENTS_ON', true], ['USE_GISCUS', true], ['FOOTER_ENABLED', false], ['SITE_TITLE', false],
  ])('%s excluded: %s', (key, excluded) => expect(isExcludedSettingKey(key)).toBe(excluded));

  it.each([
    ['SITE_LOGO', 'Logo'], ['FEATURE_SHARE_BUTTONS', 'Share Buttons'], ['OPTIONAL_CONTENT_TYPES_NOTES', 'Notes'],
    ['POSTS_PER_PAGE', 'Posts Per Page'], ['FONTS_SIZE', 'Size'],
  ])('%s is titled %s', (key, title) => expect(settingTitleFromKey(key)).toBe(title));
});

describe('siteSettingFields', () => {
  const scanned = [
    field('FOOTER_CONTENT', '<p>'), field('SITE_LOGO', '/logo.svg'), field('POSTS_PER_PAGE', '10', 'number'),
    field('FEATURE_TOC', 'true', 'bool'), field('THEME', 'solarized'),
  ];

  it('keeps code settings out, titles unknown keys, and lists advanced ones only when asked', () => {
    expect(rows(scanned, 'unknown', {}, false)).toEqual([
      ['SITE_LOGO', 'Logo', 'text', 'basic'], ['FEATURE_TOC', 'Table of contents', 'toggle', 'basic'], ['THEME', 'Color theme', 'select', 'basic'],
    ]);
    expect(rows(scanned, 'unknown', {}, true).map((r) => r[0])).toContain('POSTS_PER_PAGE');
    expect(siteSettingFields([field('POSTS_PER_PAGE', '10', 'number')], 'x', {}, true)[0]).toMatchObject({ control: 'number', scope: 'advanced' });
  });

  it('offers the family\'s theme list', () => {
    const brevin = siteSettingFields([field('THEME', 'solarized')], 'brevin', {}, false)[0];
    expect(brevin.options![0].value).toBe('brevin');
    const other = siteSettingFields([field('THEME', 'solarized')], 'vintor', {}, false)[0];
    expect(other.options!.map((o) => o.value).at(-1)).toBe('custom');
  });

  it('lets the schema bring back, rename, group and order settings', () => {
    const schema = settingsSchemaOf({
      settings: [{ id: 'FEATURE_TOC', title: 'Contents box' }],
      groups: [{ title: 'Footer', settings: [{ id: 'FOOTER_CONTENT', title: 'Footer HTML', type: 'text' }, { id: 'FEATURE_TOC', scope: 'advanced' }] }],
    });
    expect(schema.FEATURE_TOC).toMatchObject({ title: 'Contents box', scope: 'advanced', group: 'Footer', order: 0 });
    expect(rows(scanned, 'unknown', schema, true).slice(0, 2)).toEqual([
      ['FEATURE_TOC', 'Contents box', 'toggle', 'advanced'], ['FOOTER_CONTENT', 'Footer HTML', 'text', 'basic'],
    ]);
    expect(rows(scanned, 'unknown', schema, false).map((r) => r[0])).not.toContain('FEATURE_TOC');
  });
});

describe('findSettingsSchema', () => {
  it('takes the project src folder\'s schema when none is beside the site configuration, passing over unreadable ones', async () => {
    const files: Record<string, string> = {
      '/p/src/config/config.settings.json': '{ not json',
      '/p/src/config.settings.yml': 'settings:\n  - id: SITE_LOGO\n    title: Brand mark\n',
      '/p/config.settings.yaml': 'settings:\n  - id: SITE_LOGO\n    title: Root\n',
    };
    fake.handlers.set('read_file_bytes', (args) => {
      const text = files[args.path as string];
      if (text === undefined) throw new Error('No such file');
      return bytesToBase64(new TextEncoder().encode(text));
    });
    expect(await findSettingsSchema('/p/src/config/site.ts', '/p/src/content', '/p')).toEqual({ SITE_LOGO: { title: 'Brand mark', order: 0 } });
  });
});

describe('patchSiteSetting', () => {
  beforeEach(() => {
    vi.useFakeTimers();
    fake.calls.length = 0;
    fake.handlers.clear();
  });
  afterEach(() => vi.useRealTimers());
  const patches = () => fake.calls.filter((c) => c.cmd === 'patch_site_config').map((c) => [c.args.key, c.args.value]);

  it('sends a typed value once, after the last edit settles', async () => {
    const box = { key: 'FEATURE_TOC_DEPTH', valueKind: 'number', control: 'number' };
    void patchSiteSetting('/p/site.ts', box, '12');
    await vi.advanceTimersByTimeAsync(PATCH_DELAY_MS - 50);
    void patchSiteSetting('/p/site.ts', box, '120');
    await vi.advanceTimersByTimeAsync(PATCH_DELAY_MS - 50);
    expect(patches()).toEqual([]);
    await vi.advanceTimersByTimeAsync(50);
    expect(patches()).toEqual([['FEATURE_TOC_DEPTH', '120']]);
  });

  it('sends a switch at once while a text edit of another key waits', async () => {
    void patchSiteSetting('/p/site.ts', { key: 'SITE_TITLE', valueKind: 'string', control: 'text' }, 'Hello');
    await patchSiteSetting('/p/site.ts', { key: 'FEATURE_TOC', valueKind: 'bool', control: 'toggle' }, 'false');
    expect(patches()).toEqual([['FEATURE_TOC', 'false']]);
    await vi.advanceTimersByTimeAsync(PATCH_DELAY_MS);
    expect(patches()).toEqual([['FEATURE_TOC', 'false'], ['SITE_TITLE', 'Hello']]);
  });

  it('an immediate send cancels the pending edit of the same setting', async () => {
    const menu = { key: 'THEME', valueKind: 'string', control: 'select' };
    void patchSiteSetting('/p/site.ts', menu, 'nord');
    await patchSiteSetting('/p/site.ts', menu, 'sky', true);
    await vi.advanceTimersByTimeAsync(PATCH_DELAY_MS * 2);
    expect(patches()).toEqual([['THEME', 'sky']]);
  });
});
