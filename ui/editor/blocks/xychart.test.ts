import { describe, expect, it } from 'vitest';
import { normaliseXychart } from './xychart';

describe('normaliseXychart', () => {
  it.each([
    ['bare categories are quoted, quoted ones kept, commas inside quotes do not split',
      'xychart-beta\n  x-axis [jan, "feb, early", mar]\n  bar [1, 2, 3]',
      'xychart-beta\n  x-axis ["jan", "feb, early", "mar"]\n  bar [1, 2, 3]'],
    ['a non-ASCII axis title and chart title are quoted, an ASCII one is not',
      'xychart\ntitle Umsätze\nx-axis Monat [Jän, Feb]\ny-axis Euro 0 --> 100',
      'xychart\ntitle "Umsätze"\nx-axis Monat ["Jän", "Feb"]\ny-axis Euro 0 --> 100'],
    ['a numeric range keeps its non-ASCII title quoted once',
      'xychart-beta\ny-axis "Größe" 0 --> 5\ny-axis Größe 1.5 --> 7',
      'xychart-beta\ny-axis "Größe" 0 --> 5\ny-axis "Größe" 1.5 --> 7'],
    ['the type is read after a config block and comments',
      '---\nconfig:\n  theme: dark\n---\n%% sales\n\nxychart-beta\nx-axis [a, b]',
      '---\nconfig:\n  theme: dark\n---\n%% sales\n\nxychart-beta\nx-axis ["a", "b"]'],
    ['another diagram is left alone', 'graph LR\nx-axis [a, b]', 'graph LR\nx-axis [a, b]'],
  ])('%s', (_name, code, expected) => expect(normaliseXychart(code)).toBe(expected));
});
