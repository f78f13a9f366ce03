import { flushSync } from 'svelte';
import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../lib/bridge', async () => (await import('./fake-commands')).createFakeCommands());

import * as bridge from '../lib/bridge';
import type { createFakeCommands } from './fake-commands';
import type { ProjectInfo } from '../lib/records';
import { settingsStore } from '../settings/settings.svelte';
import { siteChoices, type SiteChoices } from './site-choices.svelte';
import { workspace } from '../workspace/workspace.svelte';
import { siteHooks } from './hooks';
import {
  cachedProbedRoute, clearRouteMemory, displayRoute, learnSlashMode, liveUrl, modeFromProbe, probeRoute,
  routeCandidates, trailingSlashMode, type SlashMode,
} from './routes';

const fake = bridge as unknown as ReturnType<typeof createFakeCommands>;
const ROOT = '/sites/blog';
const DEV = 'http://localhost:4321';

function project(more: Partial<ProjectInfo> = {}) {
  workspace.site.project = {
    root: ROOT, hasAstro: true, packageManager: 'npm', packageManagerSource: '', trailingSlash: '', base: '',
    site: '', buildFormat: '', siteTitle: '', titlePrefix: '', titleSuffix: '', titleTemplate: '', ...more,
  };
}
const setting = (mode: 'auto' | 'always' | 'never') => {
  settingsStore.values = { ...settingsStore.values, trailingSlashMode: mode };
};
const choices = (more: Partial<SiteChoices>) => {
  siteChoices.choices = { lists: {}, ...more };
};

/** A dev server that serves exactly these routes: the first candidate it serves is the found one. */
function serving(...served: string[]) {
  fake.handlers.set('probe_routes', (args) => {
    const routes = args.routes as string[];
    return { route: routes.find((r) => served.includes(r)) ?? null, serverAnswered: true, unanswered: false };
  });
}
const probedCandidates = () => fake.calls.filter((c) => c.cmd === 'probe_routes').map((c) => c.args.routes);

beforeEach(() => {
  fake.handlers.clear();
  fake.calls.length = 0;
  setting('auto');
  flushSync();
  choices({});
  project();
  clearRouteMemory();
});

describe('displayRoute', () => {
  it.each<[string, SlashMode, string, string]>([
    ['/docs', 'always', 'guide/intro', '/docs/guide/intro/'],
    ['/docs', 'always', '/docs/guide', '/docs/guide/'],
    ['/docs', 'never', '/DOCS/guide/', '/DOCS/guide'],
    ['/docs/', 'never', '/', '/docs'],
    ['/docs', 'always', '/docsify/x', '/docs/docsify/x/'],
    ['docs', 'ignore', 'a', '/docs/a'],
    ['', 'ignore', 'blog\\post/', '/blog/post/'],
    ['', 'unknown', 'blog/post', '/blog/post'],
    ['', 'always', '', '/'],
    ['', 'never', '///', '/'],
  ])('base %j, mode %s: %j shows as %j', (base, mode, path, shown) => {
    project({ base });
    expect(displayRoute(path, mode)).toBe(shown);
  });
});

describe('routeCandidates', () => {
  it.each<[string, SlashMode, string, string[]]>([
    ['', 'never', '/blog/post/', ['/blog/post', '/blog/post/', '/post/', '/post']],
    ['', 'unknown', '/blog/post', ['/blog/post/', '/blog/post', '/post/', '/post']],
    ['/docs', 'always', 'guide/intro', [
      '/docs/guide/intro/', '/docs/guide/intro', '/guide/intro/', '/guide/intro', '/docs/intro/', '/docs/intro']],
    ['', 'always', '/', ['/']],
    ['/docs', 'never', '/', ['/docs', '/docs/', '/']],
  ])('base %j, mode %s: %j', (base, mode, route, candidates) => {
    project({ base });
    expect(routeCandidates(route, mode)).toEqual(candidates);
  });
});

describe('trailingSlashMode', () => {
  it.each<['auto' | 'always' | 'never', 'always' | 'never' | null, string, SlashMode]>([
    ['never', 'always', 'always', 'never'],
    ['always', null, 'never', 'always'],
    ['auto', 'never', 'always', 'never'],
    ['auto', null, 'ignore', 'ignore'],
    ['auto', null, 'sometimes', 'unknown'],
  ])('setting %s, learned %s, project %s: %s', (user, learned, own, expected) => {
    setting(user);
    project({ trailingSlash: own });
    trailingSlashMode();
    if (learned) learnSlashMode('/a', learned);
    expect(trailingSlashMode()).toBe(expected);
  });

  it('forgets what it learned when the setting changes', () => {
    learnSlashMode('/a/');
    expect(trailingSlashMode()).toBe('always');
    setting('never');
    flushSync();
    setting('auto');
    flushSync();
    expect(trailingSlashMode()).toBe('unknown');
  });

  it('learns nothing from the site root or the base path', () => {
    project({ base: '/docs' });
    for (const route of ['/', '/docs', '/DOCS/']) learnSlashMode(route);
    expect(trailingSlashMode()).toBe('unknown');
  });
});

describe('modeFromProbe', () => {
  it.each<[string[], string, 'always' | 'never' | null]>([
    [['/a', '/a/'], '/a/', 'always'],
    [['/a/', '/a'], '/a', 'never'],
    [['/a/', '/a'], '/a/', null],
    [['/a'], '/a/', 'always'],
    [['/a', '/a/'], '/elsewhere/', null],
    [['/', '/x'], '/', null],
  ])('candidates %j, found %j: %s', (candidates, found, mode) => {
    expect(modeFromProbe(candidates, found)).toBe(mode);
  });
});

describe('probeRoute', () => {
  it('learns "always" when the slash form answered only after the other was tried, and asks for it first next', async () => {
    project({ trailingSlash: 'never' });
    serving('/blog/post/', '/guide/x/');
    expect(await probeRoute(DEV, '/blog/post')).toEqual({ route: '/blog/post/', settled: true });
    expect(trailingSlashMode()).toBe('always');
    await probeRoute(DEV, 'guide/x');
    expect(probedCandidates()[1]).toEqual(['/guide/x/', '/guide/x', '/x/', '/x']);
  });

  it('with an unknown mode takes the form of the route that answered first', async () => {
    serving('/blog/post', '/blog/post/');
    expect((await probeRoute(DEV, '/blog/post')).route).toBe('/blog/post/');
    expect(trailingSlashMode()).toBe('always');
  });

  it('answers from the cache until the memory is cleared, per exact project root', async () => {
    serving('/blog/post/');
    await probeRoute(DEV, '/blog/post/');
    expect(await probeRoute(DEV, '/blog/post/')).toEqual({ route: '/blog/post/', settled: true });
    expect(probedCandidates()).toHaveLength(1);
    expect(cachedProbedRoute('/blog/post/')).toBe('/blog/post/');

    project({ root: '/sites/Blog' });
    expect(cachedProbedRoute('/blog/post/')).toBeNull();
    expect(trailingSlashMode()).toBe('unknown');
    project();
    expect(trailingSlashMode()).toBe('always');

    clearRouteMemory();
    expect(cachedProbedRoute('/blog/post/')).toBeNull();
    expect(trailingSlashMode()).toBe('unknown');
    expect(siteHooks.clearRouteMemory).toBe(clearRouteMemory);
  });

  it.each([
    ['every request answered, nothing found', { route: null, serverAnswered: true, unanswered: false }, true],
    ['a request went unanswered', { route: null, serverAnswered: true, unanswered: true }, false],
    ['nothing answered at all', { route: null, serverAnswered: false, unanswered: true }, false],
  ])('without a found route it gives the displayed route: %s', async (_, answer, settled) => {
    fake.handlers.set('probe_routes', () => answer);
    expect(await probeRoute(DEV, 'blog/post')).toEqual({ route: '/blog/post', settled });
    expect(cachedProbedRoute('blog/post')).toBeNull();
  });

  it('a failing probe is unsettled, not an error', async () => {
    fake.handlers.set('probe_routes', () => {
      throw new Error('probe is dev-server only');
    });
    expect(await probeRoute(DEV, '/a')).toEqual({ route: '/a', settled: false });
  });

  it('an answer that arrives after the memory was cleared is not kept', async () => {
    let answer!: (value: unknown) => void;
    fake.handlers.set('probe_routes', () => new Promise((resolve) => (answer = resolve)));
    const pending = probeRoute(DEV, '/a');
    await Promise.resolve();
    clearRouteMemory();
    answer({ route: '/a/', serverAnswered: true, unanswered: false });
    expect((await pending).route).toBe('/a/');
    expect(cachedProbedRoute('/a')).toBeNull();
    expect(trailingSlashMode()).toBe('unknown');
  });
});

describe('liveUrl', () => {
  type Case = [string, { site?: string; own?: string; base?: string; format?: string; ownFormat?: string }, string, string | null];
  it.each<Case>([
    ['file format', { own: 'https://example.com', ownFormat: 'file' }, '/blog/post/', 'https://example.com/blog/post.html'],
    ['file format, site root', { own: 'https://example.com', ownFormat: 'file' }, '/', 'https://example.com/'],
    ['file format, base root', { own: 'https://example.com', base: '/docs', ownFormat: 'preserve' }, '/', 'https://example.com/docs/'],
    ['file format, an extension', { own: 'https://example.com', ownFormat: 'file' }, '/feed.xml', 'https://example.com/feed.xml'],
    ['the per-site format wins', { own: 'https://example.com', ownFormat: 'file', format: 'directory' }, '/a/', 'https://example.com/a/'],
    ['setting with its own path and the base', { site: 'https://host.example/sub', base: '/sub' }, '/sub/a/', 'https://host.example/sub/a/'],
    ['setting with its own path, the base itself', { site: 'https://host.example/sub', base: '/sub' }, '/sub', 'https://host.example/sub/'],
    ['the setting wins over the project', { site: 'https://mine.example', own: 'https://example.com' }, 'a', 'https://mine.example/a'],
    ['no site address', {}, '/a', null],
    ['an empty route', { own: 'https://example.com' }, '', null],
    ['an address that does not parse', { own: 'not a url' }, '/a', null],
    ['leading slashes stay on the site', { own: 'https://example.com' }, '//other.example/x', 'https://example.com/other.example/x'],
    ['a backslash stays on the site', { own: 'https://example.com' }, '/\\other.example/x', 'https://example.com/other.example/x'],
    ['a scheme-like first segment stays on the site', { site: 'https://host.example/sub' }, 'javascript:alert(1)', 'https://host.example/sub/javascript:alert(1)'],
  ])('%s', (_, given, route, expected) => {
    project({ site: given.own ?? '', base: given.base ?? '', buildFormat: given.ownFormat ?? '' });
    choices({ site: given.site, buildFormat: given.format as SiteChoices['buildFormat'] });
    expect(liveUrl(route)).toBe(expected);
  });

  it.each(['/\t/other.example/x', '\n//other.example', 'https://other.example/x', '/..//other.example'])(
    'never gives another host for %j',
    (route) => {
      for (const site of ['', 'https://host.example/sub']) {
        project({ site: 'https://example.com' });
        choices({ site: site || undefined });
        const url = liveUrl(route);
        if (url !== null) expect(new URL(url).host).toBe(site ? 'host.example' : 'example.com');
      }
    },
  );
});
