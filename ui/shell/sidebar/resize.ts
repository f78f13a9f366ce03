// The sidebar's width while its edge is dragged.

export const SIDEBAR_WIDTH = { min: 180, max: 480 } as const;
/** The right panel's width range, the same as the setting accepts. */
export const RIGHT_PANEL_WIDTH = { min: 240, max: 720 } as const;

/** The width a drag gives: the start width moved by the pointer, held between the bounds. */
export function draggedWidth(start: number, startX: number, x: number, bounds: { min: number; max: number } = SIDEBAR_WIDTH): number {
  return Math.round(Math.min(bounds.max, Math.max(bounds.min, start + x - startX)));
}
