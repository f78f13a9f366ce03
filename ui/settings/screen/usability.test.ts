import { describe, expect, it } from 'vitest';
import { datePreview, hiddenFolderList, typewriterPositionText, wrenchChoices } from './usability';
import { isValidDateFormat } from '../date-format';

describe('Hidden folders', () => {
  it('stores trimmed relative paths with forward slashes, without blank or absolute lines', () => {
    expect(hiddenFolderList('drafts\n  /abs\nold\\archive\n\n  \r\ntags/ ')).toEqual(['drafts', 'old/archive', 'tags/']);
  });
});

describe('date formats', () => {
  it.each([
    ['YYYY', true], ['YYYY-', true], ['D MMMM YYYY', true], ['Do', true], ['ddd', true], ['[Week] M', true],
    ['', false], ['   ', false], ['HH:mm', false], ['hh:mm A', false], ['[YYYY-MM-DD]', false], ['today', false],
  ])('%j is a date format: %s', (format, valid) => {
    expect(isValidDateFormat(format)).toBe(valid);
  });

  const day = new Date(2026, 11, 16, 21, 5);
  it.each([
    ['YYYY', '2026'],
    ['YYYY-', '2026-'],
    ['MMM D, YYYY [at] HH:mm', 'Dec 16, 2026 at 21:05'],
    ['', 'not a date format'],
    ['HH:mm', 'not a date format'],
  ])('%j previews %j', (format, preview) => {
    expect(datePreview(format, day)).toBe(preview);
  });
});

describe('small readings', () => {
  it.each([[50, 'Center'], [65, '65% down'], [20, '20% down']])('typewriter position %d reads %j', (n, text) => {
    expect(typewriterPositionText(n)).toBe(text);
  });
});

describe('Wrench opens', () => {
  it('offers Site settings only for a site with marked settings', () => {
    const marked = wrenchChoices(true, 'settings');
    expect(marked.options.map(([v]) => v)).toEqual(['settings', 'site', 'astro', 'content']);
    expect(marked.value).toBe('settings');
    const plain = wrenchChoices(false, 'settings');
    expect(plain.options.map(([v]) => v)).toEqual(['site', 'astro', 'content']);
    expect(plain.value).toBe('site');
    expect(plain.options[0][1]).toBe('Site config');
    expect(wrenchChoices(false, 'astro').value).toBe('astro');
  });
});
