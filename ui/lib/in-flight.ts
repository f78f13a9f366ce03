// Running many core requests without sending them all at once: at most so many are under way, the rest wait
// their turn in the order they were asked.

/** A runner that lets at most `limit` of the tasks given to it run at once. */
export function inFlight(limit: number): <T>(task: () => T | Promise<T>) => Promise<T> {
  let running = 0;
  const waiting: (() => void)[] = [];
  // A finished task hands its place straight to the first waiting one, so no newcomer slips in between.
  const next = () => {
    const first = waiting.shift();
    if (first) first();
    else running -= 1;
  };
  return async <T>(task: () => T | Promise<T>): Promise<T> => {
    if (running >= limit) await new Promise<void>((resolve) => waiting.push(resolve));
    else running += 1;
    try {
      return await task();
    } finally {
      next();
    }
  };
}
