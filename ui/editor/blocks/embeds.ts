// Media and embeds: vault video, audio and PDF played in place; links to players, posts, repositories and
// pages shown as players or preview cards; iframe lines as sandboxed frames. Each replaces its lines away
// from the selection and joins the block registry.
import type { EditorState } from '@codemirror/state';
import { type EditorView, ViewPlugin } from '@codemirror/view';
import { commands } from '../../lib/commands';
import { embedCache, fetchJson, fetchPage, formatCount, readLinkPreview } from './embed-cache';
import { frameAddress, frameHeight, makeFrame } from './frames';
import { fenceAt, fenceLines, indexedLines, inCode, lineIndex } from './line-index';
import { mediaKind, mountMedia, stopParkedMedia } from './media';
import { blockField, BlockWidget, type Candidate, replaceLines } from './registry';
import { PLAYER_SANDBOX, recogniseService, type Service } from './services';
import { el, fallback, link } from './card-dom';
import { avatar, cardDate, postCard } from './post-cards';
import { labelTextColour, languageColour } from './github-colours';

export interface EmbedContext {
  /** The vault file a media reference names, or null. */
  resolve(src: string): string | null;
  load(path: string): Promise<Uint8Array>;
  markdownEmbeds: boolean;
}

type Embed =
  | (Candidate & { type: 'media'; path: string })
  | (Candidate & { type: 'service'; address: string; title: string; width?: number; height?: number })
  | (Candidate & { type: 'frame'; src: string; height: number });

const dark = () => !document.documentElement.classList.contains('vk-light');

function previewCard(card: HTMLElement, service: Extract<Service, { kind: 'preview' }>, view: EditorView): void {
  card.textContent = 'Loading preview...';
  embedCache
    .get(service.key, async () => readLinkPreview(await fetchPage(service.address), service.address))
    .then((p) => {
      card.textContent = '';
      if (p.image) {
        const img = el('img', 'vk-card-image');
        img.src = p.image;
        img.alt = '';
        img.addEventListener('load', () => view.requestMeasure(), { once: true });
        card.appendChild(img);
      }
      card.appendChild(el('div', 'vk-card-site', p.siteName));
      card.appendChild(link(p.title, service.address));
      if (p.description) card.appendChild(el('div', 'vk-card-desc', p.description.length > 160 ? `${p.description.slice(0, 160)}...` : p.description));
      view.requestMeasure();
    })
    .catch(() => fallback(card, new URL(service.address).hostname, service.address, 'Open link'));
}

interface RepoData {
  full_name?: string;
  owner?: { avatar_url?: string };
  description?: string | null;
  language?: string | null;
  stargazers_count?: number;
  forks_count?: number;
}

interface IssueData {
  title?: string;
  state?: string;
  merged_at?: string | null;
  user?: { login?: string; avatar_url?: string };
  created_at?: string;
  labels?: { name?: string; color?: string }[];
}

const GITHUB_API = 'https://api.github.com';
const GITHUB_ACCEPT = 'application/vnd.github.v3+json';

function githubCard(card: HTMLElement, s: Extract<Service, { kind: 'gh-repo' | 'gh-issue' }>, address: string, view: EditorView): void {
  const repo = `${s.owner}/${s.name}`;
  if (s.kind === 'gh-repo') {
    card.textContent = 'Loading repository...';
    embedCache
      .get(s.key, () => fetchJson(`${GITHUB_API}/repos/${repo}`, GITHUB_ACCEPT) as Promise<RepoData>)
      .then((r) => {
        card.textContent = '';
        const face = avatar(r.owner?.avatar_url);
        if (face) card.appendChild(face);
        card.appendChild(link(r.full_name ?? repo, address));
        if (r.description) card.appendChild(el('div', 'vk-card-desc', r.description));
        const facts = el('div', 'vk-card-site');
        if (r.language) {
          const dot = facts.appendChild(el('span', 'vk-card-dot'));
          dot.style.background = languageColour(r.language);
          facts.append(r.language);
        }
        const numbers = [r.stargazers_count ? `★ ${formatCount(r.stargazers_count)}` : '', r.forks_count ? `forks ${formatCount(r.forks_count)}` : ''].filter(Boolean);
        if (numbers.length > 0) facts.append(`${r.language ? ' · ' : ''}${numbers.join(' · ')}`);
        card.appendChild(facts);
        view.requestMeasure();
      })
      .catch(() => fallback(card, repo, address, 'View on GitHub'));
    return;
  }
  card.textContent = s.type === 'pulls' ? 'Loading pull request...' : 'Loading issue...';
  embedCache
    .get(s.key, () => fetchJson(`${GITHUB_API}/repos/${repo}/${s.type}/${s.number}`, GITHUB_ACCEPT) as Promise<IssueData>)
    .then((i) => {
      if (!i.title) throw new Error('no item');
      card.textContent = '';
      const state = s.type === 'pulls' && i.merged_at ? 'Merged' : i.state === 'open' ? 'Open' : 'Closed';
      card.append(el('span', `vk-card-badge vk-card-${state.toLowerCase()}`, state), document.createTextNode(' '), link(i.title, address));
      card.appendChild(el('div', 'vk-card-site', `${repo} #${s.number}`));
      const labels = (i.labels ?? []).slice(0, 3).filter((l) => l.name);
      if (labels.length > 0) {
        const row = card.appendChild(el('div', 'vk-card-labels'));
        for (const l of labels) {
          const chip = row.appendChild(el('span', 'vk-card-label', l.name));
          const colour = /^[0-9a-f]{6}$/i.test(l.color ?? '') ? l.color! : '8b949e';
          chip.style.background = `#${colour}`;
          chip.style.color = labelTextColour(colour);
        }
      }
      if (i.user?.login) {
        const by = card.appendChild(el('div', 'vk-card-site'));
        const face = avatar(i.user.avatar_url);
        if (face) by.appendChild(face);
        by.append(`${i.user.login}${i.created_at ? ` on ${cardDate(i.created_at)}` : ''}`);
      }
      view.requestMeasure();
    })
    .catch(() => fallback(card, `${repo} #${s.number}`, address, 'View on GitHub'));
}

function serviceBlock(container: HTMLElement, e: Extract<Embed, { type: 'service' }>, view: EditorView): void {
  const service = recogniseService(e.address, dark());
  if (!service) return;
  if (e.width) container.style.maxWidth = `${e.width}px`;
  if (service.kind === 'player') {
    const height = e.height ?? (service.height || undefined);
    const frame = makeFrame({
      src: service.src, height, title: service.name, sandbox: service.sandbox ?? PLAYER_SANDBOX, allow: 'encrypted-media; picture-in-picture; fullscreen',
    });
    if (service.scrolling === false) frame.setAttribute('scrolling', 'no');
    if (!height) frame.style.aspectRatio = '16 / 9';
    container.appendChild(frame);
  } else if (service.kind === 'youtube') {
    const src = `https://www.youtube-nocookie.com/embed/${service.id}${service.start > 0 ? `?start=${service.start}` : ''}`;
    const frame = makeFrame({
      src,
      title: e.title || 'YouTube video',
      sandbox: PLAYER_SANDBOX,
      allow: 'accelerometer; clipboard-write; encrypted-media; gyroscope; picture-in-picture',
    });
    frame.style.aspectRatio = '16 / 9';
    container.appendChild(frame);
  } else if (service.kind === 'x') {
    const card = container.appendChild(el('div', 'vk-card vk-x-card'));
    card.append(el('div', 'vk-card-site', `𝕏 @${service.handle}`), link('View post on X', e.address));
    const params = new URLSearchParams({ id: service.id, theme: dark() ? 'dark' : 'light', dnt: 'true', hideThread: 'true', lang: 'en', origin: location.origin });
    const frame = makeFrame({
      src: `https://platform.twitter.com/embed/Tweet.html?${params}`,
      sandbox: 'allow-scripts allow-same-origin allow-popups allow-popups-to-escape-sandbox',
      height: 0,
    });
    frame.dataset.tweet = service.id;
    container.appendChild(frame);
    listenForTweetHeights();
  } else {
    const card = container.appendChild(el('div', 'vk-card'));
    if (service.kind === 'preview') previewCard(card, service, view);
    else if (service.kind === 'gh-repo' || service.kind === 'gh-issue') githubCard(card, service, e.address, view);
    else postCard(card, service, e.address, view, { dark: dark(), height: e.height });
  }
}

let tweetListener = false;

/** One window-wide listener: the X frame tells its height; only its own origin is heard. */
function listenForTweetHeights(): void {
  if (tweetListener) return;
  tweetListener = true;
  window.addEventListener('message', (event) => {
    if (event.origin !== 'https://platform.twitter.com') return;
    let data: unknown = event.data;
    try {
      if (typeof data === 'string') data = JSON.parse(data);
    } catch {
      return;
    }
    const embed = (data as { 'twttr.embed'?: { method?: string; params?: { height?: number }[] } })?.['twttr.embed'];
    const height = embed?.method === 'twttr.private.resize' ? Number(embed.params?.[0]?.height) : 0;
    if (!(height > 0)) return;
    for (const frame of document.querySelectorAll<HTMLIFrameElement>('iframe[data-tweet]')) {
      if (frame.contentWindow !== event.source) continue;
      frame.style.height = `${Math.ceil(height)}px`;
      frame.parentElement?.querySelector('.vk-x-card')?.remove();
      frame.parentElement?.classList.add('vk-loaded');
    }
  });
}

function estimate(e: Embed): number {
  if (e.type === 'media') return { video: 320, pdf: 460, audio: 56 }[mediaKind(e.path) ?? 'video'];
  if (e.type === 'frame') return e.height + 8;
  const s = recogniseService(e.address);
  if (!s) return 130;
  if (s.kind === 'player') return (e.height ?? s.height) ? (e.height ?? s.height) + 8 : 368;
  return { youtube: 360, x: 250, 'gh-repo': 130, 'gh-issue': 120, 'gh-gist': 320, reddit: 180, bluesky: 170, mastodon: 170, bandcamp: 128, preview: 130 }[s.kind];
}

class EmbedWidget extends BlockWidget {
  #teardown: (() => void) | null = null;
  constructor(readonly embed: Embed, readonly context: EmbedContext) {
    super(estimate(embed));
  }
  key() {
    const e = this.embed;
    return e.type === 'media' ? `m:${e.path}` : e.type === 'frame' ? `f:${e.src}:${e.height}` : `s:${e.address}:${e.title}:${e.width}:${e.height}`;
  }
  render(view: EditorView) {
    const container = document.createElement('div');
    container.className = `vk-embed vk-embed-${this.embed.type}`;
    const e = this.embed;
    if (e.type === 'media') this.#teardown = mountMedia(container, e.path, this.context.load, () => view.requestMeasure());
    else if (e.type === 'frame') container.appendChild(makeFrame({ src: e.src, height: e.height }));
    else serviceBlock(container, e, view);
    return container;
  }
  destroy() {
    this.#teardown?.();
    this.#teardown = null;
  }
}

const isEmbedLine = (text: string) => text.includes('![') || text.trimStart().startsWith('<');
const embedLines = lineIndex(isEmbedLine);
const IMAGE_LINE = /^\s*!\[([^\]]*)\]\(\s*<?([^)\s>]+)>?(?:\s+"[^"]*")?\s*\)\s*$/;
const WIKI_EMBED_LINE = /^\s*!\[\[([^\]\n[]+)\]\]\s*$/;
const IFRAME_LINE = /^\s*<iframe\b([^>]*)>\s*(?:<\/iframe>)?\s*$/i;

function attr(attrs: string, name: string): string | null {
  const m = new RegExp(`\\b${name}\\s*=\\s*(?:"([^"]*)"|'([^']*)'|([^\\s>]+))`, 'i').exec(attrs);
  return m ? (m[1] ?? m[2] ?? m[3]) : null;
}

/** The last X post address inside an embedded-post quote. */
function tweetAddress(source: string): string | null {
  const links = [...source.matchAll(/href\s*=\s*["']([^"']+)["']/gi)].map((m) => m[1]).reverse();
  return links.find((l) => recogniseService(l)?.kind === 'x') ?? null;
}

/** The "embed" fences starting within `from`..`to`. */
function fenceEmbeds(state: EditorState, from: number, to: number): Embed[] {
  const found: Embed[] = [];
  for (const start of indexedLines(state, fenceLines, from, to)) {
    const fence = fenceAt(state, start);
    if (!fence || fence.getChildren('CodeMark').length < 2) continue;
    const info = fence.getChild('CodeInfo');
    if (!info || state.doc.sliceString(info.from, info.to).trim() !== 'embed') continue;
    const open = state.doc.lineAt(fence.from);
    const close = state.doc.lineAt(fence.to);
    if (close.number <= open.number + 1 || !/^\s*(?:`{3,}|~{3,})\s*$/.test(close.text)) continue;
    const body = state.doc.sliceString(open.to + 1, close.from).split('\n').map((l) => l.trim()).filter(Boolean);
    const address = body[0] ?? '';
    if (!/^https?:\/\//i.test(address)) continue;
    const size = /^(\d+)(?:x(\d+))?$/.exec(body[1] ?? '');
    found.push({ type: 'service', from: open.from, to: close.to, address, title: '', width: size ? Number(size[1]) : undefined, height: size?.[2] ? Number(size[2]) : undefined });
  }
  return found;
}

/** A tweet's quote looks this far ahead for its end. */
const TWEET_REACH = 6000;

/** The embeds starting within `from`..`to`, at most one per line: an "embed" fence wins its lines, then
 * the first embed found for a line. */
export function findEmbeds(state: EditorState, context: EmbedContext, from = 0, to = state.doc.length): Embed[] {
  const lineEmbeds: Embed[] = [];
  for (const start of indexedLines(state, embedLines, from, to)) {
    const line = state.doc.lineAt(start);
    const text = line.text;
    if (inCode(state, start + text.length - text.trimStart().length)) continue;
    if (context.markdownEmbeds) {
      const image = IMAGE_LINE.exec(text);
      if (image) {
        const address = image[2];
        if (/^https?:/i.test(address)) {
          const kind = recogniseService(address)?.kind;
          if (kind === 'youtube' || kind === 'x') lineEmbeds.push({ type: 'service', from: line.from, to: line.to, address, title: image[1] });
        } else if (mediaKind(address)) {
          const path = context.resolve(address);
          if (path) lineEmbeds.push({ type: 'media', from: line.from, to: line.to, path });
        }
        continue;
      }
      const wiki = WIKI_EMBED_LINE.exec(text);
      if (wiki) {
        const target = wiki[1].split('|')[0].trim();
        const path = mediaKind(target) ? context.resolve(target) : null;
        if (path) lineEmbeds.push({ type: 'media', from: line.from, to: line.to, path });
        continue;
      }
    }
    const iframe = IFRAME_LINE.exec(text);
    if (iframe) {
      const src = frameAddress(attr(iframe[1], 'src') ?? '');
      if (src) lineEmbeds.push({ type: 'frame', from: line.from, to: line.to, src, height: frameHeight(attr(iframe[1], 'height')) });
      continue;
    }
    if (/^\s*<blockquote\b[^>]*class\s*=\s*["'][^"']*\btwitter-tweet\b/i.test(text)) {
      const rest = state.doc.sliceString(line.from, Math.min(state.doc.length, line.from + TWEET_REACH));
      const m = /^[\s\S]*?<\/blockquote>(?:\s*<script\b[^>]*>\s*<\/script>)?/i.exec(rest);
      if (!m) continue;
      const end = state.doc.lineAt(line.from + m[0].length);
      if (state.doc.sliceString(line.from + m[0].length, end.to).trim() !== '') continue;
      const address = tweetAddress(m[0]);
      if (address) lineEmbeds.push({ type: 'service', from: line.from, to: end.to, address, title: '' });
    }
  }
  // Fences further on still take their lines from a quote that reaches them.
  const reach = lineEmbeds.reduce((end, e) => Math.max(end, e.to), to);
  const fences = context.markdownEmbeds ? fenceEmbeds(state, from, reach) : [];
  const found = fences.filter((e) => e.from <= to);
  const taken = new Set<number>();
  const take = (e: Embed): boolean => {
    const first = state.doc.lineAt(e.from).number;
    const last = state.doc.lineAt(e.to).number;
    for (let n = first; n <= last; n++) if (taken.has(n)) return false;
    for (let n = first; n <= last; n++) taken.add(n);
    return true;
  };
  fences.forEach(take);
  for (const e of lineEmbeds) if (take(e)) found.push(e);
  return found.sort((a, b) => a.from - b.from);
}

/** Stops parked media when the view lets go of the note (another note shown, or the editor closed). */
const parkedMediaStop = ViewPlugin.define(() => ({ destroy: stopParkedMedia }));

/** Media and embeds for a note, given how to resolve and load its files. */
export function embeds(context: EmbedContext) {
  return [
    parkedMediaStop,
    fenceLines,
    embedLines,
    blockField<Embed>({
      find: (state, from, to) => findEmbeds(state, context, from, to),
      reach: TWEET_REACH,
      draw: (state, e) => [replaceLines(state, e.from, e.to, new EmbedWidget(e, context))],
    }),
  ];
}
