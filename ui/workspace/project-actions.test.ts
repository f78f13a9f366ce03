import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeCore } from './fake-core';

// The in-memory core, with answers for the project commands these actions call.
vi.mock('../lib/bridge', async () => (await import('./fake-core')).fakeBridgeModule());

import * as bridge from '../lib/bridge';
import * as editor from '../editor';
import { installLayoutShims } from '../editor/test-support';
import { settingsStore } from '../settings/settings.svelte';
import { siteHooks } from '../site/hooks';
import { openFile, saveActive, switchVault, workspace } from './index';
import { entryTypeHooks, type EntryType } from '../frontmatter/entry-types';
import {
  openProjectConfig, openWrenchConfig, relearnProject, revealProjectRoot, routeFromRelPath, saveDataFile, siteRoute,
} from './project-actions';
import { headingLinkAt } from './heading-link';
import { siteChoices } from '../site/site-choices.svelte';
import { setCoverImage } from './cover-image';
import * as editorApi from '../editor';
import { activeLiveUrl, copyLiveUrl } from './project-actions';
import { toggleSeo } from './seo-actions';

const { core, answers } = bridge as unknown as {
  core: FakeCore; answers: Map<string, (args: Record<string, unknown>) => unknown>;
};
let siteNo = 0;
let site = '';
let content = '';
let configs: Record<string, unknown> = {};

/** Opens a fresh site whose content root is `src/content`, holding `files` (paths from the site's root). */
async function openSite(files: Record<string, string>, astro = true) {
  site = `/sites/p${++siteNo}`;
  content = `${site}/src/content`;
  for (const [name, text] of Object.entries(files)) core.files.set(`${site}/${name}`, text);
  core.contentRoots.set(site, content);
  answers.set('detect_project', () => ({ root: site, hasAstro: astro, packageManager: 'npm' }));
  answers.set('resolve_site_configs', () => configs);
  answers.set('scan_components', () => []);
  expect(await switchVault(site)).toBe(true);
  await vi.advanceTimersByTimeAsync(0);
}

const typeOf = (folder: string): EntryType => ({
  id: folder, name: folder, folder, fileOrganization: 'file', indexFileName: 'index', routed: true, draftField: 'draft',
  tagsField: 'tags', dateField: 'date', hasDraftStatus: true,
});

installLayoutShims();

beforeAll(() => {
  document.body.innerHTML = '<div id="host"></div>';
  editor.mountEditor(document.getElementById('host')!);
}, 30_000);

beforeEach(() => {
  vi.useFakeTimers();
  core.calls.length = 0;
  core.failing.clear();
  answers.clear();
  configs = { siteConfig: null, astroConfig: null, contentConfig: null, hasConfigMarkers: false };
  for (const key of Object.keys(entryTypeHooks)) delete entryTypeHooks[key as keyof typeof entryTypeHooks];
  delete siteHooks.loadContentModel;
  settingsStore.values = { ...settingsStore.values, autosaveMs: 900, wrenchTarget: 'settings' };
  workspace.panels.settingsOpen = false;
});
afterEach(() => vi.useRealTimers());

describe('the project configuration files', () => {
  const astro = 'astro.config.mjs';
  const siteConfig = 'src/config.ts';
  const contentConfig = 'src/content.config.ts';
  it.each([
    { kind: 'site', found: [siteConfig, astro], opens: siteConfig },
    { kind: 'site', found: [astro], opens: astro },
    { kind: 'astro', found: [siteConfig, astro], opens: astro },
    { kind: 'content', found: [contentConfig, astro], opens: contentConfig },
    { kind: 'content', found: [astro], opens: astro },
    { kind: 'site', found: [], status: 'src/config.ts or astro.config.* not found in this project' },
    { kind: 'astro', found: [siteConfig], status: 'astro.config.* not found in this project' },
    { kind: 'content', found: [siteConfig], status: 'content.config.* or astro.config.* not found in this project' },
  ] as const)('$kind with $found', async ({ kind, found, opens, status }: {
    kind: 'site' | 'astro' | 'content'; found: readonly string[]; opens?: string; status?: string;
  }) => {
    const files = Object.fromEntries(found.map((f) => [f, `// ${f}\n`]));
    await openSite({ 'src/content/blog/a.md': '# A\n', ...files });
    configs = {
      siteConfig: found.includes(siteConfig) ? `${site}/${siteConfig}` : null,
      astroConfig: found.includes(astro) ? `${site}/${astro}` : null,
      contentConfig: found.includes(contentConfig) ? `${site}/${contentConfig}` : null,
      hasConfigMarkers: false,
    };
    workspace.site.siteConfigs = null;
    await openProjectConfig(kind);
    if (opens) {
      // The file lies outside the vault, in the project: it opens as text, read through the project root.
      expect(workspace.tabs.active).toBe(`${site}/${opens}`);
      expect(workspace.findTab(`${site}/${opens}`)?.kind).toBe('text');
      expect(core.calls.find((c) => c.cmd === 'read_file_bytes')?.args.projectRoot).toBe(site);
    } else {
      expect(workspace.status).toBe(status);
      expect(workspace.tabs.active).toBeNull();
    }
  });

  it('saves an edited configuration file through the project root', async () => {
    await openSite({ 'src/content/blog/a.md': '# A\n', 'astro.config.mjs': 'export default {};\n' });
    configs = { siteConfig: null, astroConfig: `${site}/astro.config.mjs`, contentConfig: null, hasConfigMarkers: false };
    workspace.site.siteConfigs = null;
    await openProjectConfig('astro');
    editor.replaceActiveText(workspace.tabs.active!, 'export default { site: "https://example.com" };\n');
    await saveActive();
    const write = core.calls.find((c) => c.cmd === 'write_text_file');
    expect(write?.args).toMatchObject({ path: `${site}/astro.config.mjs`, projectRoot: site });
    expect(core.files.get(`${site}/astro.config.mjs`)).toContain('example.com');
  });

  it('needs an Astro project', async () => {
    await openSite({ 'src/content/a.md': '# A\n' }, false);
    await openProjectConfig('astro');
    expect(workspace.status).toBe('No Astro project detected');
  });

  it('the wrench opens Settings on the site section only when the site configuration marks settings', async () => {
    await openSite({ 'src/content/a.md': '# A\n', 'src/config.ts': 'export const SITE = {};\n' });
    configs = { siteConfig: `${site}/src/config.ts`, astroConfig: null, contentConfig: null, hasConfigMarkers: true };
    workspace.site.siteConfigs = null;
    await openWrenchConfig();
    expect(workspace.panels.settingsOpen).toBe(true);
    expect(workspace.panels.settingsSection).toBe('site');
    expect(workspace.tabs.active).toBeNull();

    workspace.panels.settingsOpen = false;
    workspace.site.siteConfigs = { ...workspace.site.siteConfigs!, hasConfigMarkers: false };
    await openWrenchConfig();
    expect(workspace.panels.settingsOpen).toBe(false);
    expect(workspace.tabs.active).toBe(`${site}/src/config.ts`);
  });
});

describe('project actions', () => {
  it('re-learning reports the content types, or the fallback to folder names', async () => {
    await openSite({ 'src/content/blog/a.md': '# A\n' });
    entryTypeHooks.types = () => [typeOf('blog')];
    siteHooks.loadContentModel = async () => true;
    await relearnProject();
    expect(workspace.status).toBe('Learned 1 content type');
    expect(core.calls.some((c) => c.cmd === 'scan_components')).toBe(true);

    siteHooks.loadContentModel = async () => false;
    await relearnProject();
    expect(workspace.status).toBe('Could not read the Astro content config, so collections come from folder names');

    siteHooks.loadContentModel = async () => Promise.reject(new Error('content.config.ts: unexpected token'));
    await relearnProject();
    expect(workspace.status).toBe('Learn failed: content.config.ts: unexpected token');
  });

  it('reveals the project root, or says why not', async () => {
    await openSite({ 'src/content/a.md': '# A\n' });
    await revealProjectRoot();
    expect(core.calls.find((c) => c.cmd === 'reveal_in_explorer')?.args.path).toBe(site);
    core.failing.set('reveal_in_explorer', 'no file manager');
    await revealProjectRoot();
    expect(workspace.status).toBe('Cannot reveal project: no file manager');
  });

  it("switching sites drops the SEO audit of the one before", async () => {
    await openSite({ 'src/content/a.md': '# A\n' });
    await openFile(`${content}/a.md`);
    toggleSeo();
    expect(workspace.seoAudit).not.toBeNull();
    await openSite({ 'src/content/b.md': '# B\n' });
    expect(workspace.seoAudit).toBeNull();
  });

  it('writes a data file through the project root only when it lies outside the vault', async () => {
    await openSite({ 'src/content/a.md': '# A\n' });
    await saveDataFile(`${site}/src/data/authors.json`, '{}');
    await saveDataFile(`${content}/authors.json`, '{}');
    const writes = core.calls.filter((c) => c.cmd === 'write_text_file').map((c) => c.args.projectRoot);
    expect(writes).toEqual([site, null]);
  });
});

describe('site routes', () => {
  it.each([
    ['blog/hello.md', '/blog/hello/'],
    ['blog/hello/index.md', '/blog/hello/'],
    ['index.md', '/'],
    ['docs/index.mdx', '/docs/'],
    ['about.markdown', '/about/'],
    ['notes/index-of-things.md', '/notes/index-of-things/'],
  ])('%s without a content type is %s', (rel, route) => {
    expect(routeFromRelPath(rel)).toBe(route);
  });

  it('takes a typed entry address from its content type', async () => {
    await openSite({ 'src/content/blog/a.md': '# A\n' });
    entryTypeHooks.typeOf = (path) => (path.includes('/blog/') ? typeOf('blog') : null);
    entryTypeHooks.addressOf = () => '/posts/a/';
    expect(siteRoute(`${content}/blog/a.md`)).toBe('/posts/a/');
    expect(siteRoute(`${content}/pages/b.md`)).toBe('/pages/b/');
  });
});

describe('heading links', () => {
  const note = '---\ntitle: "# Not a heading"\n---\nIntro\n\n## Getting started\n\ntext\n\n### Step one\n\nmore\n';
  it.each([
    ['Intro', null],
    ['text', '/guide/#getting-started'],
    ['### Step one', '/guide/#step-one'],
    ['more', '/guide/#step-one'],
  ])('the cursor on "%s" links %s', (line, link) => {
    expect(headingLinkAt('/guide/', note, note.indexOf(line))).toBe(link);
  });
});

describe('live addresses', () => {
  it('gives the active entry its public address, none for a type without pages or without a site address', async () => {
    await openSite({ 'src/content/blog/a.md': '# A\n', 'src/content/authors/b.md': '# B\n' });
    const routed = { ...typeOf('blog'), routed: true };
    const unrouted = { ...typeOf('authors'), routed: false };
    entryTypeHooks.typeOf = (path) => (path.includes('/blog/') ? routed : path.includes('/authors/') ? unrouted : null);
    entryTypeHooks.addressOf = (path) => (path.includes('/blog/') ? '/blog/a/' : '');
    siteChoices.choices = { ...siteChoices.choices, site: 'https://example.com' };
    await openFile(`${content}/blog/a.md`);
    expect(activeLiveUrl()).toBe('https://example.com/blog/a/');
    Object.assign(navigator, { clipboard: { writeText: async () => {} } });
    await copyLiveUrl();
    expect(workspace.status).toBe('Copied https://example.com/blog/a/');
    await openFile(`${content}/authors/b.md`);
    expect(activeLiveUrl()).toBeNull();
    siteChoices.choices = { ...siteChoices.choices, site: undefined };
    await openFile(`${content}/blog/a.md`);
    expect(activeLiveUrl()).toBeNull();
  });
});

describe('the cover image', () => {
  it.each([
    ['a type with image and alt fields', { imageField: 'cover', altField: 'coverAlt' }, '---\ntitle: A\n---\nBody', 'Set cover', '---\ntitle: A\ncover: ./a.png\ncoverAlt: A cat\n---\nBody'],
    ['a type without an image field', {}, '---\ntitle: A\n---\nBody', 'This collection has no image field.', null],
    ['a note without frontmatter', { imageField: 'cover' }, 'Body only', 'Add a frontmatter block to this entry first.', null],
  ])('%s', async (_, fields, text, status, after) => {
    await openSite({ 'src/content/blog/a.md': text });
    entryTypeHooks.typeOf = () => ({ ...typeOf('blog'), ...fields });
    await openFile(`${content}/blog/a.md`);
    setCoverImage('./a.png', 'A cat');
    expect(workspace.status).toBe(status);
    expect(editorApi.currentText(`${content}/blog/a.md`)).toBe(after ?? text);
  });
});
