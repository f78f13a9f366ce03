import { describe, expect, it } from 'vitest';
import { altTextToName, escapeAltText, guessAltText, promptAltText } from './alt-text';

describe('guessAltText', () => {
  it.each([
    ['IMG_2041.jpg', ''],
    ['image.png', ''],
    ['DSC-0001.JPG', ''],
    ['Screen Shot 2024-01-02 at 10.00.00.png', ''],
    ['pasted-2026-12-17-12345.png', ''],
    ['PXL_20240101_123456789.jpg', ''],
    ['summer_beachTrip.jpg', 'Summer beach Trip'],
    ['/home/me/Pictures/golden--gate_bridge.webp', 'Golden gate bridge'],
    ['IMG_2041_sunset.jpg', 'IMG 2041 sunset'],
    ['a-1.png', ''],
    ['12345.png', ''],
  ])('%s gives %j', (name, alt) => {
    expect(guessAltText(name)).toBe(alt);
  });
});

describe('alt text in Markdown and file names', () => {
  it('collapses white space and escapes brackets', () => {
    expect(escapeAltText('  a [b]\n  c ')).toBe('a \\[b\\] c');
  });

  it('makes a name of at most 8 words and 60 characters, unescaped', () => {
    expect(altTextToName('a \\[b\\] c')).toBe('a [b] c');
    expect(altTextToName('one two three four five six seven eight nine')).toBe('one two three four five six seven eight');
    expect(altTextToName('x'.repeat(80))).toHaveLength(60);
  });

  it('asks with the guess, escapes the answer, and answers null on cancel', async () => {
    const asked: unknown[] = [];
    const answer = await promptAltText('summer_beach.jpg', true, async (title, options) => {
      asked.push(title, options.value, options.okLabel);
      return 'A [sunny] day';
    });
    expect(asked).toEqual(['Describe this image', 'Summer beach', 'Add image']);
    expect(answer).toBe('A \\[sunny\\] day');
    expect(await promptAltText('a.png', true, async () => null)).toBeNull();
    // An image that is only decoration: the prompt takes an empty answer, which stays empty.
    let allowEmpty = false;
    expect(await promptAltText('IMG_2041.png', true, async (_title, options) => {
      allowEmpty = options.allowEmpty;
      return '';
    })).toBe('');
    expect(allowEmpty).toBe(true);
    expect(await promptAltText('summer_beach.jpg', false, async () => { throw new Error('not asked'); })).toBe('Summer beach');
  });
});
