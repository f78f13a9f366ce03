import { afterEach, describe, expect, it } from 'vitest';
import { base64ToBytes, bytesToBase64 } from './base64';

const sample = (length: number) => Uint8Array.from({ length }, (_, i) => (i * 31 + 7) & 0xff);

describe('base64 payloads', () => {
  afterEach(() => {
    delete (Uint8Array.prototype as { toBase64?: unknown }).toBase64;
    delete (Uint8Array as { fromBase64?: unknown }).fromBase64;
  });

  it.each([0, 1, 2, 3, 0x8000, 0x8001])('round-trips %i bytes', (length) => {
    const bytes = sample(length);
    const text = bytesToBase64(bytes);
    expect(text).toBe(btoa(Array.from(bytes, (byte) => String.fromCharCode(byte)).join('')));
    expect(base64ToBytes(text)).toEqual(bytes);
  });

  it('uses the engine base64 where the engine has one', () => {
    Object.assign(Uint8Array.prototype, {
      toBase64(this: Uint8Array) {
        return `native:${this.length}`;
      },
    });
    Object.assign(Uint8Array, { fromBase64: (text: string) => Uint8Array.of(text.length) });
    expect(bytesToBase64(sample(5))).toBe('native:5');
    expect(base64ToBytes('abcd')).toEqual(Uint8Array.of(4));
  });

  it('encodes the standard alphabet with padding', () => {
    expect(bytesToBase64(Uint8Array.of(0xfb, 0xff))).toBe('+/8=');
  });

  it('refuses text that is not base64', () => {
    expect(() => base64ToBytes('*not base64*')).toThrow();
  });
});
