import { describe, expect, it } from 'vitest';
import { draggedWidth } from './resize';

describe('dragged panel widths', () => {
  it.each([
    [248, 500, 560, 308],
    // Dragging the sidebar to 100 pixels leaves it at 180.
    [248, 248, 100, 180],
    [400, 400, 900, 480],
    [248, 10, 10.6, 249],
  ])('sidebar from %i, pointer %i to %i: %i', (start, from, to, width) => {
    expect(draggedWidth(start, from, to)).toBe(width);
  });
});
