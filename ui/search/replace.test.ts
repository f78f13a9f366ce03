import { describe, expect, it } from 'vitest';
import {
  applyEdits, asciiLiteralPattern, buildPattern, FOLDS_TO_ASCII, scanMatches, DEFAULT_FIND_OPTIONS, expandReplacement, findMatches, frontmatterBlockRange, frontmatterParses,
  type FindOptions,
} from './replace';

const opts = (over: Partial<FindOptions> = {}): FindOptions => ({ ...DEFAULT_FIND_OPTIONS, ...over });

/** The matched texts of `find` in `text`. */
function found(text: string, find: string, over: Partial<FindOptions> = {}): string[] {
  const { pattern, error } = buildPattern(find, opts(over));
  if (error) throw new Error(error);
  if (!pattern) return [];
  return findMatches(text, pattern, opts(over)).map((m) => text.slice(m.from, m.to));
}

describe('buildPattern', () => {
  it.each([
    ['a full stop is literal without regex', 'a.c', {}, 'abc a.c', ['a.c']],
    ['regex syntax characters are literal', '(x)[y]{2}$^|/\\', {}, 'q (x)[y]{2}$^|/\\ q', ['(x)[y]{2}$^|/\\']],
    ['case-insensitive by default', 'velk', {}, 'Velk VELK velk', ['Velk', 'VELK', 'velk']],
    ['match case', 'velk', { matchCase: true }, 'Velk VELK velk', ['velk']],
    ['regex with a class', 'p[0-9]+', { regex: true }, 'p1 p22 px', ['p1', 'p22']],
    ['multi-line anchors', '^b', { regex: true }, 'a\nb\nb', ['b', 'b']],
    ['unicode: one astral character', '.', { regex: true }, '😀', ['😀']],
    ['a hyphen is literal', 'a-b', {}, 'a-b ab', ['a-b']],
  ])('%s', (_, find, over, text, expected) => {
    expect(found(text, find, over)).toEqual(expected);
  });

  it('an empty find text gives no pattern and no error', () => {
    expect(buildPattern('', opts())).toEqual({ pattern: null, error: null });
  });

  it('a pattern that does not compile gives its message', () => {
    const built = buildPattern('a(', opts({ regex: true }));
    expect(built.pattern).toBeNull();
    expect(built.error).toMatch(/./);
  });
});

describe('findMatches', () => {
  const note = '---\ntitle: Hello world\n---\nHello there\r\nsay hello_world and hello\n';

  it.each([
    ['empty matches are skipped and do not hang', 'x*', { regex: true }, 'ab xx c', ['xx']],
    ['an empty lookahead over surrogate pairs ends', '(?=)', { regex: true }, '😀😀', []],
    ['whole word drops letters, digits and "_" on either side', 'hello', { wholeWord: true }, 'hello hello_x xhello hello2 hello.', ['hello', 'hello']],
    ['whole word treats accented letters as letters', 'cafe', { wholeWord: true }, 'cafe caféx écafe', ['cafe']],
    ['whole word sees an astral letter before the match', 'x', { wholeWord: true }, '𝐀x x', ['x']],
  ])('%s', (_, find, over, text, expected) => {
    expect(found(text, find, over)).toEqual(expected);
  });

  it('drops frontmatter matches only when asked, and marks them', () => {
    expect(found(note, 'hello', { frontmatter: false })).toEqual(['Hello', 'hello', 'hello']);
    const { pattern } = buildPattern('hello', opts());
    const all = findMatches(note, pattern!, opts());
    expect(all.map((m) => m.inFrontmatter)).toEqual([true, false, false, false]);
  });

  it('records line, whole line without "\\r", column and groups', () => {
    const { pattern } = buildPattern('(?<w>hel)lo', opts({ regex: true }));
    const [first, second, third] = findMatches(note, pattern!, opts({ frontmatter: false }));
    expect(first).toMatchObject({ line: 4, lineText: 'Hello there', col: 0 });
    expect(first.groups.list).toEqual(['Hello', 'Hel']);
    expect(first.groups.named).toEqual({ w: 'Hel' });
    expect(second).toMatchObject({ line: 5, lineText: 'say hello_world and hello', col: 4 });
    expect(third).toMatchObject({ line: 5, col: 20 });
  });

  it('can run the same pattern twice', () => {
    const { pattern } = buildPattern('a', opts());
    expect(findMatches('a a', pattern!, opts())).toHaveLength(2);
    expect(findMatches('a a', pattern!, opts())).toHaveLength(2);
  });
});

describe('frontmatterBlockRange', () => {
  it.each([
    ['plain block, closing line break included', '---\na: 1\n---\nbody', { from: 0, to: 13 }],
    ['after a byte-order mark', '\uFEFF---\na: 1\n---\n', { from: 1, to: 14 }],
    ['closed by "..." with trailing spaces', '--- \t\na: 1\n...  \nbody', { from: 0, to: 17 }],
    ['CRLF lines', '---\r\na: 1\r\n---\r\nbody', { from: 0, to: 16 }],
    ['closing line at the end of the text', '---\na: 1\n---', { from: 0, to: 12 }],
    ['never closed', '---\na: 1\nbody', null],
    ['no opening line', 'a: 1\n---\n', null],
  ])('%s', (_, text, expected) => {
    expect(frontmatterBlockRange(text)).toEqual(expected);
  });
});

describe('expandReplacement', () => {
  const groups = { list: ['whole', 'one', 'two', undefined], named: { name: 'N' } };

  it.each([
    ['$$', '$'],
    ['[$&]', '[whole]'],
    ['$1-$2', 'one-two'],
    ['$3', ''],
    ['$4', '$4'],
    ['$0', '$0'],
    ['$01', 'one'],
    ['$10', 'one0'],
    ['$<name>', 'N'],
    ['$<missing>', ''],
    ['$<open', '$<open'],
    ['cost $', 'cost $'],
    ['$x $` $\'', '$x $` $\''],
  ])('%s gives %s', (template, expected) => {
    expect(expandReplacement(template, groups, true)).toBe(expected);
  });

  it('keeps the template as written without regex', () => {
    expect(expandReplacement('$1 $&', groups, false)).toBe('$1 $&');
  });

  it('reads two digits as one group when there are that many', () => {
    const many = { list: Array.from({ length: 12 }, (_, i) => `g${i}`) };
    expect(expandReplacement('$11', many, true)).toBe('g11');
  });
});

describe('applyEdits', () => {
  it('applies edits given out of order and keeps the text between them', () => {
    expect(applyEdits('one two three', [
      { from: 8, to: 13, insert: '3' },
      { from: 0, to: 3, insert: '1' },
    ])).toBe('1 two 3');
  });
});

describe('frontmatterParses', () => {
  it.each([
    ['a text without frontmatter', 'just text', true],
    ['a good block', '---\ntitle: "A"\n---\nbody', true],
    ['an unclosed bracket in a value', '---\ntags: [a, b\n---\nbody', false],
    ['an empty block', '---\n\n---\n', true],
  ])('%s', (_, text, expected) => {
    expect(frontmatterParses(text)).toBe(expected);
  });
});

describe('asciiLiteralPattern', () => {
  const texts = [
    'Straße STRASSE strasse', 'ı İ i I Iİ', 'café CAFÉ Cafe', '😀a😀A', 'ǅ Ǆ ǆ dz DZ', 'ﬀ ff FF', 'Σσς s', 'x\r\ny (a) [a]', 'µ m M',
  ];
  const finds = ['strasse', 'ss', 'i', 'a', 'caf', 'dz', 'ff', 's', '(a)', 'm', 'y (a'];

  it('finds exactly what the Unicode pattern finds in texts without the two folding characters', () => {
    for (const matchCase of [false, true]) {
      for (const text of texts) {
        expect(FOLDS_TO_ASCII.test(text)).toBe(false);
        for (const find of finds) {
          const unicode = buildPattern(find, opts({ matchCase })).pattern!;
          const plain = asciiLiteralPattern(find, opts({ matchCase }))!;
          expect(findMatches(text, plain, opts()), `${find} in ${text}, match case ${matchCase}`).toEqual(findMatches(text, unicode, opts()));
        }
      }
    }
  });

  it('the long s and the Kelvin sign are why a text holding them takes the Unicode pattern', () => {
    for (const [text, find] of [['ſ', 's'], ['\u212a', 'k']]) {
      expect(FOLDS_TO_ASCII.test(text)).toBe(true);
      expect(findMatches(text, buildPattern(find, opts()).pattern!, opts())).toHaveLength(1);
      expect(findMatches(text, asciiLiteralPattern(find, opts())!, opts())).toHaveLength(0);
    }
  });

  it('is only for literal ASCII find texts', () => {
    expect(asciiLiteralPattern('a.b', opts({ regex: true }))).toBeNull();
    expect(asciiLiteralPattern('köln', opts())).toBeNull();
    expect(asciiLiteralPattern('', opts())).toBeNull();
  });
});

describe('scanMatches', () => {
  const text = '---\ntitle: cat Cat\n---\ncat concat cat_ cat.\r\nCAT\n😀cat';
  it.each([
    ['literal', 'cat', {}],
    ['whole word', 'cat', { wholeWord: true }],
    ['without frontmatter', 'cat', { frontmatter: false }],
    ['match case', 'cat', { matchCase: true }],
    ['regex with empty matches', 'c?', { regex: true }],
    ['regex with groups', '(c)(a)t', { regex: true }],
  ])('%s: every start, and the first ones in full, as findMatches finds them', (_, find, over) => {
    const options = opts(over);
    const all = findMatches(text, buildPattern(find, options).pattern!, options);
    const ascii = asciiLiteralPattern(find, options);
    for (const [pattern, literal] of [[buildPattern(find, options).pattern!, 0], ...(ascii ? [[ascii, find.length] as const] : [])] as const) {
      const starts: number[] = [];
      const rows = scanMatches(text, pattern, options, 2, literal, starts);
      expect(starts).toEqual(all.map((m) => m.from));
      expect(rows).toEqual(all.slice(0, 2));
    }
  });
});
