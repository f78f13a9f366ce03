import { afterEach, describe, expect, it, vi } from 'vitest';
import type { EditorView } from '@codemirror/view';
import { bandcampItemId, cardDate, htmlText, postCard } from './post-cards';
import { recogniseService } from './services';
import { labelTextColour, languageColour } from './github-colours';

const view = { requestMeasure: () => {} } as unknown as EditorView;

/** Answers each fetch from `answers` by the address's start; anything else fails. */
function serve(answers: Record<string, unknown>) {
  vi.stubGlobal('fetch', vi.fn(async (address: string) => {
    const hit = Object.entries(answers).find(([start]) => address.startsWith(start));
    return hit ? new Response(typeof hit[1] === 'string' ? hit[1] : JSON.stringify(hit[1])) : new Response('', { status: 404 });
  }));
}

async function card(address: string) {
  const service = recogniseService(address)!;
  const el = document.createElement('div');
  postCard(el, service as Parameters<typeof postCard>[1], address, view, { dark: true });
  await vi.waitFor(() => expect(el.textContent).not.toMatch(/^Loading/), { timeout: 30_000 });
  return el;
}

afterEach(() => vi.unstubAllGlobals());

describe('post cards', () => {
  it('a Mastodon post shows its content as text, never as markup', async () => {
    serve({
      'https://social.example/api/v1/statuses/42': {
        content: '<p>Hello <b>there</b><br>second line</p><p><img src=x onerror="window.__pwned=1">Next</p>',
        created_at: '2024-01-05T10:00:00Z', account: { display_name: 'Writer', username: 'writer' }, replies_count: 2, reblogs_count: 0, favourites_count: 1234,
      },
    });
    const el = await card('https://social.example/@writer/42');
    expect(el.querySelector('.vk-card-text')!.textContent).toBe('Hello there\nsecond line\n\nNext');
    expect(el.querySelector('b, img[onerror]')).toBeNull();
    expect(el.textContent).toContain('@writer@social.example');
    expect(el.textContent).toContain('Jan 5, 2024');
    expect(el.textContent).toContain('2 replies · 1.2k favorites');
  });

  it('a Reddit post reads the first listing, and falls back when there is none', async () => {
    serve({
      'https://www.reddit.com/r/astro/comments/abc.json': [{ data: { children: [{ data: { title: 'Astro 5', author: 'dev', subreddit: 'astro', created_utc: 1704448800, selftext: 'x'.repeat(400), score: 10, num_comments: 3 } }] } }],
      'https://www.reddit.com/r/astro/comments/none.json': [{ data: { children: [] } }],
    });
    const el = await card('https://www.reddit.com/r/astro/comments/abc/astro_5/');
    expect(el.querySelector('.vk-card-title')!.textContent).toBe('Astro 5');
    expect(el.querySelector('.vk-card-desc')!.textContent).toBe(`${'x'.repeat(300)}...`);
    expect(el.textContent).toContain('10 upvotes · 3 comments');
    const missing = await card('https://www.reddit.com/r/astro/comments/none/');
    expect(missing.textContent).toBe('r/astro View on Reddit');
  });

  it('a gist shows at most two files of twelve lines', async () => {
    const long = Array.from({ length: 20 }, (_, i) => `line ${i}`).join('\n');
    serve({ 'https://api.github.com/gists/abc': { description: '', owner: { login: 'octo' }, files: { 'a.ts': { filename: 'a.ts', content: long }, 'b.ts': { filename: 'b.ts', content: 'b' }, 'c.ts': { filename: 'c.ts', content: 'c' } } } });
    const el = await card('https://gist.github.com/octo/abc');
    expect(el.querySelector('.vk-card-title')!.textContent).toBe('a.ts');
    const blocks = el.querySelectorAll('.vk-card-code');
    expect(blocks).toHaveLength(2);
    expect(blocks[0].textContent!.split('\n')).toHaveLength(13);
    expect(el.textContent).toContain('+1 more file');
  });
});

describe('card helpers', () => {
  it.each([
    ['{"item_id":"x","value": 987}', '987'],
    ['data-tralbum="{&quot;item_id&quot;: 555}"', '555'],
    ['<div data-tralbum-id="321">', '321'],
    ['<p>nothing</p>', null],
  ])('the Bandcamp item id of %s', (html, id) => expect(bandcampItemId(html)).toBe(id));

  it.each([
    ['2024-01-05T10:00:00Z', 'Jan 5, 2024'],
    [1704448800, 'Jan 5, 2024'],
    ['not a date', ''],
    [undefined, ''],
  ] as const)('the date of %s', (value, text) => expect(cardDate(value)).toBe(text));

  it('keeps paragraphs apart and line breaks in HTML text', () => {
    expect(htmlText('<p>a<br/>b</p><p>c</p>')).toBe('a\nb\n\nc');
    expect(htmlText('plain <i>text</i>')).toBe('plain text');
  });
});

describe('GitHub colours', () => {
  it.each([
    ['TypeScript', '#3178c6'],
    ['Brainfuck', '#8b949e'],
  ])('the dot of %s', (language, colour) => expect(languageColour(language)).toBe(colour));

  it.each([
    ['ffffff', '#000'],
    ['d73a4a', '#fff'],
    ['a2eeef', '#000'],
    ['000000', '#fff'],
  ])('label text on #%s', (hex, text) => expect(labelTextColour(hex)).toBe(text));
});
