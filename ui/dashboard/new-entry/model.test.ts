import { afterEach, describe, expect, it } from 'vitest';
import { typesFromFolders, type ContentType } from '../../frontmatter/content-types';
import { settingsStore } from '../../settings/settings.svelte';
import type { Node, NoteMeta } from '../../lib/records';
import { siteChoices } from '../../site/site-choices.svelte';
import {
  canCreate, createRequest, dialogFacts, emptyChoice, optionLabel, settleChoice, settleLocaleSection, type DialogChoice,
  type DialogInputs,
} from './model';

const meta = (relPath: string, frontmatter: Record<string, unknown> = {}): NoteMeta => ({
  path: `/v/${relPath}`, relPath, folder: '', name: relPath.split('/').pop()!, modifiedMs: 0, frontmatter,
});
const [posts] = typesFromFolders(['posts']);
const blog: ContentType = { ...posts, id: 'blog', name: 'Blog', folder: 'blog', linkBasePath: '/blog/', hasDraftStatus: false };
const folderBlog: ContentType = { ...blog, id: 'fblog', folder: 'fblog', fileOrganization: 'folder' };
const docs: ContentType = {
  ...posts, id: 'docs', name: 'Docs', folder: 'docs', orderField: 'order', categoryField: 'category', hasDraftStatus: false,
  linkBasePath: '/docs/',
};
const i18n: ContentType = { ...docs, id: 'i18n', folder: 'i18n', localeFolders: ['en', 'fr'], defaultLocale: 'fr', categoryField: undefined };

const inputs = (types: ContentType[], notes: NoteMeta[], over: Partial<DialogInputs> = {}): DialogInputs => ({
  types, defaultTypeId: types[0].id, defaultSection: null, notes, tree: [], ...over,
});
/** The choice after the dialog settled it, as the component does on every change. */
function settled(input: DialogInputs, choice: Partial<DialogChoice>): DialogChoice {
  let c = { ...emptyChoice(input.types[0].id), ...choice };
  for (let i = 0; i < 3; i++) {
    c = settleChoice(dialogFacts(input, c), c);
    c = { ...c, localeSection: settleLocaleSection(dialogFacts(input, c), c) };
  }
  return c;
}
const pathFor = (input: DialogInputs, choice: Partial<DialogChoice>) => dialogFacts(input, settled(input, choice)).finalPath;

afterEach(() => {
  siteChoices.choices = { lists: {} };
  settingsStore.values = { ...settingsStore.values, underscoreDrafts: false };
});

describe('the path a new entry gets', () => {
  it.each([
    ['a plain title', 'Hello World', [], 'blog/hello-world.md'],
    ['an existing file', 'Hello', ['blog/hello.md'], 'blog/hello-1.md'],
    ['"-1" once only', 'Hello', ['blog/hello.md', 'blog/hello-1.md'], 'blog/hello-1.md'],
    ['another letter case is another file', 'Hello', ['blog/Hello.md', 'blog/a.md', 'blog/b.md'], 'blog/hello.md'],
    ['a reserved device name', 'CON', [], 'blog/con-1.md'],
    ['only punctuation', '?!…', [], 'blog/untitled.md'],
    ['accents and apostrophes', "Café d'été", [], 'blog/cafe-dete.md'],
  ])('%s', (_name, title, existing, path) => {
    expect(pathFor(inputs([blog], existing.map((p) => meta(p))), { title })).toBe(path);
  });

  it('puts "-1" after the folder for entries that are folders', () => {
    const input = inputs([folderBlog], [meta('fblog/hello/index.md')]);
    expect(pathFor(input, { title: 'Hello' })).toBe('fblog/hello-1/index.md');
  });

  it.each([
    ['only punctuation', '*:?', 'blog/Untitled.md'],
    ['forbidden characters dropped', 'What? A "trip": <1/2>', 'blog/What A trip 12.md'],
    ['a reserved device name', 'Nul', 'blog/Nul 1.md'],
  ])('names by title: %s', (_name, title, path) => {
    siteChoices.choices = { lists: { titleNameCollections: ['blog'] } };
    expect(pathFor(inputs([blog], []), { title })).toBe(path);
  });

  it('shows the "_" a draft gets when the settings ask for it', () => {
    settingsStore.values = { ...settingsStore.values, underscoreDrafts: true };
    const drafts: ContentType = { ...blog, hasDraftStatus: true };
    expect(pathFor(inputs([drafts], []), { title: 'Hi' })).toBe('blog/_hi.md');
  });

  it('shows the address the page will have', () => {
    expect(dialogFacts(inputs([blog], []), settled(inputs([blog], []), { title: 'Hello' })).address).toBe('/blog/hello/');
    const unrouted = { ...blog, routed: false };
    expect(dialogFacts(inputs([unrouted], []), settled(inputs([unrouted], []), { title: 'Hello' })).address).toBe('');
  });

  it('warns when the loader would not load the file, and only "Create anyway" creates', () => {
    const mdx: ContentType = { ...blog, extension: 'mdx', pattern: ['**/*.md'] };
    const input = inputs([mdx], []);
    const choice = settled(input, { title: 'Hello' });
    const facts = dialogFacts(input, choice);
    expect(facts).toMatchObject({ finalPath: 'blog/hello.mdx', outsidePatterns: true });
    expect(createRequest(facts, choice, false)).toBeNull();
    expect(createRequest(facts, choice, true)).toEqual({ typeId: 'blog', title: 'Hello', options: {} });
    expect(dialogFacts(input, { ...choice, title: '  ' }).outsidePatterns).toBe(false);
  });
});

describe('sections and locales', () => {
  const docNotes = [
    meta('docs/guides/setup.md'), meta('docs/guides/index.md', { title: 'All guides' }), meta('docs/guides/deep/a.md'),
    meta('docs/reference/api.md'), meta('docs/solo/index.md'),
  ];

  it('offers the section folders and requires one when nothing sits at the top', () => {
    const input = inputs([docs], docNotes);
    const choice = settled(input, { title: 'New' });
    const facts = dialogFacts(input, choice);
    expect(facts.sections).toEqual(['guides', 'reference']);
    expect(facts.options).toEqual(['guides', 'guides/deep', 'reference']);
    expect(facts.topLevelAllowed).toBe(true); // solo/ holds only its own page, so it is no section
    expect(choice.section).toBe('');
    expect(optionLabel(facts, 'guides/deep', docNotes)).toBe('All guides › Deep');
    const strict = inputs([docs], docNotes.slice(0, 4));
    const strictChoice = settled(strict, { title: 'New', section: 'nowhere' });
    expect(strictChoice.section).toBe('guides');
    expect(canCreate(dialogFacts(strict, strictChoice), strictChoice, false)).toBe(true);
  });

  it('applies the preset section once, for its own collection only', () => {
    const input = inputs([docs, blog], docNotes, { defaultTypeId: 'docs', defaultSection: '/reference/' });
    const choice = settled(input, { title: 'New' });
    expect(choice.section).toBe('reference');
    expect(settled(input, { ...choice, section: '' }).section).toBe('');
    const other = settled(input, { title: 'New', typeId: 'blog' });
    expect(dialogFacts(input, other).preset).toBe('');
  });

  it('lets a collection without entries create at the top', () => {
    const input = inputs([docs], []);
    const choice = settled(input, { title: 'First' });
    const facts = dialogFacts(input, choice);
    expect(facts).toMatchObject({ options: [], topLevelAllowed: false, finalPath: 'docs/first.md' });
    expect(canCreate(facts, choice, false)).toBe(true);
  });

  it('starts a localized collection on its default locale and offers the folders inside it', () => {
    const notes = [meta('i18n/en/start.md'), meta('i18n/fr/start.md'), meta('i18n/fr/guides/a.md')];
    const tree: Node[] = [{
      name: 'i18n', path: '/v/i18n', isDir: true, modifiedMs: 0, createdMs: 0, children: [{
        name: 'fr', path: '/v/i18n/fr', isDir: true, modifiedMs: 0, createdMs: 0, children: [
          { name: 'empty', path: '/v/i18n/fr/empty', isDir: true, modifiedMs: 0, createdMs: 0, children: [] },
          { name: '.hidden', path: '/v/i18n/fr/.hidden', isDir: true, modifiedMs: 0, createdMs: 0, children: [] },
        ],
      }],
    }];
    const input = inputs([i18n], notes, { tree });
    const choice = settled(input, { title: 'Bonjour' });
    const facts = dialogFacts(input, choice);
    expect(facts).toMatchObject({ localized: true, localeSections: ['empty', 'guides'], localeTop: true });
    expect(choice).toMatchObject({ locale: 'fr', localeSection: '', section: '' });
    expect(facts.finalPath).toBe('i18n/fr/bonjour.md');
    const inGuides = settled(input, { ...choice, localeSection: 'guides' });
    expect(createRequest(dialogFacts(input, inGuides), inGuides, false)?.options.section).toBe('fr/guides');
  });
});

describe('creating', () => {
  const input = inputs([docs], [meta('docs/a.md', { order: 1 })]);

  it.each([
    ['', { section: undefined, order: undefined, category: '' }],
    [' 2.5 ', { order: 2.5, category: '' }],
  ])('passes order %j as a number or none', (order, options) => {
    const choice = settled(input, { title: ' Intro ', order });
    expect(createRequest(dialogFacts(input, choice), choice, false)).toEqual({ typeId: 'docs', title: 'Intro', options: JSON.parse(JSON.stringify(options)) });
  });

  it.each(['abc', 'Infinity', '1e999'])('does nothing with the order %j', (order) => {
    const choice = settled(input, { title: 'Intro', order });
    expect(createRequest(dialogFacts(input, choice), choice, false)).toBeNull();
  });

  it('does nothing without a title or while busy', () => {
    const choice = settled(input, { title: '   ' });
    expect(createRequest(dialogFacts(input, choice), choice, false)).toBeNull();
    expect(canCreate(dialogFacts(input, choice), choice, false)).toBe(false);
    const titled = { ...choice, title: 'A' };
    expect(canCreate(dialogFacts(input, titled), titled, true)).toBe(false);
  });

  it('leaves order and category out for a collection without those fields', () => {
    const choice = settled(inputs([blog], []), { title: 'A', order: '3', category: 'x' });
    expect(createRequest(dialogFacts(inputs([blog], []), choice), choice, false)?.options).toEqual({});
  });
});
