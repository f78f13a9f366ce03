import { afterEach, describe, expect, it, vi } from 'vitest';
import { clipboardImageBytes, schemeBytes } from './byte-route';

function answering(response: Response) {
  const fetch = vi.fn(async (_address: string, _init?: RequestInit) => response);
  vi.stubGlobal('fetch', fetch);
  return fetch;
}

afterEach(() => vi.unstubAllGlobals());

describe('bytes through the scheme', () => {
  it('reads with a GET whose address carries the other arguments, answering the body as bytes', async () => {
    const fetch = answering(new Response(new Uint8Array([0, 1, 254, 255])));
    const read = await schemeBytes.read('read_file_bytes', { vault: '/v ä', path: '/v ä/a&b.png', projectRoot: null });
    expect(Array.from(read)).toEqual([0, 1, 254, 255]);
    const [address, init] = fetch.mock.calls[0];
    const url = new URL(address, 'velk://app/index.html');
    expect(url.pathname).toBe('/_bytes/read_file_bytes');
    expect(JSON.parse(url.searchParams.get('args') ?? '')).toEqual({ vault: '/v ä', path: '/v ä/a&b.png', projectRoot: null });
    expect(init).toMatchObject({ method: 'GET', headers: { 'X-Velk-Bytes': '1' } });
  });

  it('writes the bytes as a POST body, answering the command\'s JSON value', async () => {
    const fetch = answering(Response.json('/v/img/a-1.png'));
    const bytes = new Uint8Array([9, 8, 7]);
    expect(await schemeBytes.write('write_binary_file', { vault: '/v', relDir: 'img', name: 'a.png' }, bytes)).toBe('/v/img/a-1.png');
    const [address, init] = fetch.mock.calls[0];
    expect(address.startsWith('/_bytes/write_binary_file?args=')).toBe(true);
    expect(init).toMatchObject({ method: 'POST', body: bytes, headers: { 'X-Velk-Bytes': '1' } });
  });

  it('sends a note\'s text as the POST body, outside the arguments in the address', async () => {
    const fetch = answering(Response.json('stamp-2'));
    const text = 'Grüße 😀\n'.repeat(3);
    expect(await schemeBytes.text('write_note', { vault: '/v', path: '/v/a.md', expected: 'stamp-1' }, text)).toBe('stamp-2');
    const [address, init] = fetch.mock.calls[0];
    const url = new URL(address, 'velk://app/index.html');
    expect(url.pathname).toBe('/_bytes/write_note');
    expect(JSON.parse(url.searchParams.get('args') ?? '')).toEqual({ vault: '/v', path: '/v/a.md', expected: 'stamp-1' });
    expect(init).toMatchObject({ method: 'POST', body: text, headers: { 'X-Velk-Bytes': '1' } });
  });

  it('rejects with the core\'s message unchanged', async () => {
    answering(new Response('path escapes vault', { status: 422 }));
    await expect(schemeBytes.read('read_file_bytes', { vault: '/v', path: '/etc/passwd' })).rejects.toBe('path escapes vault');
  });
});

describe('the clipboard image through the scheme', () => {
  it.each([
    ['a copied photo, in its own type', new Response(new Uint8Array([0xff, 0xd8, 0xff]), { headers: { 'Content-Type': 'image/jpeg' } }), 'image/jpeg'],
    ['text or nothing on the clipboard', new Response(null, { status: 204 }), null],
    ['bytes that are not an image', new Response('hello', { headers: { 'Content-Type': 'text/plain' } }), null],
  ])('%s', async (_name, response, type) => {
    const fetch = answering(response);
    const blob = await clipboardImageBytes();
    expect(blob?.type ?? null).toBe(type);
    if (blob) expect(Array.from(new Uint8Array(await blob.arrayBuffer()))).toEqual([0xff, 0xd8, 0xff]);
    const [address, init] = fetch.mock.calls[0];
    expect(new URL(address, 'velk://app/index.html').pathname).toBe('/_bytes/clipboard_image');
    expect(init).toMatchObject({ method: 'GET', headers: { 'X-Velk-Bytes': '1' } });
  });
});
