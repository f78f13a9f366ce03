import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { typesFromFolders } from '../frontmatter/content-types';
import { site } from '../frontmatter/site-model.svelte';
import { forgetLinks } from '../site/link-cache';
import { runSeoAudit, toggleSeo } from './seo-actions';
import { siteChoices } from '../site/site-choices.svelte';
import { workspace } from './workspace.svelte';

const fake = vi.hoisted(() => ({
  texts: new Map<string, string>(),
  scans: 0,
  fail: false,
  release: null as (() => void) | null,
}));
vi.mock('../editor', () => ({ currentText: (path: string) => fake.texts.get(path) }));
vi.mock('../lib/commands', () => ({
  commands: {
    scanLinks: async () => {
      fake.scans += 1;
      await new Promise<void>((resolve) => (fake.release = resolve));
      if (fake.fail) throw new Error('scan failed');
      return [{ sourceRel: 'posts/hello.md', targetRel: '', kind: 'markdown', line: 4, raw: '[a](/x/)', resolved: false }];
    },
  },
}));

const internal = () => workspace.seoAudit?.checks.find((c) => c.id === 'internal-links')?.status;
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

beforeEach(() => {
  fake.texts.clear();
  fake.scans = 0;
  fake.fail = false;
  forgetLinks();
  const [posts] = typesFromFolders(['posts']);
  site.contentTypes = [{ ...posts, titleField: 'title', keywordField: 'focus' }];
  siteChoices.choices = { lists: {}, titleTemplate: '%s · Bakery' };
  workspace.vault.contentRoot = '/v';
  workspace.vault.notesIndex = [{
    path: '/v/posts/hello.md', relPath: 'posts/hello.md', folder: 'posts', name: 'hello.md', modifiedMs: 0,
    frontmatter: { title: 'Hello bread', focus: 'bread' },
  }];
  workspace.tabs.active = '/v/posts/hello.md';
  workspace.seoAudit = null;
});
afterEach(() => {
  site.contentTypes = [];
  siteChoices.choices = { lists: {} };
  workspace.vault.notesIndex = [];
  workspace.vault.contentRoot = null;
  workspace.tabs.active = null;
  workspace.panels.rightOpen = false;
});

describe('the active entry audit', () => {
  it('does nothing without an active entry or its text', () => {
    workspace.tabs.active = null;
    expect(runSeoAudit()).toBe(false);
    workspace.tabs.active = '/v/posts/hello.md';
    expect(runSeoAudit()).toBe(false);
    expect(workspace.seoAudit).toBeNull();
  });

  it('audits the editor text with the index frontmatter, then again once the link index has loaded', async () => {
    fake.texts.set('/v/posts/hello.md', '---\ntitle: Old\n---\nBaking bread today.\n');
    expect(runSeoAudit()).toBe(true);
    expect(workspace.seoAudit).toMatchObject({ composedTitle: 'Hello bread · Bakery', mapping: { keywordField: 'focus', slug: 'hello' } });
    expect(internal()).toBe('na');
    runSeoAudit();
    expect(fake.scans).toBe(1);
    fake.release!();
    await settle();
    expect(internal()).toBe('warn');
  });

  it('leaves a finished scan alone when another entry became active meanwhile', async () => {
    fake.texts.set('/v/posts/hello.md', 'Text');
    runSeoAudit();
    workspace.tabs.active = '/v/posts/other.md';
    fake.release!();
    await settle();
    expect(internal()).toBe('na');
  });

  it('does not scan again for the same files after a failed scan', async () => {
    fake.texts.set('/v/posts/hello.md', 'Text');
    fake.fail = true;
    runSeoAudit();
    fake.release!();
    await settle();
    runSeoAudit();
    expect(fake.scans).toBe(1);
    workspace.vault.vaultEpoch += 1;
    runSeoAudit();
    expect(fake.scans).toBe(2);
  });

  it('opens the SEO view of the right panel', () => {
    fake.texts.set('/v/posts/hello.md', 'Text');
    toggleSeo();
    expect(workspace.panels).toMatchObject({ rightOpen: true, rightTab: 'seo', seoOpen: true });
    expect(workspace.seoAudit).not.toBeNull();
  });
});
