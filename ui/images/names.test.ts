import { describe, expect, it } from 'vitest';
import { creditLine, fileBaseName, imageNameSlug, sizeSuffix } from './names';

describe('imageNameSlug', () => {
  it.each([
    ['Beach Trip', 'beach-trip'],
    ['Crème brûlée à Paris!', 'creme-brulee-a-paris'],
    ['  --Hello__World--  ', 'hello-world'],
    ['ééé ^^^ ¨¨', 'eee'],
    ['^^^ ´´´ ¨', 'image'],
    ['日本', 'image'],
    ['', 'image'],
  ])('%j gives %s', (text, slug) => {
    expect(imageNameSlug(text)).toBe(slug);
  });
});

describe('fileBaseName', () => {
  const none = { alt: '', pickedFile: null, address: '', query: '' };
  it.each([
    [{ ...none, pickedFile: '/home/me/Beach Trip.JPG' }, 'beach-trip'],
    [{ ...none, alt: 'My Alt', pickedFile: '/x/y.png' }, 'my-alt'],
    [{ ...none, address: 'https://example.com/photos/' }, 'photos'],
    [{ ...none, address: 'https://example.com/' }, 'image'],
    [{ ...none, address: 'https://example.com/a/Sunny%20Day.jpg?w=1' }, 'sunny-day'],
    [{ ...none, address: 'not a url' }, 'image'],
    [{ ...none, query: 'red fox' }, 'red-fox'],
    [{ ...none, alt: '   ' }, ''],
    [none, ''],
  ])('%j gives %j', (parts, name) => {
    expect(fileBaseName(parts)).toBe(name);
  });
});

describe('sizeSuffix', () => {
  it.each([
    ['800', '', '|800'],
    [' 800 ', 'auto', '|800'],
    ['800', '600', '|800x600'],
    ['123456', '', ''],
    ['', '600', ''],
    ['80px', '', ''],
  ])('%j × %j gives %j', (w, h, suffix) => {
    expect(sizeSuffix(w, h)).toBe(suffix);
  });
});

describe('creditLine', () => {
  it('links the author and the page when they are web addresses', () => {
    expect(creditLine({ author: 'Ann Lee', authorUrl: 'https://u.com/ann', pageUrl: 'https://u.com/p/1' }, 'unsplash'))
      .toBe('\n\n*Photo by [Ann Lee](https://u.com/ann) on [Unsplash](https://u.com/p/1)*');
  });

  it.each([
    ['javascript:alert(1)', 'Ann'],
    ['data:text/html,<script>', 'Ann'],
    ['https://x.com/a b', 'Ann'],
    ['https://x.com/a)(javascript:alert(1)', 'Ann'],
    ['', 'Ann'],
  ])('writes the plain name for the author link %j', (authorUrl, text) => {
    expect(creditLine({ author: 'Ann', authorUrl, pageUrl: '' }, 'pexels')).toBe(`\n\n*Photo by ${text} on Pexels*`);
  });

  it('escapes brackets in the author so the name cannot make its own link', () => {
    const line = creditLine({ author: '[Click](javascript:alert(1))', authorUrl: '', pageUrl: 'vbscript:x' }, 'pixabay');
    expect(line).toBe('\n\n*Photo by \\[Click\\](javascript:alert(1)) on Pixabay*');
  });

  it('gives nothing without an author', () => {
    expect(creditLine({ author: '  ', authorUrl: 'https://a.com', pageUrl: 'https://b.com' }, 'unsplash')).toBe('');
  });
});
