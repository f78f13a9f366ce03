import { describe, expect, it } from 'vitest';
import { setPathCaseFolding } from '../lib/paths';
import { assetsFolder, fieldName, normaliseProjectSettings, ProjectSettingsStore, relativeFolder } from './project-settings';

describe('folder and field-name rules', () => {
  it.each([
    [' src\\content/ ', 'src/content'],
    ['/docs/', 'docs'],
    ['', null],
    ['a/../b', null],
    ['./a', null],
    ['a//b', null],
    [3, null],
  ])('relative folder %j is %j', (value, expected) => {
    expect(relativeFolder(value)).toBe(expected);
  });

  it.each([
    ['./images', './images'],
    ['./', null],
    ['./../up', null],
    ['public/img', 'public/img'],
    ['public/./img', null],
  ])('assets folder %j is %j', (value, expected) => {
    expect(assetsFolder(value)).toBe(expected);
  });

  it.each([
    ['pubDate', 'pubDate'],
    ['_draft', '_draft'],
    ['hero-image_2', 'hero-image_2'],
    ['2fast', null],
    ['has space', null],
    ['', null],
  ])('field name %j is %j', (value, expected) => {
    expect(fieldName(value)).toBe(expected);
  });

  it('drops what breaks a rule and a record left with only its version', () => {
    expect(normaliseProjectSettings({ packageManager: 'deno', assetsDir: '../x', fields: { title: '1x' } })).toBeNull();
    expect(normaliseProjectSettings({ packageManager: 'bun', collections: { Blog: { assetsDir: './img' }, empty: {} } })).toEqual({
      version: 1,
      packageManager: 'bun',
      collections: { blog: { assetsDir: './img' } },
    });
  });
});

function fakePrefs(initial: Record<string, unknown> = {}) {
  const stored: Record<string, unknown> = { ...initial };
  return {
    stored,
    getPref: <T>(key: string) => stored[key] as T | undefined,
    patchPrefs: async (patch: Record<string, unknown>) => void Object.assign(stored, patch),
  };
}

describe('the per-site settings store', () => {
  it('keys sites by their exact path and merges changes', async () => {
    setPathCaseFolding(false);
    const prefs = fakePrefs();
    const store = new ProjectSettingsStore(prefs);
    store.load();
    store.setCurrentProject('/sites/Blog/src/content/');
    await store.updateProjectSettings({ packageManager: 'npm', fields: { date: 'pubDate' } });
    await store.updateProjectSettings({ fields: { title: 'headline' } });
    expect(prefs.stored.projectSettings).toEqual({
      '/sites/Blog/src/content': { version: 1, packageManager: 'npm', fields: { date: 'pubDate', title: 'headline' } },
    });
    store.setCurrentProject('/sites/blog/src/content');
    expect(store.projectSettingsFor()).toEqual({ version: 1 });
  });

  it('ignores an unknown package manager and removes a site whose last setting is cleared', async () => {
    const prefs = fakePrefs({ projectSettings: { '/s': { contentDir: 'content' } } });
    const store = new ProjectSettingsStore(prefs);
    store.load();
    store.setCurrentProject('/s');
    await store.updateProjectSettings({ packageManager: 'deno' as never });
    expect(store.projectSettingsFor()).toEqual({ version: 1, contentDir: 'content' });
    await store.updateProjectSettings({ contentDir: '' });
    expect(prefs.stored.projectSettings).toEqual({});
  });

  it("lets a collection's folder override the site's for that collection only", async () => {
    const store = new ProjectSettingsStore(fakePrefs());
    store.setCurrentProject('/s');
    await store.updateProjectSettings({ assetsDir: 'public/images' });
    await store.updateCollectionSettings('Blog', { assetsDir: './img', fields: { draft: 'hidden' } });
    expect(store.effectiveSettings('blog')).toMatchObject({ assetsDir: './img', contentDir: 'src/content', fields: { draft: 'hidden', title: '' } });
    expect(store.effectiveSettings('docs')).toMatchObject({ assetsDir: 'public/images', fields: { draft: '' } });
    await store.updateCollectionSettings('blog', { assetsDir: null as never, fields: { draft: '' } });
    expect(store.projectSettingsFor().collections).toBeUndefined();
  });
});
