import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { forgetPictures, imageType, keptPictures, pictureKey, pictureUrl, pictureVersion } from './pictures';

describe('picture object URLs', () => {
  let made: Blob[];
  let revoked: string[];
  beforeEach(() => {
    made = [];
    revoked = [];
    URL.createObjectURL = (blob: Blob) => `blob:${made.push(blob)}`;
    URL.revokeObjectURL = (url: string) => void revoked.push(url);
    forgetPictures();
  });
  afterEach(() => vi.restoreAllMocks());

  const bytes = () => Promise.resolve(new Uint8Array([1]));

  it('keeps 64, revoking the least recently used', async () => {
    const first = await pictureUrl('/v/0.png', bytes);
    for (let i = 1; i < 64; i++) await pictureUrl(`/v/${i}.png`, bytes);
    expect(await pictureUrl('/V/0.PNG', bytes)).toBe(first);
    revoked.length = 0;
    await pictureUrl('/v/64.png', bytes);
    expect(keptPictures()).toBe(64);
    // 0.png was used again, so 1.png (the second URL made) was the oldest.
    expect(revoked).toEqual(['blob:2']);
    expect(await pictureUrl('/v/0.png', bytes)).toBe(first);
  });

  it('shares one load between concurrent uses and types SVG as an image blob', async () => {
    const load = vi.fn(bytes);
    const [a, b] = await Promise.all([pictureUrl('C:\\v\\Logo.svg', load), pictureUrl('c:/v/logo.svg', load)]);
    expect(a).toBe(b);
    expect(load).toHaveBeenCalledTimes(1);
    expect(made[0].type).toBe('image/svg+xml');
  });

  it('loads a changed file again under a raised version', async () => {
    const load = vi.fn(bytes);
    const before = await pictureUrl('/v/a.png', load);
    const version = pictureVersion('/v/a.png');
    forgetPictures(['/V/A.png']);
    expect(revoked).toContain(before);
    expect(pictureVersion('/v/a.png')).toBe(version + 1);
    expect(await pictureUrl('/v/a.png', load)).not.toBe(before);
    expect(load).toHaveBeenCalledTimes(2);
  });

  it.each([
    ['\\\\?\\C:\\Notes\\A.PNG', 'c:/notes/a.png'],
    ['/home/me/Pics/b.JPG', '/home/me/pics/b.jpg'],
  ])('keys %s as %s', (path, key) => expect(pictureKey(path)).toBe(key));

  it.each([['a.JPEG', 'image/jpeg'], ['a.avif', 'image/avif'], ['a.mp4', null], ['a.png?x=1', 'image/png']])('%s is %s', (path, type) =>
    expect(imageType(path)).toBe(type));
});
