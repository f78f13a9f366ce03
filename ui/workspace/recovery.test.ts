import { describe, expect, it } from 'vitest';
import { recoveryChanges, type ChangedLine } from './recovery';

const added = (text: string): ChangedLine => ({ kind: 'added', text });
const removed = (text: string): ChangedLine => ({ kind: 'removed', text });
const gap: ChangedLine = { kind: 'gap', text: '' };

describe('the recovery dialog\'s comparison', () => {
  it.each<[string, string, string, ChangedLine[]]>([
    ['a paragraph typed at the end', '---\ntitle: Hello\n---\n\nHello.\n', '---\ntitle: Hello\n---\n\nHello.\nTyped here.', [added('Typed here.')]],
    ['a word changed in a line', 'one\ntwo\nthree\n', 'one\ntwo more\nthree\n', [removed('two'), added('two more')]],
    ['changes far apart', 'one\ntwo\nthree\nfour\n', 'ONE\ntwo\nthree\nFOUR\n', [removed('one'), added('ONE'), gap, removed('four'), added('FOUR')]],
    ['a line taken out', 'keep\ndrop\nkeep too\n', 'keep\nkeep too\n', [removed('drop')]],
    ['line ends that differ only in kind', 'a\nb\n', 'a\r\nb\r\nc\r\n', [added('c')]],
  ])('%s', (_, disk, copy, lines) => {
    expect(recoveryChanges(disk, copy)).toEqual({ lines, more: 0 });
  });

  it('shows the first changed lines and counts the rest', () => {
    const copy = Array.from({ length: 20 }, (_, i) => `line ${i + 1}`).join('\n');
    const { lines, more } = recoveryChanges('', copy, 12);
    expect(lines).toEqual(Array.from({ length: 12 }, (_, i) => added(`line ${i + 1}`)));
    expect(more).toBe(8);
  });

  it('stands the copy\'s first lines as added when the two differ too widely to compare quickly', () => {
    const disk = Array.from({ length: 3000 }, (_, i) => `disk ${i}`).join('\n');
    const copy = Array.from({ length: 3000 }, (_, i) => `copy ${i}`).join('\n');
    const { lines, more } = recoveryChanges(disk, copy, 3);
    expect(lines).toEqual([added('copy 0'), added('copy 1'), added('copy 2')]);
    expect(more).toBe(2997);
  });
});
