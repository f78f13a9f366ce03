import { describe, expect, it } from 'vitest';
import { NoteTextsReader, unpackNoteTexts } from './note-texts';
import { packNoteTexts } from './test-support';

/** The answer without its last line. */
function cutBeforeEnd(packed: Uint8Array): Uint8Array {
  return packed.slice(0, packed.lastIndexOf(0x0a, packed.length - 2) + 1);
}

describe('unpackNoteTexts', () => {
  it('reads every text as sent: a byte-order mark, line ends and characters of several bytes unchanged', () => {
    const notes = [
      { path: '/v/a.md', relPath: 'a.md', text: '\uFEFF---\ntitle: A\r\n---\n' },
      { path: '/v/b.md', relPath: 'b.md', text: '' },
      { path: '/v/c.md', relPath: 'c.md', text: 'ça, 日本語 and 😀\n' },
    ];
    expect(unpackNoteTexts(packNoteTexts('1', notes), new Map())).toEqual({ since: '1', notes });
  });

  it('takes unchanged notes from what the reader kept, in the answer\'s order, and drops notes it no longer names', () => {
    const kept = new Map([['/v/a.md', 'old a'], ['/v/b.md', 'old b'], ['/v/gone.md', 'gone']]);
    const packed = packNoteTexts('2', [
      { path: '/v/a.md', relPath: 'a.md' },
      { path: '/v/new.md', relPath: 'new.md', text: 'new' },
      { path: '/v/b.md', relPath: 'b.md', text: 'edited b' },
    ]);
    expect(unpackNoteTexts(packed, kept).notes.map((n) => [n.relPath, n.text])).toEqual([
      ['a.md', 'old a'],
      ['new.md', 'new'],
      ['b.md', 'edited b'],
    ]);
  });

  it.each([
    ['an unchanged note the reader never had', packNoteTexts('3', [{ path: '/v/x.md', relPath: 'x.md' }]), /never had/],
    ['bytes after its last line', new Uint8Array([...packNoteTexts('3', [{ path: '/v/x.md', relPath: 'x.md', text: 'x' }]), 0x41]), /past its end/],
    // What a core that stopped midway (a read failed, the window closed) leaves: no last line.
    ['an answer cut inside a text', packNoteTexts('3', [{ path: '/v/x.md', relPath: 'x.md', text: 'xyz' }]).slice(0, 40), /cut short/],
    ['an answer cut after a whole note', cutBeforeEnd(packNoteTexts('3', [{ path: '/v/x.md', relPath: 'x.md', text: 'x' }])), /cut short/],
  ])('refuses %s', (_, packed, message) => {
    expect(() => unpackNoteTexts(packed, new Map())).toThrow(message);
  });
});

describe('NoteTextsReader', () => {
  it('takes an answer cut anywhere, even inside a line or a character, as the whole', () => {
    const notes = [
      { path: '/v/a.md', relPath: 'a.md', text: 'ça, 日本語 and 😀\n' },
      { path: '/v/b.md', relPath: 'b.md', text: '' },
      { path: '/v/c.md', relPath: 'c.md', text: 'plain' },
    ];
    const packed = packNoteTexts('4', notes);
    for (const size of [1, 2, 3, 7, 64]) {
      const reader = new NoteTextsReader(new Map());
      for (let at = 0; at < packed.length; at += size) reader.push(packed.slice(at, at + size));
      expect(reader.finish(), `pieces of ${size}`).toEqual({ since: '4', notes });
    }
  });
});
