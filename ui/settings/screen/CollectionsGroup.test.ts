import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render } from '@testing-library/svelte';
import { tick } from 'svelte';

// The per-site choices file as the core keeps it: each write merges its keys, a null removing one.
let velkJson: Record<string, unknown> = {};
vi.mock('../../lib/bridge', () => ({
  invoke: async (cmd: string, args: { updates?: Record<string, unknown> }) => {
    if (cmd === 'read_velk_json') return { data: { ...velkJson }, problem: null };
    if (cmd === 'write_velk_json') {
      for (const [key, value] of Object.entries(args.updates ?? {})) {
        if (value === null) delete velkJson[key];
        else velkJson[key] = value;
      }
    }
    return null;
  },
  listen: () => () => {},
  shellCall: async () => null,
}));

import { siteChoices, workspace } from '../../workspace';
import { settingsStore } from '../settings.svelte';
import { defaultSettings } from '../defaults';
import { browserStorage, prefs } from '../prefs';
import { applyTypeOverrides, readTypeOverrides, typesFromFolders, type ContentType } from '../../frontmatter/content-types';
import { projectSettings, site } from '../../frontmatter/site-model.svelte';
import { dataSite } from '../../site/data-site.svelte';
import type { NoteMeta, ProjectInfo } from '../../lib/records';
import SettingsScreen from './SettingsScreen.svelte';
import {
  commaList, dataLoaderWords, draftChoicePatch, draftWordPatch, folderWords, loaderWords, missingChoice, missingPatch,
} from './content';

Element.prototype.scrollIntoView = () => {};

const VAULT = '/sites/blog/src/content';
const PROJECT: ProjectInfo = {
  root: '/sites/blog', hasAstro: true, packageManager: 'npm', packageManagerSource: 'lockfile', trailingSlash: 'ignore',
  base: '/', site: 'https://blog.example', buildFormat: 'directory', siteTitle: 'Blog', titlePrefix: '', titleSuffix: '',
  titleTemplate: '',
};

const posts = (more: Partial<ContentType> = {}): ContentType => ({ ...typesFromFolders(['posts'])[0], name: 'Posts', ...more });
const note = (relPath: string, frontmatter: Record<string, unknown>): NoteMeta =>
  ({ path: `${VAULT}/${relPath}`, relPath, folder: relPath.replace(/\/[^/]*$/, ''), name: relPath.split('/').pop()!, modifiedMs: 1, frontmatter });

beforeEach(() => {
  velkJson = {};
  void prefs.patchPrefs({ projectSettings: null });
  browserStorage()?.clear();
  settingsStore.values = defaultSettings();
  workspace.vault.contentRoot = VAULT;
  workspace.vault.notesIndex = [];
  workspace.site.project = PROJECT;
  workspace.site.siteConfigs = null;
  siteChoices.choices = { lists: {} };
  workspace.status = '';
  site.contentTypes = [posts()];
  site.defaultTypeId = 'posts';
  dataSite.loaders = [];
  projectSettings.load();
  projectSettings.setCurrentProject(VAULT);
});
afterEach(() => cleanup());

const settle = async () => {
  for (let i = 0; i < 6; i++) await tick();
  await new Promise((resolve) => setTimeout(resolve, 0));
  for (let i = 0; i < 3; i++) await tick();
};

async function openCollections(cards: string[] = ['Posts']) {
  workspace.panels.settingsSection = 'content';
  const view = render(SettingsScreen, { onclose: () => {} });
  await settle();
  for (const name of cards) {
    const toggle = [...view.container.querySelectorAll('.st-card-toggle')].find((b) => b.textContent?.includes(name));
    await fireEvent.click(toggle!);
  }
  await settle();
  return view;
}

const type = () => site.contentTypes[0];
const typeAfterReload = () => applyTypeOverrides([posts()], readTypeOverrides(browserStorage(), VAULT))[0];

async function type_(field: HTMLInputElement, value: string, event: 'input' | 'change' = 'change') {
  field.value = value;
  await (event === 'input' ? fireEvent.input(field) : fireEvent.change(field));
  await settle();
}
async function choose(field: HTMLElement, value: string) {
  (field as HTMLSelectElement).value = value;
  await fireEvent.change(field);
  await settle();
}

describe('collection cards', () => {
  it('head each card with its name, folder and loader, and its switch hides it from the dashboard', async () => {
    site.contentTypes = [posts(), posts({ id: 'notes', name: 'Notes', folder: '', entriesFrom: { loader: 'inline' } }),
      posts({ id: 'docs', name: 'Docs', folder: 'docs', entriesFrom: { folder: '../docs' } })];
    const { container, getByLabelText } = await openCollections([]);
    const heads = [...container.querySelectorAll('.st-card-toggle')].map((b) => b.textContent!.replace(/\s+/g, ' ').trim());
    expect(heads).toEqual(['› Posts posts/', '› Notes vault root · loaded by code, not files', '› Docs docs/ · loads from ../docs']);
    await fireEvent.click(getByLabelText('Show Posts on the dashboard'));
    await settle();
    expect(velkJson.hiddenCollections).toEqual(['posts']);
    expect(getByLabelText('Show Posts on the dashboard').getAttribute('aria-checked')).toBe('false');
  });

  it('applies a live field on every keystroke and keeps the correction for the vault', async () => {
    const { getByLabelText } = await openCollections();
    await type_(getByLabelText('Title field') as HTMLInputElement, 'heading', 'input');
    expect(type().titleField).toBe('heading');
    expect(typeAfterReload().titleField).toBe('heading');
  });

  it('hides both draft lists as soon as the draft field is cleared', async () => {
    const { getByLabelText, queryByLabelText } = await openCollections();
    expect(queryByLabelText('A draft has')).not.toBeNull();
    await type_(getByLabelText('Draft field') as HTMLInputElement, '', 'input');
    expect(queryByLabelText('A draft has')).toBeNull();
    expect(queryByLabelText('Without draft, a page is')).toBeNull();
  });

  it('turns drafts into words and back, and a page without the field follows the words', async () => {
    const { getByLabelText } = await openCollections();
    await choose(getByLabelText('A draft has'), 'text');
    expect(type().draftValues).toEqual({ draft: 'draft', published: 'published', missing: 'published' });
    await type_(getByLabelText('Published word') as HTMLInputElement, ' live ');
    await choose(getByLabelText('Without draft, a page is'), 'draft');
    expect(type().draftValues).toEqual({ draft: 'draft', published: 'live', missing: 'draft' });
    await type_(getByLabelText('Draft word') as HTMLInputElement, '  ');
    expect((getByLabelText('Draft word') as HTMLInputElement).value).toBe('draft');
    await choose(getByLabelText('A draft has'), 'false-draft');
    expect([type().draftValues, type().draftLogic]).toEqual([undefined, 'false-draft']);
    // Giving the words up is kept too: they do not come back when the types load again.
    expect([typeAfterReload().draftValues, typeAfterReload().draftLogic]).toEqual([undefined, 'false-draft']);
  });

  it('offers the switch to stamp the modified date only once the field is named', async () => {
    const { getByLabelText } = await openCollections();
    const stamp = () => getByLabelText('Set it to today when I save') as HTMLButtonElement;
    expect([stamp().disabled, stamp().title]).toEqual([true, 'Name the field first.']);
    await type_(getByLabelText('Modified date field') as HTMLInputElement, 'updated', 'input');
    expect(stamp().disabled).toBe(false);
    await fireEvent.click(stamp());
    expect(settingsStore.values.stampModifiedOnSave).toBe(!defaultSettings().stampModifiedOnSave);
  });

  it('stores card fields cleaned, adds a field from the entries, and offers wrapping once there are some', async () => {
    workspace.vault.notesIndex = [note('posts/a.md', { title: 'A', author: 'Ada', Summary: 'x', rating: 3 })];
    const { getByLabelText, queryByLabelText } = await openCollections();
    expect(queryByLabelText('Wrap field text')).toBeNull();
    await type_(getByLabelText('Card fields') as HTMLInputElement, 'summary, , author, title, Author');
    expect(velkJson.cardFields).toEqual({ posts: ['summary', 'author'] });
    const add = getByLabelText('Add a field to the cards of Posts') as HTMLSelectElement;
    expect([...add.options].map((o) => o.value)).toEqual(['', 'rating']);
    await choose(add, 'rating');
    expect(velkJson.cardFields).toEqual({ posts: ['summary', 'author', 'rating'] });
    expect(queryByLabelText('Add a field to the cards of Posts')).toBeNull();
    await fireEvent.click(getByLabelText('Wrap field text'));
    await settle();
    expect(velkJson.wrapFieldText).toEqual({ posts: true });
  });

  it('shows sections only for a collection with entries in folders, and writes the other per-site switches', async () => {
    const { getByLabelText, queryByLabelText } = await openCollections();
    expect(queryByLabelText('Show folders of pages as sections')).toBeNull();
    await choose(getByLabelText('Cover fit'), 'contain');
    await fireEvent.click(getByLabelText('New entries start as a draft'));
    await settle();
    await fireEvent.click(getByLabelText('Name new files by title, as My post.md'));
    await settle();
    expect(velkJson).toMatchObject({ coverFit: { posts: 'contain' }, publishNewCollections: ['posts'], titleNameCollections: ['posts'] });
    cleanup();
    workspace.vault.notesIndex = [note('posts/2024/a.md', { title: 'A' })];
    const again = await openCollections();
    await fireEvent.click(again.getByLabelText('Show folders of pages as sections'));
    await settle();
    expect(velkJson.flatCollections).toEqual(['posts']);
  });

  it('keeps the advanced corrections: comma lists, a cleared address and the collection assets folder', async () => {
    const { getByText, getByLabelText, queryByLabelText } = await openCollections();
    expect(queryByLabelText('Locale folders')).toBeNull();
    await fireEvent.click(getByText('More: URLs, languages, images and new entries'));
    await settle();
    await type_(getByLabelText('Locale folders') as HTMLInputElement, 'en, , fr ');
    await type_(getByLabelText('Default locale') as HTMLInputElement, ' en ');
    expect([type().localeFolders, type().defaultLocale]).toEqual([['en', 'fr'], 'en']);
    expect(queryByLabelText('Put the default locale in URLs too')).not.toBeNull();
    await fireEvent.click(getByText('A folder'));
    expect(type().fileOrganization).toBe('folder');
    await settle();
    expect(queryByLabelText('Name new files by title, as My post.md')).toBeNull();
    await type_(getByLabelText('URL') as HTMLInputElement, '  ');
    expect(type().routed).toBe(false);
    expect(typeAfterReload().routed).toBe(false);
    expect(queryByLabelText('Keep folders in URLs')).toBeNull();
    await type_(getByLabelText('URL') as HTMLInputElement, '/blog/');
    expect([type().routed, type().linkBasePath]).toEqual([true, '/blog/']);
    await type_(getByLabelText('Assets directory') as HTMLInputElement, './img');
    expect(projectSettings.effectiveSettings('posts').assetsDir).toBe('./img');
    expect(projectSettings.effectiveSettings().assetsDir).toBe('');
  });
});

describe('data collections and the opening collection', () => {
  it('lists data collections with where they load from, and the switch hides one', async () => {
    dataSite.loaders = [
      { name: 'authors', loader: { kind: 'file', path: 'src/data/authors.json' } },
      { name: 'team', loader: { kind: 'glob', base: 'src/data/team', dir: 'src/data/team', patterns: ['*.json', '*.yaml'], deep: false, customId: false } },
    ];
    const { container, getByLabelText } = await openCollections([]);
    const lines = [...container.querySelectorAll('.st-data-card .st-desc')].map((d) => d.textContent);
    expect(lines).toEqual(['Data \u00a0·\u00a0 src/data/authors.json', 'Data \u00a0·\u00a0 src/data/team/*.json, *.yaml']);
    expect(container.querySelector('#st-group-collections')!.textContent).toContain('3');
    await fireEvent.click(getByLabelText('Show team on the dashboard'));
    await settle();
    expect(velkJson.hiddenDataCollections).toEqual(['team']);
    expect(dataSite.collections.map((c) => c.enabled)).toEqual([true, false]);
  });

  it('stores the collection the dashboard opens on, and Auto removes it', async () => {
    site.contentTypes = [posts(), posts({ id: 'notes', name: 'Notes', folder: 'notes' }), posts({ id: 'old', name: 'Old', folder: 'old', enabled: false })];
    const { getByLabelText } = await openCollections([]);
    const opens = getByLabelText('Opens on') as HTMLSelectElement;
    expect([...opens.options].map((o) => o.textContent)).toEqual(['Auto (Posts)', 'Posts', 'Notes']);
    await choose(opens, 'notes');
    expect(projectSettings.projectSettingsFor().openCollection).toBe('notes');
    await choose(opens, '');
    expect(projectSettings.projectSettingsFor().openCollection).toBeUndefined();
  });
});

describe('the project group', () => {
  it('stores the folders and the package manager for this site, Auto removing the choice', async () => {
    const { getByLabelText } = await openCollections([]);
    await fireEvent.click(document.querySelector('#st-group-project')!);
    await settle();
    await type_(getByLabelText('Assets directory') as HTMLInputElement, ' site/assets/ ');
    await choose(getByLabelText('Package manager'), 'bun');
    expect(projectSettings.projectSettingsFor()).toMatchObject({ assetsDir: 'site/assets', packageManager: 'bun' });
    expect((getByLabelText('Package manager') as HTMLSelectElement).options[0].textContent).toBe('Auto (npm)');
    await choose(getByLabelText('Package manager'), '');
    await type_(getByLabelText('Assets directory') as HTMLInputElement, '');
    expect(projectSettings.projectSettingsFor()).toEqual({ version: 1 });
    // The content folder is the one the project was opened at: no field pretends to move it.
    expect(document.querySelector('[aria-label="Content directory"]')).toBeNull();
  });
});

describe('the rules behind the cards', () => {
  it.each([
    [undefined, ''],
    [{ folder: 'src/blog' }, ' · loads from src/blog'],
    [{ loader: 'inline' }, ' · loaded by code, not files'],
    [{ loader: 'notionLoader' }, ' · loaded by notionLoader(), not files'],
  ])('loader words of %j', (from, words) => {
    expect(loaderWords(from)).toBe(words);
  });

  it('names folders and splits comma lists', () => {
    expect([folderWords(''), folderWords('blog')]).toEqual(['vault root', 'blog/']);
    expect(commaList(' a, ,b ,, ')).toEqual(['a', 'b']);
    expect(dataLoaderWords({ kind: 'glob', base: '', patterns: ['team/*.json'] })).toBe('Data \u00a0·\u00a0 team/*.json');
  });

  it.each([
    ['text', { draftLogic: 'true-draft' } as const, { draftValues: { draft: 'draft', published: 'published', missing: 'published' } }],
    ['text', { draftLogic: 'true-draft', draftValues: { draft: 'wip', published: 'done' } } as const, { draftValues: { draft: 'wip', published: 'done' } }],
    ['false-draft', { draftLogic: 'true-draft', draftValues: { draft: 'wip', published: 'done' } } as const, { draftValues: undefined, draftLogic: 'false-draft' }],
  ])('choosing %s for %j', (choice, rules, patch) => {
    expect(draftChoicePatch(rules, choice)).toEqual(patch);
  });

  it('sets what a page without the field is on the words, or on the type', () => {
    const words = { draftLogic: 'true-draft', draftValues: { draft: 'wip', published: 'done' } } as const;
    expect([missingChoice(words), missingChoice({ draftLogic: 'true-draft' })]).toEqual(['published', 'published']);
    expect(missingPatch(words, 'draft')).toEqual({ draftValues: { draft: 'wip', published: 'done', missing: 'draft' } });
    expect(missingPatch({ draftLogic: 'true-draft' }, 'draft')).toEqual({ draftMissing: 'draft' });
    expect(draftWordPatch(words, 'published', ' ')).toBeNull();
  });
});
