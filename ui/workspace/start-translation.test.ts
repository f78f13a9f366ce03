import { describe, expect, it } from 'vitest';
import { translatedCopyText } from './start-translation';

describe('translatedCopyText', () => {
  const rules = { sourceFolder: 'en', targetFolder: 'fr', docsTheme: false, redirectField: 'redirects' };
  it.each([
    [
      'moves a slug in the source folder and drops aliases and redirects with their lines',
      '---\ntitle: "Hello" # kept\nslug: en/guide/start\naliases:\n  - /old\nredirects:\n  - /older\ntags: [a]\n---\nBody\n',
      rules,
      '---\ntitle: "Hello" # kept\nslug: fr/guide/start\ntags: [a]\n---\nBody\n',
    ],
    ['drops a slug outside the source folder', '---\nslug: guide/start\ntitle: x\n---\n', rules, '---\ntitle: x\n---\n'],
    [
      'moves any slug of the documentation theme, from the top too',
      '---\nslug: guide/start\n---\n', { ...rules, sourceFolder: '', docsTheme: true }, '---\nslug: fr/guide/start\n---\n',
    ],
    [
      'moves a slug to the top',
      '---\nslug: /fr/a\n---\n', { ...rules, sourceFolder: 'fr', targetFolder: '' }, '---\nslug: /a\n---\n',
    ],
    ['keeps a note without those keys byte for byte', '---\ntitle:   x  \n---\n# A\n', rules, '---\ntitle:   x  \n---\n# A\n'],
    ['keeps a note without frontmatter', '# A\n', rules, '# A\n'],
  ])('%s', (_, text, copyRules, want) => expect(translatedCopyText(text, copyRules)).toBe(want));
});
