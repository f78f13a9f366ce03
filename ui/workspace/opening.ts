// A vault's opening as the rest of the workspace waits for it: its tree is usable at once, and an entry asked for
// while its notes index and site model are still being read opens once they are in.
let done: Promise<void> = Promise.resolve();
let finish: () => void = () => {};

/** The tree is there; the index and the site model are being read. */
export function openingStarted(): void {
  done = new Promise((resolve) => (finish = resolve));
}

/** The opening has ended, read or failed. */
export function openingEnded(): void {
  finish();
}

/** Resolves once the opening under way, if any, has ended. */
export function openingDone(): Promise<void> {
  return done;
}
