import { beforeEach, describe, expect, it } from 'vitest';
import { settingsStore } from '../settings/settings.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { siteHooks } from './hooks';
import { isBrokenSiteLink, knownPageUrls, normalisePageUrl, pageUrlsOf, type RoutedPages } from './known-pages';
import { clearRouteMemory } from './routes';

const SITE: RoutedPages = {
  routes: ['/blog/first-post/', '/blog/Second/', '/about/', '/'],
  collections: [
    { linkBasePath: '/blog', routed: true },
    { linkBasePath: '/', routed: true },
    { linkBasePath: '/docs', routed: true, starlightDocs: true },
    { linkBasePath: '/notes', routed: true, customId: true },
    { linkBasePath: '/drafts', routed: false },
  ],
};

function project(base = '') {
  workspace.site.project = {
    root: '/sites/blog', hasAstro: true, packageManager: 'npm', packageManagerSource: '', trailingSlash: 'always',
    base, site: '', buildFormat: '', siteTitle: '', titlePrefix: '', titleSuffix: '', titleTemplate: '',
  };
}

beforeEach(() => {
  settingsStore.values = { ...settingsStore.values, trailingSlashMode: 'auto' };
  project();
  clearRouteMemory();
  delete siteHooks.routedPages;
});

describe('normalisePageUrl', () => {
  it.each([
    ['/Blog//Post/?page=2#top', '/blog/post'],
    ['/', '/'],
    ['//', '/'],
    ['/a#', '/a'],
  ])('%j → %j', (href, url) => expect(normalisePageUrl(href)).toBe(url));
});

describe('pageUrlsOf', () => {
  it('gives the routes in route form and the prefixes of plain routed collections only', () => {
    project('/site');
    const known = pageUrlsOf(SITE);
    expect([...known.urls].sort()).toEqual(['/site', '/site/about', '/site/blog/first-post', '/site/blog/second']);
    expect(known.prefixes).toEqual(['/site/blog/']);
  });
});

describe('isBrokenSiteLink', () => {
  const known = () => pageUrlsOf(SITE);
  it.each([
    ['/blog/old-post', true],
    ['/blog/old-post/#intro', true],
    ['/BLOG/Old-Post?x=1', true],
    ['/blog//first-post/', false],
    ['/blog/second', false],
    ['/blog/2', false],
    ['/blog/feed.xml', false],
    ['/blog/tag/astro', false],
    ['/blog/', false],
    ['/elsewhere/page', false],
    ['/docs/missing', false],
    ['/notes/missing', false],
    ['//blog/old-post', false],
    ['blog/old-post', false],
    ['https://example.com/blog/old-post', false],
  ])('%j broken: %s', (href, broken) => {
    expect(isBrokenSiteLink(href, known())).toBe(broken);
  });
});

describe('knownPageUrls', () => {
  it('is empty until the content model answers, then follows it', () => {
    expect(knownPageUrls()).toEqual({ urls: new Set(), prefixes: [] });
    siteHooks.routedPages = () => SITE;
    expect(isBrokenSiteLink('/blog/old-post', knownPageUrls())).toBe(true);
  });
});
