// Cards for posts and pastes of outside services (GitHub gists, Reddit, Bluesky, Mastodon) and Bandcamp's
// player, from each service's public data. Every value read becomes text; an image is only ever an image.
import type { EditorView } from '@codemirror/view';
import { embedCache, fetchJson, fetchPage, formatCount } from './embed-cache';
import { el, fallback, link } from './card-dom';
import { makeFrame } from './frames';
import type { Service } from './services';

type PostService = Extract<Service, { kind: 'gh-gist' | 'reddit' | 'bluesky' | 'mastodon' | 'bandcamp' }>;

const GIST_LINES = 12;
const GIST_FILES = 2;
const REDDIT_TEXT = 300;
const BANDCAMP_HEIGHT = 120;
const BLUESKY_API = 'https://public.api.bsky.app/xrpc';

/** A date as "Jan 5, 2024", or "" for none. */
export function cardDate(value: string | number | undefined | null): string {
  if (value === undefined || value === null || value === '') return '';
  const date = new Date(typeof value === 'number' ? value * 1000 : value);
  return Number.isNaN(date.getTime()) ? '' : date.toLocaleDateString('en-US', { month: 'short', day: 'numeric', year: 'numeric' });
}

export function avatar(src: string | undefined, size = 20): HTMLImageElement | null {
  if (!src || !/^https:\/\//i.test(src)) return null;
  const img = el('img', 'vk-card-avatar');
  img.src = src;
  img.alt = '';
  img.width = size;
  img.height = size;
  return img;
}

function image(src: string | undefined, view: EditorView): HTMLImageElement | null {
  if (!src || !/^https:\/\//i.test(src)) return null;
  const img = el('img', 'vk-card-image');
  img.src = src;
  img.alt = '';
  img.addEventListener('load', () => view.requestMeasure(), { once: true });
  return img;
}

/** "12 replies · 3 reposts": the counts above 0, each with its noun. */
function counts(parts: [number | undefined, string][]): HTMLElement | null {
  const text = parts.filter(([n]) => (n ?? 0) > 0).map(([n, noun]) => `${formatCount(n!)} ${noun}`).join(' · ');
  return text ? el('div', 'vk-card-site', text) : null;
}

function fill(card: HTMLElement, ...parts: (Node | null)[]): void {
  card.textContent = '';
  for (const part of parts) if (part) card.appendChild(part);
}

/** Text of HTML a service sends, parsed inertly: paragraphs joined by blank lines, line breaks kept. */
export function htmlText(html: string): string {
  const doc = new DOMParser().parseFromString(html, 'text/html');
  for (const br of doc.querySelectorAll('br')) br.replaceWith('\n');
  const paragraphs = [...doc.querySelectorAll('p')].map((p) => p.textContent ?? '');
  return (paragraphs.length > 0 ? paragraphs.join('\n\n') : doc.body.textContent ?? '').trim();
}

/** The item id in a Bandcamp page, or null: after an "item_id" key with a value field, else an "item_id"
 * followed by ":" or ",", else a data-tralbum-id attribute. */
export function bandcampItemId(html: string): string | null {
  const text = html.replace(/&quot;/g, '"');
  for (const pattern of [/item_id[^0-9<>]{0,40}?value["']?\s*[:=]\s*["']?(\d+)/, /item_id["']?\s*[:,]\s*(\d+)/, /data-tralbum-id=["']?(\d+)/]) {
    const m = pattern.exec(text);
    if (m) return m[1];
  }
  return null;
}

interface GistData {
  description?: string | null;
  owner?: { login?: string; avatar_url?: string };
  files?: Record<string, { filename?: string; content?: string; truncated?: boolean }>;
}

function gistCard(card: HTMLElement, s: Extract<PostService, { kind: 'gh-gist' }>, address: string, view: EditorView): void {
  card.textContent = 'Loading gist...';
  embedCache
    .get(s.key, () => fetchJson(`https://api.github.com/gists/${s.id}`, 'application/vnd.github.v3+json') as Promise<GistData>)
    .then((g) => {
      const files = Object.values(g.files ?? {});
      const head = el('div', 'vk-card-site');
      const face = avatar(g.owner?.avatar_url);
      if (face) head.appendChild(face);
      head.append(g.owner?.login ?? '');
      const shown = files.slice(0, GIST_FILES).map((file) => {
        const lines = (file.content ?? '').split('\n');
        const more = lines.length > GIST_LINES || file.truncated;
        const block = el('pre', 'vk-card-code', lines.slice(0, GIST_LINES).join('\n') + (more ? '\n...' : ''));
        block.title = file.filename ?? '';
        return block;
      });
      const rest = files.length - shown.length;
      fill(card, head, link(g.description || files[0]?.filename || 'View gist', address), ...shown,
        rest > 0 ? el('div', 'vk-card-note', `+${rest} more ${rest === 1 ? 'file' : 'files'}`) : null);
      view.requestMeasure();
    })
    .catch(() => fallback(card, 'View gist', address, 'GitHub Gist'));
}

interface RedditPost {
  title?: string;
  author?: string;
  subreddit?: string;
  created_utc?: number;
  link_flair_text?: string | null;
  selftext?: string;
  score?: number;
  num_comments?: number;
}

function redditCard(card: HTMLElement, s: Extract<PostService, { kind: 'reddit' }>, address: string, view: EditorView): void {
  card.textContent = 'Loading post...';
  embedCache
    .get(s.key, async () => {
      const listing = await fetchJson(`https://www.reddit.com/r/${s.subreddit}/comments/${s.id}.json`);
      const post = (listing as { data?: { children?: { data?: RedditPost }[] } }[])?.[0]?.data?.children?.[0]?.data;
      if (!post) throw new Error('no post');
      return post;
    })
    .then((p) => {
      const byline = el('div', 'vk-card-site');
      byline.append(link(`r/${p.subreddit ?? s.subreddit}`, `https://www.reddit.com/r/${p.subreddit ?? s.subreddit}/`, 'vk-card-link'), ' · Posted by ');
      byline.append(link(`u/${p.author ?? ''}`, `https://www.reddit.com/user/${p.author ?? ''}/`, 'vk-card-link'), ` on ${cardDate(p.created_utc)}`);
      const text = p.selftext ? (p.selftext.length > REDDIT_TEXT ? `${p.selftext.slice(0, REDDIT_TEXT)}...` : p.selftext) : '';
      fill(card, byline, p.link_flair_text ? el('span', 'vk-card-badge', p.link_flair_text) : null, link(p.title ?? address, address),
        text ? el('div', 'vk-card-desc', text) : null,
        el('div', 'vk-card-site', `${formatCount(p.score ?? 0)} upvotes · ${formatCount(p.num_comments ?? 0)} comments`));
      view.requestMeasure();
    })
    .catch(() => fallback(card, `r/${s.subreddit}`, address, 'View on Reddit'));
}

interface BlueskyPost {
  author?: { handle?: string; displayName?: string; avatar?: string };
  record?: { text?: string; createdAt?: string };
  embed?: { images?: { thumb?: string }[] };
  replyCount?: number;
  repostCount?: number;
  likeCount?: number;
}

function blueskyCard(card: HTMLElement, s: Extract<PostService, { kind: 'bluesky' }>, address: string, view: EditorView): void {
  card.textContent = 'Loading post...';
  embedCache
    .get(s.key, async () => {
      const { did } = (await fetchJson(`${BLUESKY_API}/com.atproto.identity.resolveHandle?handle=${encodeURIComponent(s.handle)}`)) as { did?: string };
      if (!did) throw new Error('no post');
      const uri = `at://${did}/app.bsky.feed.post/${s.id}`;
      const { posts } = (await fetchJson(`${BLUESKY_API}/app.bsky.feed.getPosts?uris=${encodeURIComponent(uri)}`)) as { posts?: BlueskyPost[] };
      if (!posts?.[0]) throw new Error('no post');
      return posts[0];
    })
    .then((p) => {
      const head = el('div', 'vk-card-site');
      const face = avatar(p.author?.avatar);
      if (face) head.appendChild(face);
      head.append(`${p.author?.displayName ?? ''} `, link(`@${p.author?.handle ?? s.handle}`, `https://bsky.app/profile/${p.author?.handle ?? s.handle}`, 'vk-card-link'));
      fill(card, head, el('div', 'vk-card-text', p.record?.text ?? ''), image(p.embed?.images?.[0]?.thumb, view),
        link(cardDate(p.record?.createdAt) || 'View post', address, 'vk-card-link'),
        counts([[p.replyCount, 'replies'], [p.repostCount, 'reposts'], [p.likeCount, 'likes']]));
      view.requestMeasure();
    })
    .catch(() => fallback(card, `@${s.handle}`, address, 'View on Bluesky'));
}

interface MastodonStatus {
  content?: string;
  created_at?: string;
  account?: { display_name?: string; acct?: string; username?: string; avatar?: string; url?: string };
  media_attachments?: { type?: string; preview_url?: string }[];
  replies_count?: number;
  reblogs_count?: number;
  favourites_count?: number;
}

function mastodonCard(card: HTMLElement, s: Extract<PostService, { kind: 'mastodon' }>, address: string, view: EditorView): void {
  card.textContent = 'Loading post...';
  embedCache
    .get(s.key, () => fetchJson(`https://${s.server}/api/v1/statuses/${s.id}`) as Promise<MastodonStatus>)
    .then((p) => {
      const head = el('div', 'vk-card-site');
      const face = avatar(p.account?.avatar);
      if (face) head.appendChild(face);
      const user = p.account?.username ?? s.user;
      head.append(`${p.account?.display_name ?? ''} `, link(`@${user}@${s.server}`, p.account?.url ?? `https://${s.server}/@${user}`, 'vk-card-link'));
      const picture = p.media_attachments?.find((m) => m.type === 'image')?.preview_url;
      fill(card, head, el('div', 'vk-card-text', htmlText(p.content ?? '')), image(picture, view),
        link(cardDate(p.created_at) || 'View post', address, 'vk-card-link'),
        counts([[p.replies_count, 'replies'], [p.reblogs_count, 'boosts'], [p.favourites_count, 'favorites']]));
      view.requestMeasure();
    })
    .catch(() => fallback(card, `@${s.user}@${s.server}`, address, 'View on Mastodon'));
}

function bandcampPlayer(card: HTMLElement, s: Extract<PostService, { kind: 'bandcamp' }>, address: string, dark: boolean, height?: number): void {
  card.textContent = 'Loading embed...';
  embedCache
    .get(s.key, async () => {
      const id = bandcampItemId(await fetchPage(address));
      if (!id) throw new Error('no item id');
      return id;
    })
    .then((id) => {
      const accent = getComputedStyle(document.documentElement).getPropertyValue('--accent').trim().replace(/^#/, '');
      const linkColour = /^[0-9a-f]{3,8}$/i.test(accent) ? accent : '0687f5';
      const src = `https://bandcamp.com/EmbeddedPlayer/${s.type}=${id}/size=large/bgcol=${dark ? '333333' : 'ffffff'}/linkcol=${linkColour}/tracklist=false/artwork=small/transparent=true/`;
      card.replaceWith(makeFrame({ src, height: height ?? BANDCAMP_HEIGHT, title: 'Bandcamp', sandbox: 'allow-scripts allow-same-origin allow-popups' }));
    })
    .catch(() => fallback(card, s.slug, address, `Bandcamp ${s.type}`));
}

/** Fills `card` for a post, paste or Bandcamp address. */
export function postCard(card: HTMLElement, s: PostService, address: string, view: EditorView, options: { dark: boolean; height?: number }): void {
  if (s.kind === 'gh-gist') gistCard(card, s, address, view);
  else if (s.kind === 'reddit') redditCard(card, s, address, view);
  else if (s.kind === 'bluesky') blueskyCard(card, s, address, view);
  else if (s.kind === 'mastodon') mastodonCard(card, s, address, view);
  else bandcampPlayer(card, s, address, options.dark, options.height);
}
