import { describe, expect, it } from 'vitest';
import { previewFrameAddress } from './preview';

describe('previewFrameAddress', () => {
  it.each([
    ['http://localhost:4321', '/blog/a/?velk=0', 'http://localhost:4321/blog/a/?velk=0'],
    ['http://localhost:4321/', '', 'http://localhost:4321/'],
    ['http://127.0.0.1:5000', '/x', 'http://127.0.0.1:5000/x'],
    // Nothing but the dev server on this machine belongs in the frame.
    ['http://example.com:4321', '/a', null],
    ['velk://app', '/index.html', null],
    ['javascript:alert(1)//', '', null],
    ['http://localhost:4321', '@evil.example/', 'http://localhost:4321/@evil.example/'],
  ])('%s + %s', (devUrl, path, want) => expect(previewFrameAddress(devUrl, path)).toBe(want));
});
