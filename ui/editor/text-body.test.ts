import { Text } from '@codemirror/state';
import { describe, expect, it } from 'vitest';
import { diskText } from './text';
import { textBytes } from './text-body';

const decode = (bytes: Uint8Array) => new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
const docOf = (text: string) => Text.of(text.split('\n'));
const long = Array.from({ length: 5000 }, (_, i) => `line ${i} with ümlauts, 😀 and *marks*`).join('\n');

describe('a document as the bytes of its file', () => {
  it.each([
    ['an empty note', '', { crlf: false, bom: false }],
    ['one line without a break', 'just words', { crlf: false, bom: false }],
    ['a note ending in a break', 'a\nb\n', { crlf: false, bom: false }],
    ['Windows line ends', 'a\nb\n\nc', { crlf: true, bom: false }],
    ['a byte-order mark', 'first\nsecond', { crlf: false, bom: true }],
    ['a mark and Windows line ends', 'x\ny', { crlf: true, bom: true }],
    ['a typed mark the file form does not keep', '\uFEFFtyped', { crlf: false, bom: false }],
    ['a long note of many pieces', long, { crlf: false, bom: false }],
    ['a long note with Windows line ends', long, { crlf: true, bom: false }],
    ['a long note whose lines fill the last piece exactly', Array.from({ length: 1024 }, (_, i) => `${i}`).join('\n'), { crlf: false, bom: false }],
  ])('%s: the same bytes as the whole text written at once', async (_name, text, form) => {
    const bytes = await textBytes(docOf(text), form);
    expect(decode(bytes)).toBe(diskText(text, form));
    expect(bytes.length).toBe(new TextEncoder().encode(diskText(text, form)).length);
  });

  it('keeps the text it was given while the document changes between slices', async () => {
    const doc = docOf(long);
    const pending = textBytes(doc);
    const edited = doc.replace(0, 4, Text.of(['CHANGED']));
    expect(edited.length).not.toBe(doc.length);
    expect(decode(await pending)).toBe(long);
  });
});
