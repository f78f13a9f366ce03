import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { autosaveDelay, createAutosave } from './autosave';

describe('autosave', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each<[unknown, number]>([
    [undefined, 900], [0, 900], [Number.NaN, 900], ['2000', 900], [100, 300], [1200, 1200], [9000, 5000],
  ])('a setting of %s waits %i ms', (value, ms) => {
    expect(autosaveDelay(value)).toBe(ms);
  });

  it('restarts on every change, stops when clean, and cancels only its own path', () => {
    const save = vi.fn();
    const timer = createAutosave(() => 900);
    timer.setHandler(save);
    timer.changed('/v/a.md', true);
    vi.advanceTimersByTime(800);
    timer.changed('/v/a.md', true);
    vi.advanceTimersByTime(800);
    expect(save).not.toHaveBeenCalled();
    timer.cancel('/v/b.md');
    vi.advanceTimersByTime(100);
    expect(save).toHaveBeenCalledWith('/v/a.md');
    timer.changed('/v/a.md', true);
    timer.changed('/v/a.md', false);
    vi.advanceTimersByTime(2000);
    expect(save).toHaveBeenCalledTimes(1);
  });
});
