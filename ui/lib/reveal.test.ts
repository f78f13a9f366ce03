import { afterEach, describe, expect, it, vi } from 'vitest';
import { createRevealOnce, scheduleRevealFallback } from './reveal';

describe('revealing the window once', () => {
  afterEach(() => vi.useRealTimers());

  it('asks the core once and never again', async () => {
    const core = vi.fn(async () => null);
    const shell = vi.fn(async () => null);
    const reveal = createRevealOnce(core, shell);
    await reveal();
    await reveal();
    expect(core).toHaveBeenCalledTimes(1);
    expect(core).toHaveBeenCalledWith('reveal_window');
    expect(shell).not.toHaveBeenCalled();
  });

  it('shows and focuses the window itself only when the core fails', async () => {
    const shell = vi.fn(async (_name: string) => null);
    await createRevealOnce(() => Promise.reject('no window'), shell)();
    expect(shell.mock.calls.map(([name]) => name)).toEqual(['window.show', 'window.setFocus']);
  });

  it('still reveals 4 s after the script loads when the start never finishes', async () => {
    vi.useFakeTimers();
    const core = vi.fn(() => new Promise<never>(() => {}));
    const reveal = createRevealOnce(core, vi.fn());
    scheduleRevealFallback(reveal);
    await vi.advanceTimersByTimeAsync(3999);
    expect(core).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(core).toHaveBeenCalledTimes(1);
  });
});
