import { describe, expect, it } from 'vitest';
import { toggledTools, wrenchTitle } from './tools';

describe('the Project config button', () => {
  it.each<[string, boolean, 'settings' | 'site' | 'astro' | 'content', boolean, string]>([
    ['without an Astro project', false, 'astro', true, 'Open project config (needs Astro project)'],
    ['site settings on a site that marks some', true, 'settings', true, 'Open site settings'],
    // Site settings exist only on marked sites; elsewhere the default opens the site config file.
    ['site settings on a site without marked settings', true, 'settings', false, 'Open site config'],
    ['the site config file', true, 'site', true, 'Open site config'],
    ['the Astro config', true, 'astro', false, 'Open Astro config'],
    ['the content config', true, 'content', false, 'Open content.config'],
  ])('is titled by what it opens: %s', (_name, astro, target, marked, title) => {
    expect(wrenchTitle(astro, target, marked)).toBe(title);
  });
});

describe('the tools menu', () => {
  it('hides a shown tool and shows a hidden one, leaving the others', () => {
    expect(toggledTools(['sort'], 'wrench')).toEqual(['sort', 'wrench']);
    expect(toggledTools(['sort', 'wrench'], 'sort')).toEqual(['wrench']);
  });
});
