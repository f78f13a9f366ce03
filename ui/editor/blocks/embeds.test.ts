import { EditorState } from '@codemirror/state';
import { ensureSyntaxTree } from '@codemirror/language';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { noteLanguage } from '../markdown';
import { EmbedCache, embedCache, fetchPage, formatCount, readLinkPreview } from './embed-cache';
import { type EmbedContext, embeds, findEmbeds } from './embeds';
import { mediaKind, mediaType } from './media';
import { recogniseService, startSeconds } from './services';
import { frameAddress, noteFrameSandbox } from './frames';

describe('service recognition', () => {
  it.each([
    ['https://youtu.be/dQw4w9WgXcQ?t=1m5s', { kind: 'youtube', id: 'dQw4w9WgXcQ', start: 65 }],
    ['https://m.youtube.com/watch?v=dQw4w9WgXcQ&start=30', { kind: 'youtube', id: 'dQw4w9WgXcQ', start: 30 }],
    ['https://www.youtube.com/shorts/abcdef', { kind: 'youtube', id: 'abcdef' }],
    ['https://youtube.com/watch?v=bad', { kind: 'preview' }],
    ['https://mobile.twitter.com/jack/status/20', { kind: 'x', handle: 'jack', id: '20' }],
    ['https://vimeo.com/76979871', { kind: 'player', name: 'Vimeo', src: 'https://player.vimeo.com/video/76979871?badge=0&autopause=0&player_id=0&app_id=58479' }],
    ['https://open.spotify.com/track/abc123', { kind: 'player', height: 152 }],
    ['https://open.spotify.com/album/abc123', { kind: 'player', height: 352 }],
    ['https://codepen.io/me/pen/xyz', { kind: 'player', name: 'CodePen', height: 400 }],
    ['https://podcasters.spotify.com/pod/show/talk/episodes/Pilot-e1a2b3', null],
    ['https://podcasters.spotify.com/pod/show/talk/episodes/Pilot/e1a2b3', { kind: 'player', src: 'https://podcasters.spotify.com/pod/show/talk/embed/episodes/Pilot/e1a2b3', height: 102, scrolling: false }],
    ['https://creators.spotify.com/pod/profile/talk/embed/episodes/Pilot/e1a2b3?t=5', { src: 'https://podcasters.spotify.com/pod/profile/talk/embed/episodes/Pilot/e1a2b3?t=5' }],
    ['https://music.apple.com/us/album/blue/123?i=456', { name: 'Apple Music', src: 'https://embed.music.apple.com/us/album/blue/123?i=456', height: 175 }],
    ['https://music.apple.com/gb/playlist/mix/pl.9', { name: 'Apple Music', height: 450 }],
    ['https://www.linkedin.com/posts/someone_topic-activity-7123456789-abcd', { name: 'LinkedIn', src: 'https://www.linkedin.com/embed/feed/update/urn:li:activity:7123456789', height: 670 }],
    ['https://www.linkedin.com/feed/update/urn:li:ugcPost:42?compact=1', { src: 'https://www.linkedin.com/embed/feed/update/urn:li:ugcPost:42?compact=1', height: 400 }],
    ['https://www.linkedin.com/in/someone', { kind: 'preview' }],
    ['https://gist.github.com/octo/a1b2c3', { kind: 'gh-gist', key: 'gh-gist:a1b2c3' }],
    ['https://old.reddit.com/r/astro/comments/abc12/title_here/', { kind: 'reddit', key: 'reddit:astro/abc12' }],
    ['https://bsky.app/profile/someone.bsky.social/post/3kxyz', { kind: 'bluesky', key: 'bluesky:someone.bsky.social/3kxyz' }],
    ['https://fosstodon.org/@writer/112233', { kind: 'mastodon', server: 'fosstodon.org', user: 'writer', key: 'mastodon:fosstodon.org/112233' }],
    ['https://band.bandcamp.com/album/first-light', { kind: 'bandcamp', type: 'album', slug: 'first-light', key: 'bandcamp:https://band.bandcamp.com/album/first-light' }],
    ['https://bandcamp.com/album/x', { kind: 'preview' }],
    ['https://github.com/acme/rocket', { kind: 'gh-repo', key: 'gh-repo:acme/rocket' }],
    ['https://github.com/acme/rocket/pull/7', { kind: 'gh-issue', type: 'pulls', key: 'gh-issue:acme/rocket/pulls/7' }],
    ['https://example.com/post', { kind: 'preview', key: 'og:https://example.com/post' }],
  ])('%s', (address, expected) => {
    if (expected === null) expect(recogniseService(address)).toMatchObject({ kind: 'preview' });
    else expect(recogniseService(address)).toMatchObject(expected);
  });

  it('asks Apple Music for its light player in the light theme, with its own sandbox', () => {
    const light = recogniseService('https://music.apple.com/us/song/tune/77', false);
    expect(light).toMatchObject({ src: 'https://embed.music.apple.com/us/song/tune/77?l=en-US', sandbox: expect.stringContaining('allow-storage-access-by-user-activation') });
    expect(recogniseService('https://music.apple.com/us/song/tune/77?i=1', false)).toMatchObject({ src: 'https://embed.music.apple.com/us/song/tune/77?i=1&l=en-US' });
  });

  it.each([['javascript:alert(1)'], ['velk://app/'], ['not a url']])('%s is no service', (address) => {
    expect(recogniseService(address)).toBeNull();
  });

  it.each([['90', 90], ['1h2m3s', 3723], ['2m', 120], ['x', 0], [null, 0]] as const)('start %s', (v, s) => expect(startSeconds(v)).toBe(s));
});

describe('frames', () => {
  it.each([
    ['//e.x/v', 'https://e.x/v'],
    ['http://127.0.0.1:9/p', 'http://127.0.0.1:9/p'],
    ['javascript:alert(1)', null],
    ['data:text/html,x', null],
    [`${location.origin}/index.html`, null],
  ])('address %s', (src, expected) => expect(frameAddress(src)).toBe(expected));

  it('keeps local frames off their own origin', () => {
    expect(noteFrameSandbox('http://127.0.0.1:8000/')).toBe('allow-scripts allow-presentation');
    expect(noteFrameSandbox('https://e.x/')).toBe('allow-scripts allow-presentation allow-same-origin');
  });
});

describe('media kinds', () => {
  it.each([
    ['a.MP4', 'video', 'video/mp4'],
    ['b.mov?x=1', 'video', 'video/quicktime'],
    ['c.flac', 'audio', 'audio/flac'],
    ['d.pdf', 'pdf', 'application/pdf'],
    ['e.png', null, 'application/octet-stream'],
  ])('%s', (path, kind, type) => {
    expect(mediaKind(path)).toBe(kind);
    expect(mediaType(path)).toBe(type);
  });
});

describe('the embed cache', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('shares one request per key and keeps at most 50 answers', async () => {
    const cache = new EmbedCache();
    let calls = 0;
    const load = () => new Promise<number>((resolve) => setTimeout(() => resolve(++calls), 1));
    const [a, b] = await Promise.all([cache.get('k', load), cache.get('k', load)]);
    expect([a, b, calls]).toEqual([1, 1, 1]);
    for (let i = 0; i < 60; i++) await cache.get(`k${i}`, async () => i);
    expect(cache.size).toBe(50);
  });

  it('does not retry a failed key for five minutes', async () => {
    let now = 0;
    const cache = new EmbedCache(() => now);
    const fetchStub = vi.fn(async () => new Response('nope', { status: 503 }));
    vi.stubGlobal('fetch', fetchStub);
    await expect(cache.get('og:x', () => fetchPage('https://e.x/'))).rejects.toThrow('HTTP 503');
    now = 299_000;
    await expect(cache.get('og:x', () => fetchPage('https://e.x/'))).rejects.toThrow('recently failed');
    expect(fetchStub).toHaveBeenCalledTimes(1);
    now = 301_000;
    await expect(cache.get('og:x', () => fetchPage('https://e.x/'))).rejects.toThrow('HTTP 503');
    expect(fetchStub).toHaveBeenCalledTimes(2);
    expect(embedCache).toBeInstanceOf(EmbedCache);
  });

  it('reads a page preview as text only', () => {
    const html = `<html><head><title>Plain</title>
      <meta property="og:title" content="<img src=x onerror=alert(1)>Title">
      <meta name="description" content="A page">
      <meta property="og:image" content="javascript:alert(1)"></head></html>`;
    expect(readLinkPreview(html, 'https://e.x/p')).toEqual({
      title: '<img src=x onerror=alert(1)>Title', description: 'A page', image: '', siteName: 'e.x', host: 'e.x',
    });
  });

  it.each([[999, '999'], [1234, '1.2k'], [3000, '3k']])('count %d', (n, text) => expect(formatCount(n)).toBe(text));
});

describe('finding embeds', () => {
  const context = (markdownEmbeds = true): EmbedContext => ({
    resolve: (src) => (src.includes('missing') ? null : `/v/${src}`),
    load: async () => new Uint8Array(),
    markdownEmbeds,
  });
  const find = (text: string, embeds_ = true) => {
    const state = EditorState.create({ doc: text, extensions: [noteLanguage(), embeds(context(embeds_))] });
    ensureSyntaxTree(state, state.doc.length, 5000);
    return findEmbeds(state, context(embeds_)).map((e) => ({ ...e, from: undefined, to: undefined }));
  };

  it.each([
    ['a video image line', '![clip](clip.mp4)', [{ type: 'media', path: '/v/clip.mp4' }]],
    ['a wikilink embed with a size', '![[talk.mp3|300]]', [{ type: 'media', path: '/v/talk.mp3' }]],
    ['an embed that does not resolve stays text', '![[missing.pdf]]', []],
    ['a YouTube image on its own line', '![Talk](https://youtu.be/dQw4w9WgXcQ)', [{ type: 'service', title: 'Talk' }]],
    ['the same with other text stays', 'see ![Talk](https://youtu.be/dQw4w9WgXcQ)', []],
    ['an embed block', '```embed\nhttps://vimeo.com/1\n640x360\n```', [{ type: 'service', address: 'https://vimeo.com/1', width: 640, height: 360 }]],
    ['an embed block without an address stays code', '```embed\nnot an address\n```', []],
    ['an iframe line', '<iframe src="https://e.x/v" height="900px"></iframe>', [{ type: 'frame', src: 'https://e.x/v', height: 640 }]],
    ['an iframe of the app itself stays text', `<iframe src="${location.origin}/"></iframe>`, []],
    ['an embedded post', '<blockquote class="twitter-tweet"><p>hi</p><a href="https://twitter.com/a/status/5">x</a></blockquote>\n<script async src="https://platform.twitter.com/widgets.js"></script>', [{ type: 'service', address: 'https://twitter.com/a/status/5' }]],
  ])('%s', (_name, text, expected) => expect(find(text)).toMatchObject(expected));

  it('without the embeds feature only iframe lines and posts are drawn', () => {
    expect(find('![clip](clip.mp4)\n\n<iframe src="https://e.x/v"></iframe>', false)).toMatchObject([{ type: 'frame' }]);
  });
});
