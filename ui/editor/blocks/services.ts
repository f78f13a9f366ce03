// Which outside service an address belongs to, and how it is shown: a player frame with fixed settings, a
// YouTube or X player, a preview card from the service's public data, or a plain link preview.

export type Service =
  | { kind: 'player'; name: string; src: string; height: number; sandbox?: string; scrolling?: false }
  | { kind: 'youtube'; id: string; start: number }
  | { kind: 'x'; handle: string; id: string }
  | { kind: 'gh-repo'; owner: string; name: string; key: string }
  | { kind: 'gh-issue'; owner: string; name: string; type: 'issues' | 'pulls'; number: string; key: string }
  | { kind: 'gh-gist'; id: string; key: string }
  | { kind: 'reddit'; subreddit: string; id: string; key: string }
  | { kind: 'bluesky'; handle: string; id: string; key: string }
  | { kind: 'mastodon'; server: string; user: string; id: string; key: string }
  | { kind: 'bandcamp'; type: 'track' | 'album'; slug: string; key: string }
  | { kind: 'preview'; address: string; key: string };

const PLAYER_SANDBOX = 'allow-scripts allow-same-origin allow-presentation allow-popups';
// Apple Music's player signs in and opens the store from the frame.
const APPLE_MUSIC_SANDBOX =
  'allow-forms allow-popups allow-same-origin allow-scripts allow-storage-access-by-user-activation allow-top-navigation-by-user-activation';
const PODCASTER_HOSTS = new Set(['podcasters.spotify.com', 'creators.spotify.com']);
// LinkedIn's post frame in its three display modes: the height each needs to show without scrolling.
const LINKEDIN_HEIGHTS = { compact: 400, collapsed: 520, full: 670 };

/** `address` with one more query parameter. */
function withParam(address: string, param: string): string {
  return `${address}${address.includes('?') ? '&' : '?'}${param}`;
}

function host(url: URL, strip: RegExp = /^www\./): string {
  return url.hostname.toLowerCase().replace(strip, '');
}

/** Seconds of a start time: plain seconds or a form like 1h2m3s. */
export function startSeconds(value: string | null): number {
  if (!value) return 0;
  if (/^\d+$/.test(value)) return Number(value);
  const m = /^(?:(\d+)h)?(?:(\d+)m)?(?:(\d+)s)?$/.exec(value);
  if (!m || value === '') return 0;
  return Number(m[1] ?? 0) * 3600 + Number(m[2] ?? 0) * 60 + Number(m[3] ?? 0);
}

const YT_ID = /^[\w-]{6,20}$/;

function youtube(url: URL): Service | null {
  const h = host(url, /^(?:www|m)\./);
  let id: string | null = null;
  if (h === 'youtu.be') id = url.pathname.slice(1).split('/')[0];
  else if (h === 'youtube.com' || h === 'youtube-nocookie.com') {
    if (url.pathname === '/watch') id = url.searchParams.get('v');
    else id = /^\/(?:shorts|embed|live)\/([^/]+)/.exec(url.pathname)?.[1] ?? null;
  }
  if (!id || !YT_ID.test(id)) return null;
  return { kind: 'youtube', id, start: startSeconds(url.searchParams.get('t') ?? url.searchParams.get('start')) };
}

function xPost(url: URL): Service | null {
  const h = host(url, /^(?:www|mobile)\./);
  if (h !== 'x.com' && h !== 'twitter.com') return null;
  const m = /^\/(\w{1,15})\/status(?:es)?\/(\d+)/.exec(url.pathname);
  return m ? { kind: 'x', handle: m[1], id: m[2] } : null;
}

function player(url: URL, dark: boolean): Service | null {
  const h = host(url);
  const path = url.pathname;
  let m: RegExpExecArray | null;
  if (h === 'vimeo.com' && (m = /^\/(?:manage\/videos\/)?(\d+)\/?$/.exec(path))) {
    return { kind: 'player', name: 'Vimeo', src: `https://player.vimeo.com/video/${m[1]}?badge=0&autopause=0&player_id=0&app_id=58479`, height: 0 };
  }
  if (h === 'player.vimeo.com' && (m = /^\/video\/(\d+)/.exec(path))) {
    return { kind: 'player', name: 'Vimeo', src: `https://player.vimeo.com/video/${m[1]}?badge=0&autopause=0&player_id=0&app_id=58479`, height: 0 };
  }
  if (h === 'open.spotify.com' && (m = /^\/(track|album|playlist|episode|show)\/([A-Za-z0-9]+)/.exec(path))) {
    return {
      kind: 'player', name: 'Spotify',
      src: `https://open.spotify.com/embed/${m[1]}/${m[2]}?utm_source=generator${dark ? '&theme=0' : ''}`,
      height: m[1] === 'track' ? 152 : 352,
    };
  }
  if (PODCASTER_HOSTS.has(h) && /\/embed\//.test(path) && /^\/pod\/(?:show|profile)\/[^/]+\/embed\/episodes\/[^/]+\/[^/]+/.test(path)) {
    return { kind: 'player', name: 'Spotify', src: `https://podcasters.spotify.com${path}${url.search}`, height: 102, scrolling: false };
  }
  if (PODCASTER_HOSTS.has(h) && (m = /^\/pod\/(?:show|profile)\/([^/]+)\/episodes\/([^/]+)\/([^/]+)/.exec(path))) {
    return { kind: 'player', name: 'Spotify', src: `https://podcasters.spotify.com/pod/show/${m[1]}/embed/episodes/${m[2]}/${m[3]}`, height: 102, scrolling: false };
  }
  if (h === 'music.apple.com' && (m = /^\/[a-z]{2}\/(album|playlist|song|music-video|station)\//i.exec(path))) {
    const address = `https://embed.music.apple.com${path}${url.search}`;
    const short = m[1].toLowerCase() === 'song' || url.searchParams.has('i');
    return { kind: 'player', name: 'Apple Music', src: dark ? address : withParam(address, 'l=en-US'), height: short ? 175 : 450, sandbox: APPLE_MUSIC_SANDBOX };
  }
  if (h === 'linkedin.com') {
    const urn = /\/feed\/update\/urn:li:(share|activity|ugcPost):(\d+)/.exec(path);
    const activity = /activity-(\d+)/.exec(path);
    if (urn || activity) {
      const [kind, id] = urn ? [urn[1], urn[2]] : ['activity', activity![1]];
      const mode = /(?:^|&)compact=1(?:&|$)/.test(url.search.slice(1)) ? 'compact'
        : /(?:^|&)collapsed=1(?:&|$)/.test(url.search.slice(1)) ? 'collapsed' : 'full';
      const src = path.startsWith('/embed/') ? url.href : `https://www.linkedin.com/embed/feed/update/urn:li:${kind}:${id}${url.search}`;
      return { kind: 'player', name: 'LinkedIn', src, height: LINKEDIN_HEIGHTS[mode] };
    }
  }
  if (h === 'soundcloud.com' && /^\/[^/]+\/[^/]+\/?$/.test(path)) {
    const params = 'color=%23ff5500&visual=true&show_artwork=true&show_comments=false&show_user=true&show_reposts=false&auto_play=false';
    return { kind: 'player', name: 'SoundCloud', src: `https://w.soundcloud.com/player/?url=${encodeURIComponent(url.href)}&${params}`, height: 166 };
  }
  if (h === 'codepen.io' && (m = /^\/([^/]+)\/(?:pen|full|details)\/([^/]+)/.exec(path))) {
    return {
      kind: 'player', name: 'CodePen',
      src: `https://codepen.io/${m[1]}/embed/${m[2]}?default-tab=result&editable=true&theme-id=${dark ? 'dark' : 'light'}`,
      height: 400,
    };
  }
  if (h === 'figma.com' && /^\/(?:file|proto|design|board|slides|deck)\/[^/]+/.test(path)) {
    return { kind: 'player', name: 'Figma', src: `https://www.figma.com/embed?embed_host=velk&url=${encodeURIComponent(url.href)}`, height: 450 };
  }
  if (h === 'store.steampowered.com' && (m = /^\/(app|bundle|sub)\/(\d+)/.exec(path))) {
    const widget = m[1] === 'bundle' ? `bundle/${m[2]}` : m[2];
    return { kind: 'player', name: 'Steam', src: `https://store.steampowered.com/widget/${widget}/`, height: 190 };
  }
  return null;
}

function github(url: URL): Service | null {
  if (host(url) !== 'github.com') return null;
  let m = /^\/([\w.-]+)\/([\w.-]+)\/?$/.exec(url.pathname);
  if (m) return { kind: 'gh-repo', owner: m[1], name: m[2], key: `gh-repo:${m[1]}/${m[2]}` };
  m = /^\/([\w.-]+)\/([\w.-]+)\/(issues|pull)\/(\d+)\/?$/.exec(url.pathname);
  if (m) {
    const type = m[3] === 'pull' ? 'pulls' : 'issues';
    return { kind: 'gh-issue', owner: m[1], name: m[2], type, number: m[4], key: `gh-issue:${m[1]}/${m[2]}/${type}/${m[4]}` };
  }
  return null;
}

/** Bandcamp, then the services whose posts become cards. */
function postCard(url: URL): Service | null {
  const h = host(url);
  const path = url.pathname;
  let m: RegExpExecArray | null;
  if (h.endsWith('.bandcamp.com') && h !== 'bandcamp.com' && (m = /^\/(track|album)\/([^/]+)\/?$/.exec(path))) {
    return { kind: 'bandcamp', type: m[1] as 'track' | 'album', slug: m[2], key: `bandcamp:${url.href}` };
  }
  if (h === 'gist.github.com' && (m = /^\/[\w-]+\/([0-9a-f]+)\/?$/i.exec(path))) return { kind: 'gh-gist', id: m[1], key: `gh-gist:${m[1]}` };
  if (['reddit.com', 'old.reddit.com', 'np.reddit.com'].includes(host(url, /^www\./)) && (m = /^\/r\/(\w+)\/comments\/(\w+)/.exec(path))) {
    return { kind: 'reddit', subreddit: m[1], id: m[2], key: `reddit:${m[1]}/${m[2]}` };
  }
  if (h === 'bsky.app' && (m = /^\/profile\/([^/]+)\/post\/([\w]+)\/?$/.exec(path))) {
    return { kind: 'bluesky', handle: m[1], id: m[2], key: `bluesky:${m[1]}/${m[2]}` };
  }
  if ((m = /^\/@([\w.-]+)\/(\d+)\/?$/.exec(path))) {
    return { kind: 'mastodon', server: url.host, user: m[1], id: m[2], key: `mastodon:${url.host}/${m[2]}` };
  }
  return null;
}

/** The service of an http(s) address, or null for anything else. */
export function recogniseService(address: string, dark = true): Service | null {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  return player(url, dark) ?? postCard(url) ?? github(url) ?? youtube(url) ?? xPost(url) ?? { kind: 'preview', address: url.href, key: `og:${url.href}` };
}

export { PLAYER_SANDBOX };
